#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTest>
#include <fstream>
#include <vector>

#include "core/view/view3d.h"
#include "editor/hooks/automation_slot.h"
#include "editor/partsed_states.h"
#include "editor/partsed_transforms.h"
#include "held_key.h"
#include "platform/qt/desktop.h"
#include "recording_renderer.h"
#include "scene/parts/room_info_impl.h"
#include "support/temp_folder.h"
#include "ui/widgets/papi_drag.h"

namespace quorix::editor_test {
namespace {

class TDragDropTest : public TRecordedEditorTest {
 protected:
  TDragDropTest() {
    InstallSelectionMoves();
    TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "element");
    container()->select(board, false);
    element = (temp.path() / "board.el").string();
    editor->exportFile(element);
    container()->__newFile();
    working = container()->getWorkingBox();
    cursor().set_box(working);
    renderer().pointToScene = [this](const TPoint& p) {
      return MakeVector(working.xMin + 10000 + p.X * 10, working.yMin, working.zMin + 10000 + p.Y * 10);
    };
    renderer().pickFace = [this](const TPoint&) {
      return TPickResult{surfaceHit, nullptr, std::uint8_t(face)};
    };
    // Faces the view sees and one it sees from behind.
    TViewInfo* view = editor->getViewInfo();
    view->observer->set_angle_x(30);
    view->observer->set_angle_y(45);
    const TFaces seen = view->getFaces();
    for (int f = 0; f < 6; ++f) {
      const TFace candidate = TFace(f);
      const bool visible = seen.contains(TFace((f + 3) % 6));
      if (visible) visibleFaces.push_back(candidate);
      if (!visible) hiddenFace = candidate;
    }
  }
  ~TDragDropTest() override {
    PersistentDragDrop = true;
    SetSelectionMoves({});
  }

  bool over(IDragObject* object, std::int32_t x, std::int32_t y, TDragState state = dsDragMove) {
    return editor->controlDragOver(object, x, y, state);
  }
  std::int32_t elements() const { return container()->getChildCount(); }

  testing::TTempFolder temp;
  std::string element;
  CModelDragobject model{nullptr, ""};
  bool surfaceHit = true;
  TFace face = TFace::Bottom;
  std::vector<TFace> visibleFaces;
  TFace hiddenFace = TFace::Bottom;
};

TEST_F(TDragDropTest, APreviewFollowsOntoAnotherFaceTurnedForItAndALeaveRemovesIt) {
  ASSERT_GE(visibleFaces.size(), 2u);
  CModelDragobject object(nullptr, element);
  face = visibleFaces[0];
  EXPECT_TRUE(over(&object, 10, 10, dsDragEnter));
  EXPECT_TRUE(editor->getDragging());
  EXPECT_EQ(elements(), 1);
  EXPECT_EQ(renderer().getDragObject(), &object);
  EXPECT_TRUE(editor->getPreview());
  face = visibleFaces[1];
  EXPECT_TRUE(over(&object, 20, 10));
  EXPECT_EQ(elements(), 1) << "the preview was imported again, not added";
  EXPECT_EQ(editor->getDragFace(), visibleFaces[1]);
  EXPECT_EQ(editor->getRotCount(), editor->quarterTurnsForFace(visibleFaces[1]));
  EXPECT_FALSE(over(&object, 0, 0, dsDragLeave));
  EXPECT_EQ(elements(), 0);
  EXPECT_FALSE(editor->getDragging());
  EXPECT_EQ(renderer().getDragObject(), nullptr);
}

TEST_F(TDragDropTest, EmptySpaceKeepsThePreviewOnlyWhenPersistent) {
  CModelDragobject object(nullptr, element);
  face = visibleFaces[0];
  over(&object, 10, 10, dsDragEnter);
  surfaceHit = false;
  EXPECT_TRUE(over(&object, 30, 10));
  EXPECT_EQ(elements(), 1);
  PersistentDragDrop = false;
  EXPECT_FALSE(over(&object, 40, 10));
  EXPECT_EQ(elements(), 0);
  surfaceHit = true;
  EXPECT_TRUE(over(&object, 50, 10));
  EXPECT_EQ(elements(), 1) << "back on the next surface";
}

TEST_F(TDragDropTest, ASurfaceSeenFromBehindStartsNothing) {
  CModelDragobject object(nullptr, element);
  face = hiddenFace;
  EXPECT_FALSE(over(&object, 10, 10, dsDragEnter));
  EXPECT_EQ(elements(), 0);
  EXPECT_FALSE(editor->getDragAccept());
}

TEST_F(TDragDropTest, ADropLeavesOneSelectedElementAsOneStep) {
  editor->saveUndo();
  CModelDragobject object(nullptr, element);
  face = visibleFaces[0];
  over(&object, 10, 10, dsDragEnter);
  over(&object, 40, 30);
  editor->controlDragDrop(&object, 40, 30);
  ASSERT_EQ(elements(), 1) << "the preview gives way to the stored element";
  EXPECT_EQ(container()->getSelection()->getCount(), 1);
  EXPECT_FALSE(editor->getDragging());
  EXPECT_EQ(renderer().getDragObject(), nullptr);
  editor->undo();
  EXPECT_EQ(elements(), 0);
}

TEST_F(TDragDropTest, SyntheticEventsOfADamagedFileShowNothingAndChangeNothing) {
  const std::string damaged = (temp.path() / "damaged.el").string();
  std::ofstream(damaged, std::ios::binary) << "not an element file";
  QMimeData* data = new TDragMimeData(CreateModelDragObject(nullptr, damaged));
  face = visibleFaces[0];
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box->surface(), &enter);
  EXPECT_EQ(elements(), 0);
  EXPECT_FALSE(editor->getDragging());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box->surface(), &drop);
  EXPECT_EQ(elements(), 0);
  delete data;
  // Drags of no object of this program are no concern of the editor.
  QMimeData foreign;
  foreign.setText("x");
  QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
  other.ignore();
  QCoreApplication::sendEvent(box->surface(), &other);
  EXPECT_FALSE(other.isAccepted());
}

TEST_F(TDragDropTest, AMaterialWithShiftChangesOnlyMatchingSelectedElementsOrAlikeWalls) {
  TFlatShape* oak1 = addBoard({0, 0, 0, 1000, 100, 1000});
  TFlatShape* oak2 = addBoard({2000, 0, 0, 3000, 100, 1000});
  TFlatShape* pine = addBoard({4000, 0, 0, 5000, 100, 1000});
  TFlatShape* outside = addBoard({6000, 0, 0, 7000, 100, 1000});
  oak1->setMaterialName("Wood/Oak.jpg");
  oak2->setMaterialName("wood/OAK.jpg");
  pine->setMaterialName("Wood/Pine.jpg");
  outside->setMaterialName("Wood/Oak.jpg");
  for (TFlatShape* part : {oak1, oak2, pine}) container()->select(part, true);
  TFlatShape* hit = oak1;
  renderer().pick = [&](const TPoint&, bool) { return TPickResult{true, hit, 0}; };
  CMaterialDragobject paint(nullptr, "Wood/Walnut.jpg");
  const THeldKey shift(box.get(), Qt::Key_Shift, Qt::ShiftModifier, 0xffe1);
  ASSERT_TRUE(platform::IsKeyDown(platform::VK_SHIFT));
  EXPECT_TRUE(over(&paint, 5, 5, dsDragEnter));
  editor->controlDragDrop(&paint, 5, 5);
  EXPECT_EQ(oak1->getMaterialName(), "Wood/Walnut.jpg");
  EXPECT_EQ(oak2->getMaterialName(), "Wood/Walnut.jpg") << "names match ignoring case";
  EXPECT_EQ(pine->getMaterialName(), "Wood/Pine.jpg");
  EXPECT_EQ(outside->getMaterialName(), "Wood/Oak.jpg") << "only inside the selection";

  auto* room = dynamic_cast<TRoom*>(container()->getRoom());
  ASSERT_NE(room, nullptr);
  room->setMaterialName(wallN, "Walls/Brick.jpg");
  room->setMaterialName(wallE, "Walls/Brick.jpg");
  room->setMaterialName(wallW, "walls/brick.jpg");
  hit = nullptr;
  renderer().pick = [&](const TPoint&, bool) {
    return TPickResult{true, nullptr, std::uint8_t(TFace::Back)};
  };
  CMaterialDragobject plaster(nullptr, "Walls/Plaster.jpg");
  EXPECT_TRUE(over(&plaster, 5, 5, dsDragEnter));
  editor->controlDragDrop(&plaster, 5, 5);
  EXPECT_EQ(room->getMaterialName(wallN), "Walls/Plaster.jpg");
  EXPECT_EQ(room->getMaterialName(wallE), "Walls/Plaster.jpg");
  EXPECT_EQ(room->getMaterialName(wallW), "walls/brick.jpg") << "walls compare exactly";
}

// With all alike, whether a board is of the hit board's material: their names, and, where the
// hit one has none, their default materials (".material.default" and its ".id"; "-" stores none).
struct TAlikeCase {
  const char* hitName;
  const char* hitDefault;
  const char* name;
  const char* defaultMaterial;
  bool changes;
};

TEST_F(TDragDropTest, AllAlikeMatchesNamesIgnoringCaseOrElseTheDefaultMaterial) {
  const TAlikeCase cases[] = {
      {"Дерево/Дуб.jpg", "-", "дерево/ДУБ.jpg", "-", true},  // case folds beyond ASCII
      {"Wood/Oak.jpg", "-", "Wood/Pine.jpg", "-", false},
      {"Wood/Oak.jpg", "-", "", "-", false},
      {"", "Birch", "", "Birch", true},
      {"", "Birch", "", "Beech", false},
      {"", "Birch", "", "-", true},  // read as having the hit board's
      {"", "Birch", "Wood/Oak.jpg", "Birch", false},
  };
  const THeldKey shift(box.get(), Qt::Key_Shift, Qt::ShiftModifier, 0xffe1);
  ASSERT_TRUE(platform::IsKeyDown(platform::VK_SHIFT));
  const auto give = [](TFlatShape* board, const char* name, const char* defaultMaterial) {
    board->setMaterialName(name);
    if (std::string(defaultMaterial) == "-") return;
    board->getProperties()->setValue(".material.default", defaultMaterial);
    board->getProperties()->setValue(".material.default.id", std::string(defaultMaterial) + ".id");
  };
  for (const TAlikeCase& c : cases) {
    SCOPED_TRACE(std::string(c.hitName) + "/" + c.hitDefault + " against " + c.name + "/" +
                 c.defaultMaterial);
    container()->__newFile();
    TFlatShape* hit = addBoard({0, 0, 0, 1000, 100, 1000});
    TFlatShape* other = addBoard({2000, 0, 0, 3000, 100, 1000});
    give(hit, c.hitName, c.hitDefault);
    give(other, c.name, c.defaultMaterial);
    const std::string before = other->getMaterialName();
    renderer().pick = [hit](const TPoint&, bool) { return TPickResult{true, hit, 0}; };
    CMaterialDragobject paint(nullptr, "Wood/Walnut.jpg");
    ASSERT_TRUE(over(&paint, 5, 5, dsDragEnter));
    editor->controlDragDrop(&paint, 5, 5);
    EXPECT_EQ(hit->getMaterialName(), "Wood/Walnut.jpg");
    EXPECT_EQ(other->getMaterialName(), c.changes ? std::string("Wood/Walnut.jpg") : before);
  }
}

// The surface's own drag events, as the window system sends them.
class TDragEventsTest : public TDragDropTest {
 protected:
  bool enter(const QMimeData* data, QPoint at) {
    QDragEnterEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    return send(event);
  }
  bool move(const QMimeData* data, QPoint at) {
    QDragMoveEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    return send(event);
  }
  bool drop(const QMimeData* data, QPoint at) {
    QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    return send(event);
  }
  void leave() {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(box->surface(), &event);
  }
  // A board under every point while hitEntity says so, a wall otherwise.
  TFlatShape* boardUnderThePointer() {
    TFlatShape* target = addBoard({working.xMin + 10000, working.yMin, working.zMin + 10000,
                                   working.xMin + 12000, working.yMin + 200, working.zMin + 11000});
    renderer().pick = [this, target](const TPoint&, bool) {
      return TPickResult{true, hitEntity ? target : nullptr, std::uint8_t(TFace::Back)};
    };
    return target;
  }

  bool hitEntity = true;

 private:
  bool send(QDropEvent& event) {
    event.ignore();
    QCoreApplication::sendEvent(box->surface(), &event);
    return event.isAccepted();
  }
};

// What the editor hands a plug-in for an entity: a token naming it.
struct IEntityToken : virtual IInterface {
  static constexpr TGUID iid = "{3F0C53B1-8E0E-4B5C-9B9D-6F3B2B7C1A40}"_guid;
  virtual TEntity* entity() = 0;
};

class TEntityToken final : public Implements<TSafeInterfacedObject, IEntityToken> {
 public:
  explicit TEntityToken(TEntity* entity) : _entity(entity) {}
  TEntity* entity() override { return _entity; }

 private:
  TEntity* _entity;
};

TEntity* EntityOfToken(IInterface* object) {
  const IPtr<IEntityToken> token = query<IEntityToken>(object);
  return token ? token->entity() : nullptr;
}

struct TTokensInstalled {
  TTokensInstalled() {
    TAutomationObjects objects;
    objects.entity = [](TEntity* entity) { return IPtr<IInterface>(make<TEntityToken>(entity)); };
    SetAutomationObjects(std::move(objects));
  }
  ~TTokensInstalled() { SetAutomationObjects({}); }
};

class TAdvancedRecorder final : public Implements<TSafeInterfacedObject, IAdvancedHandler> {
 public:
  bool answer = true;
  std::vector<TDragState> states;
  std::vector<TAdvancedDragInfo> asked;
  std::vector<TAdvancedDragInfo> dropped;

  bool dragOver(const TAdvancedDragInfo& info, TDragState state) override {
    states.push_back(state);
    asked.push_back(info);
    return answer;
  }
  void dragDrop(const TAdvancedDragInfo& info) override { dropped.push_back(info); }
};

TEST_F(TDragEventsTest, AnAdvancedHandlerAnswersEachStepAndGetsTheDropOnceTheDragIsOver) {
  const TTokensInstalled tokens;
  TFlatShape* target = boardUnderThePointer();
  const IPtr<TAdvancedRecorder> handler = make<TAdvancedRecorder>();
  TDragMimeData data(CreateAdvancedDragObject(nullptr, handler.get()));
  EXPECT_TRUE(enter(&data, {10, 20}));
  ASSERT_EQ(handler->asked.size(), 1u);
  EXPECT_EQ(handler->states[0], dsDragEnter);
  // The 3-D cursor from the working box's corner, in metres, and the element there.
  EXPECT_NEAR(handler->asked[0].x, 1.01, 1e-12);
  EXPECT_NEAR(handler->asked[0].y, 0, 1e-12);
  EXPECT_NEAR(handler->asked[0].z, 1.02, 1e-12);
  EXPECT_EQ(EntityOfToken(handler->asked[0].entity.get()), target);
  handler->answer = false;
  EXPECT_FALSE(move(&data, {30, 20}));
  hitEntity = false;
  handler->answer = true;
  EXPECT_TRUE(move(&data, {40, 20}));
  EXPECT_EQ(handler->states.back(), dsDragMove);
  EXPECT_EQ(handler->asked.back().entity, nullptr) << "over a wall no element";
  EXPECT_TRUE(drop(&data, {40, 20}));
  EXPECT_TRUE(handler->dropped.empty()) << "the handler's work runs after the drag";
  data.getObject()->endDrag();
  ASSERT_EQ(handler->dropped.size(), 1u);
  EXPECT_NEAR(handler->dropped[0].x, 1.04, 1e-12);
  EXPECT_EQ(elements(), 1) << "the project is the handler's to change";

  // Refused at the last step: the drop is not taken.
  TDragMimeData refused(CreateAdvancedDragObject(nullptr, handler.get()));
  handler->answer = false;
  enter(&refused, {10, 20});
  drop(&refused, {10, 20});
  refused.getObject()->endDrag();
  EXPECT_EQ(handler->dropped.size(), 1u);
}

class TCorrelationRecorder final : public Implements<TSafeInterfacedObject, ICorrelationHandler> {
 public:
  std::vector<TEntity*> correlated;
  void correlate(IInterface* entity) override { correlated.push_back(EntityOfToken(entity)); }
};

class TNCorrelationRecorder final : public Implements<TSafeInterfacedObject, INCorrelationHandler> {
 public:
  std::vector<INEntity*> correlated;
  void correlate(INEntity* entity) override { correlated.push_back(entity); }
};

TEST_F(TDragEventsTest, CorrelationDropsHandTheElementUnderThePointerAndNothingElse) {
  const TTokensInstalled tokens;
  TFlatShape* target = boardUnderThePointer();
  const IPtr<TCorrelationRecorder> internal = make<TCorrelationRecorder>();
  const IPtr<TNCorrelationRecorder> plugin = make<TNCorrelationRecorder>();
  TDragMimeData first(CreateCorrelationDragObject(nullptr, internal.get()));
  TDragMimeData second(CreateNCorrelationDragObject(nullptr, plugin.get()));
  for (TDragMimeData* data : {&first, &second}) {
    hitEntity = false;
    enter(data, {10, 10});
    EXPECT_FALSE(move(data, {12, 10})) << "a wall is no element";
    drop(data, {12, 10});
    // A drop ends the drag: the next one enters again.
    hitEntity = true;
    enter(data, {10, 10});
    EXPECT_TRUE(move(data, {14, 10}));
    drop(data, {14, 10});
  }
  EXPECT_EQ(internal->correlated, std::vector<TEntity*>{target}) << "its automation object";
  EXPECT_EQ(plugin->correlated, std::vector<INEntity*>{target->getNEntity()}) << "its plug-in view";
}

TEST_F(TDragEventsTest, ThePreviewOverEmptySpaceStaysOnlyWhenPersistentAndTheLeaveRemovesIt) {
  for (const bool persistent : {true, false}) {
    SCOPED_TRACE(persistent ? "persistent" : "not persistent");
    PersistentDragDrop = persistent;
    TDragMimeData data(CreateModelDragObject(nullptr, element));
    CDragObject* object = data.getObject();
    object->setDragImage(QPixmap(8, 8));
    object->beginDrag();
    face = hiddenFace;
    enter(&data, {10, 10});
    EXPECT_EQ(elements(), 0);
    EXPECT_TRUE(object->dragImageShown()) << "the file's picture until a preview stands for it";
    face = visibleFaces[0];
    EXPECT_TRUE(move(&data, {12, 10}));
    EXPECT_EQ(elements(), 1);
    EXPECT_FALSE(object->dragImageShown());
    surfaceHit = false;
    EXPECT_EQ(move(&data, {30, 10}), persistent);
    EXPECT_EQ(elements(), persistent ? 1 : 0);
    surfaceHit = true;
    leave();
    EXPECT_EQ(elements(), 0);
    EXPECT_FALSE(editor->getDragging());
    EXPECT_EQ(renderer().getDragObject(), nullptr);
    object->endDrag();
  }
}

TEST_F(TDragEventsTest, ADropEventWithNoLeaveBeforeItLeavesOneElement) {
  editor->saveUndo();
  TDragMimeData data(CreateModelDragObject(nullptr, element));
  face = visibleFaces[0];
  enter(&data, {10, 10});
  move(&data, {40, 30});
  EXPECT_TRUE(drop(&data, {40, 30}));
  EXPECT_EQ(elements(), 1);
  EXPECT_EQ(container()->getSelection()->getCount(), 1);
  EXPECT_EQ(renderer().getDragObject(), nullptr);
  editor->undo();
  EXPECT_EQ(elements(), 0) << "one step";
}

}  // namespace
}  // namespace quorix::editor_test
