/*
 * Tests drag objects from creation to drop: which interfaces a kind answers, how a drop reaches
 * its handler, how an object travels in mime data, and the image beside the pointer. A drag object
 * belongs to a unique_ptr, or to the control or mime data that took it over, and is not reference
 * counted, while handlers are. An advanced drop is held in the drag object until endDrag() hands
 * it on. The last test performs a real drag, in a child process if the platform has no drag loop.
 */
#include "ui/widgets/papi_drag.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

struct TCorrelation final : Implements<TSafeInterfacedObject, ICorrelationHandler> {
  void correlate(IInterface*) override {}
};
struct TNCorrelation final : Implements<TSafeInterfacedObject, INCorrelationHandler> {
  void correlate(INEntity*) override {}
};

// Answers the drag with `accept` and keeps every drop it is handed.
struct TAdvanced final : Implements<TSafeInterfacedObject, IAdvancedHandler> {
  bool dragOver(const TAdvancedDragInfo&, TDragState state) override {
    states.push_back(state);
    return accept;
  }
  // Records the drop before raising, so a test can see that the drop arrived although the handler
  // failed.
  void dragDrop(const TAdvancedDragInfo& info) override {
    drops.push_back(info);
    if (raises) throw Exception("the handler failed");
  }
  bool accept = true;
  bool raises = false;
  std::vector<TDragState> states;
  std::vector<TAdvancedDragInfo> drops;
};

// Has no behaviour: it serves to check that the same entity arrives with the drop.
struct TEntity final : TSafeInterfacedObject {};

TEST(Drags, EachKindAnswersExactlyItsInterfaces) {
  const TGUID iids[] = {IDragObject::iid,          IFileDragObject::iid,        IModelDragObject::iid,
                        IMaterialDragObject::iid,  ICorrelationDragObject::iid, INCorrelationDragObject::iid,
                        IAdvancedDragObject::iid,  IDragHandler::iid,           ICorrelationHandler::iid,
                        INCorrelationHandler::iid, IAdvancedHandler::iid};
  const IPtr<ICorrelationHandler> correlation(make<TCorrelation>());
  const IPtr<INCorrelationHandler> ncorrelation(make<TNCorrelation>());
  const IPtr<IAdvancedHandler> advanced(make<TAdvanced>());
  // Character i of the marks belongs to iids[i]: "11.1......." means IDragObject, IFileDragObject
  // and IMaterialDragObject and none of the others, as the dots are checked too. The advanced
  // object also answers IAdvancedHandler itself.
  const struct {
    const char* kind;
    std::function<std::unique_ptr<CDragObject>()> create;
    const char* answers;  // one mark per identifier above
  } cases[] = {
      {"model", [] { return CreateModelDragObject(nullptr, "chair.sto"); }, "111........"},
      {"material", [] { return CreateMaterialDragObject(nullptr, "oak.jpg"); }, "11.1......."},
      {"correlation", [&] { return CreateCorrelationDragObject(nullptr, correlation.get()); }, "1...1......"},
      {"plug-in correlation", [&] { return CreateNCorrelationDragObject(nullptr, ncorrelation.get()); },
       "1....1....."},
      {"advanced", [&] { return CreateAdvancedDragObject(nullptr, advanced.get()); }, "1.....1...1"},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<CDragObject> object = c.create();
    for (std::size_t i = 0; i < std::size(iids); ++i)
      EXPECT_EQ(Supports(object.get(), iids[i]), c.answers[i] == '1') << c.kind << " " << i;
    // Interface pointers taken from the object therefore do not keep it alive, and they must not
    // be used after its owner has gone.
    EXPECT_EQ(object->_AddRef(), -1) << c.kind;  // not counted: the drag owns it
  }
  const std::unique_ptr<CDragObject> model = CreateModelDragObject(nullptr, "Кухня/стул.sto");
  EXPECT_EQ(query<IModelDragObject>(model.get())->getFileName(), "Кухня/стул.sto");
  const std::unique_ptr<CDragObject> plain = CreateCorrelationDragObject(nullptr, correlation.get());
  EXPECT_EQ(query<ICorrelationDragObject>(plain.get())->getHandler(), correlation);
}

TEST(Drags, TheAdvancedHandlerGetsTheDropOnlyOnceTheDragIsOver) {
  const IPtr<TAdvanced> real(make<TAdvanced>());
  const std::unique_ptr<CDragObject> object = CreateAdvancedDragObject(nullptr, real.get());
  const IPtr<IAdvancedHandler> handler = query<IAdvancedDragObject>(object.get())->getHandler();
  EXPECT_NE(handler.get(), static_cast<IAdvancedHandler*>(real.get()));  // the drag object stands between
  const IPtr<IInterface> entity(make<TEntity>());

  // dragOver goes straight through to the real handler and returns its answer; only dragDrop is
  // put off.
  EXPECT_TRUE(handler->dragOver(MakeAdvancedDragInfo(entity.get(), 1, 2, 3), dsDragEnter));
  real->accept = false;
  EXPECT_FALSE(handler->dragOver(MakeAdvancedDragInfo(nullptr, 1, 2, 3), dsDragMove));
  EXPECT_EQ(real->states, (std::vector<TDragState>{dsDragEnter, dsDragMove}));

  // The drop is only stored here. The first endDrag() delivers it and the second finds nothing
  // left, so the count stays 1.
  handler->dragDrop(MakeAdvancedDragInfo(entity.get(), 4, 5, 6));
  EXPECT_TRUE(real->drops.empty());
  object->endDrag();
  ASSERT_EQ(real->drops.size(), 1u);
  EXPECT_EQ(real->drops[0].entity, entity);
  EXPECT_EQ(real->drops[0].x, 4);
  EXPECT_EQ(real->drops[0].z, 6);
  object->endDrag();
  EXPECT_EQ(real->drops.size(), 1u);

  // A drag that ends without a drop delivers nothing. The handler is the same as above, so the
  // count of 1 is still the earlier drop.
  const std::unique_ptr<CDragObject> cancelled = CreateAdvancedDragObject(nullptr, real.get());
  query<IAdvancedDragObject>(cancelled.get())->getHandler()->dragOver({}, dsDragLeave);
  cancelled->endDrag();
  EXPECT_EQ(real->drops.size(), 1u);
}

TEST(Drags, ARaisingHandlerIsLoggedAfterTheDrag) {
  testing::TLogCapture log;
  const IPtr<TAdvanced> real(make<TAdvanced>());
  real->raises = true;
  const std::unique_ptr<CDragObject> object = CreateAdvancedDragObject(nullptr, real.get());
  // This call does not raise, since the handler runs only in endDrag(), which catches the
  // exception and leaves its message in the log.
  query<IAdvancedDragObject>(object.get())->getHandler()->dragDrop({});
  EXPECT_NO_THROW(object->endDrag());
  EXPECT_EQ(real->drops.size(), 1u);
  EXPECT_NE(log.text().find("the handler failed"), std::string::npos);
}

TEST(Drags, OnlyOurOwnDragDataCarriesAnObject) {
  QMimeData foreign;
  // The format name matches, but these eight bytes are foreign and must not be taken for an
  // address. Recognition cannot rest on the bytes at all: our own data is found below although its
  // bytes are empty.
  foreign.setData(DragObjectFormat, QByteArray("\x10\x20\x30\x40\x50\x60\x70\x80", 8));
  EXPECT_EQ(DragObjectOf(&foreign), nullptr);
  EXPECT_EQ(DragObjectOf(nullptr), nullptr);
  auto owned = CreateMaterialDragObject(nullptr, "oak.jpg");
  CDragObject* object = owned.get();
  TDragMimeData ours(std::move(owned));
  EXPECT_TRUE(ours.hasFormat(DragObjectFormat));
  EXPECT_TRUE(ours.data(DragObjectFormat).isEmpty());  // no pointer, no path
  EXPECT_EQ(DragObjectOf(&ours), query<IDragObject>(object).get());
}

TEST(Drags, APreparedObjectWaitsForAButtonAndTheNextStartFreesIt) {
  const IPtr<TCorrelation> handler(make<TCorrelation>());
  // The handler's reference count shows whether a drag object is alive: the object holds one
  // reference, so the count rises by one while it is prepared and falls back when the next
  // startDrag() replaces it.
  const std::int32_t alone = handler->getRefCount();
  TDragControl control;
  control.startDrag(CreateCorrelationDragObject(nullptr, handler.get()));
  EXPECT_EQ(handler->getRefCount(), alone + 1);
  QApplication::processEvents();  // no button is held: the drag does not start
  ASSERT_NE(control.getPreparedObject(), nullptr);
  control.startDrag(CreateMaterialDragObject(nullptr, "oak.jpg"));
  EXPECT_EQ(handler->getRefCount(), alone);
  EXPECT_TRUE(Supports(control.getPreparedObject(), IMaterialDragObject::iid));
}

TEST(Drags, TheDragImageKeepsBesideThePointerAndHidesOnRequest) {
  const std::unique_ptr<CDragObject> object = CreateModelDragObject(nullptr, "chair.sto");
  QPixmap picture(24, 24);
  picture.fill(Qt::darkGreen);
  object->setDragImage(picture);
  const IPtr<IDragObject> face = query<IDragObject>(object.get());
  face->HideDragImage();  // before the drag: it starts hidden
  object->beginDrag();
  EXPECT_FALSE(object->dragImageShown());
  face->ShowDragImage();
  EXPECT_TRUE(object->dragImageShown());
  // The image is looked for 20 pixels right and down. Directly under the pointer it would be found
  // in place of the window that is to take the drop.
  const QWidget* image = QApplication::topLevelAt(QCursor::pos() + QPoint(20, 20));
  EXPECT_EQ(QApplication::topLevelAt(QCursor::pos()), nullptr);  // never under the pointer
  EXPECT_NE(image, nullptr);
  face->HideDragImage();
  EXPECT_FALSE(object->dragImageShown());
  face->ShowDragImage();
  object->endDrag();
  EXPECT_FALSE(object->dragImageShown());
}

// Takes our drags and keeps what was dropped on it.
class TDropTarget final : public QWidget {
 public:
  TDropTarget() { setAcceptDrops(true); }

  std::string dropped;
  bool imageShownOnEnter = false;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (IDragObject* object = DragObjectOf(event->mimeData())) {
      // The event offers only the interface, so the implementing object is looked up and cast to
      // reach dragImageShown(). The answer is noted here because the image is gone once the drag
      // has ended.
      imageShownOnEnter = ImplementingObject(object) &&
                          dynamic_cast<CDragObject*>(ImplementingObject(object)) &&
                          dynamic_cast<CDragObject*>(ImplementingObject(object))->dragImageShown();
      event->acceptProposedAction();
    }
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (DragObjectOf(event->mimeData())) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    if (const IPtr<IMaterialDragObject> material =
            query<IMaterialDragObject>(DragObjectOf(event->mimeData()))) {
      dropped = material->getFileName();
      event->acceptProposedAction();
    }
  }
};

TEST(Drags, AMaterialDraggedFromCodeDropsWithTheRightButton) {
  // Qt's offscreen platform has no drag loop: the drag runs in a copy of this test on the display.
  if (QGuiApplication::platformName() == "offscreen") {
    ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY")) << "a real drag needs a display: run under xvfb-run";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With xcb the child is no longer on the offscreen platform, so it skips this branch and does
    // not start another process.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Drags.AMaterialDraggedFromCodeDropsWithTheRightButton"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    return;
  }
  testing::TTempFolder folder;
  const std::string file = folder.write("oak.jpg", "");
  // Out of the way of other tests' windows on a shared display: the drop goes to whatever window
  // lies under the pointer.
  QWidget source;
  source.setGeometry(1000, 860, 60, 60);
  TDropTarget target;
  target.setGeometry(1100, 840, 120, 120);
  source.show();
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

  // Leaves the right button down, as a drag needs a held button to begin.
  QTest::mousePress(&source, Qt::RightButton, {}, QPoint(50, 50));
  // The drag runs its own loop; the pointer moves onto the target and lets go there.
  const QPoint over = target.rect().center();
  // The timers are set before the drag because they have to fire inside its loop, while
  // StartMaterialDrag() is still running. The two moves and the release come 50 ms apart, and the
  // release is at the point of the second move.
  QTimer::singleShot(50, &target, [&] { QTest::mouseMove(&target, over); });
  QTimer::singleShot(100, &target, [&] { QTest::mouseMove(&target, over + QPoint(3, 3)); });
  QTimer::singleShot(150, &target,
                     [&] { QTest::mouseRelease(&target, Qt::RightButton, {}, over + QPoint(3, 3)); });
  StartMaterialDrag(file);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !target.dropped.empty(); }, 5000));
  EXPECT_EQ(target.dropped, file);
  EXPECT_TRUE(target.imageShownOnEnter);
}

}  // namespace
}  // namespace quorix
