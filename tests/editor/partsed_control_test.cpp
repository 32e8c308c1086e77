// The editor on a real control under a display: the renderer comes with the surface, draws, follows
// the control's size and the engine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QSet>
#include <QTest>
#include <QWheelEvent>

#include "core/base/exceptions.h"
#include "editor/partsed.h"
#include "editor/partsed_states.h"
#include "editor/partsed_transforms.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/software/software_renderers.h"
#include "support/grab_for_review.h"
#include "support/log_capture.h"
#include "tests/editor/editor_fixture.h"

namespace quorix::editor_test {
namespace {

bool HasSeveralColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 1) return true;
    }
  }
  return false;
}

class TControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() == "offscreen") FAIL() << "the control's tests need a display";
    InstallOpenGLSurfaceFactory(GetOpenGLRendererFactory());
  }
  void TearDown() override {
    editor.reset();
    box.reset();
    renderer_creator()->setFactory(GetSoftwareRendererFactory());
    InstallOpenGLSurfaceFactory(nullptr);
  }

  void showEditor() {
    box = std::make_unique<TClearScrollbox>();
    box->resize(240, 180);
    editor = std::make_unique<TPartsEditor>(box.get());
    // A board to see, the view fitted to the room.
    auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Back));
    editor->getContainer()->add(board);
    board->setBox(TBox{5000, 0, 5000, 25000, 20000, 5180});
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    editor->fitCameras();
    editor->ZoomPage();
    editor->update(true, true);
  }

  // The picture on the surface once the renderer has finished a frame.
  QImage frame() {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return editor->getRenderer() && !editor->getRenderer()->isBusy(); }, 10000));
    QTest::qWait(50);
    if (auto* gl = qobject_cast<QOpenGLWidget*>(box->surface())) return gl->grabFramebuffer();
    return box->surface()->grab().toImage();
  }

  // A mouse event on the surface with the left button held from the press to the release.
  void mouse(QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), box->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(box->viewport(), &event);
  }

  // Where the middle of the entity's box lies in the editor's view.
  QPointF onScreen(TEntity* entity) {
    const TViewInfo& view = *editor->getViewInfo();
    const TVector_4 centre = ScaleVector(BoxCenter(entity->getBox()), 1 / ModelUnitsPerViewUnit);
    const TVector_4 screen =
        TransformVector(view.scaleMtx, Dehomogenize(TransformVector(view.obsViewMtx, centre)));
    return {screen.x, screen.y};
  }

  TFakeHost host;
  THostInstalled installed{&host};
  std::unique_ptr<TClearScrollbox> box;
  std::unique_ptr<TPartsEditor> editor;
};

TEST_F(TControlTest, TheSoftwareEngineDrawsAFrameAndFollowsTheSize) {
  renderer_creator()->setFactory(GetSoftwareRendererFactory());
  showEditor();
  ASSERT_NE(editor->getRenderer(), nullptr);
  EXPECT_TRUE(HasSeveralColours(frame()));
  const std::string picture = testing::GrabForReview(*box, "editor_software_frame");
  box->resize(320, 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->nrenderer()->getWidth() == box->surface()->width(); }));
  EXPECT_TRUE(HasSeveralColours(frame()));
}

TEST_F(TControlTest, TheEngineChangeSwapsTheSurfaceAndTheRenderer) {
  renderer_creator()->setFactory(GetOpenGLRendererFactory());
  showEditor();
  ASSERT_NE(qobject_cast<QOpenGLWidget*>(box->surface()), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->getRenderer() != nullptr; }, 10000));
  EXPECT_TRUE(HasSeveralColours(frame()));
  renderer_creator()->setFactory(GetSoftwareRendererFactory());
  EXPECT_EQ(qobject_cast<QOpenGLWidget*>(box->surface()), nullptr);
  ASSERT_NE(editor->getRenderer(), nullptr);
  EXPECT_TRUE(HasSeveralColours(frame()));
}

TEST_F(TControlTest, AWheelNotchOnTheSurfaceZoomsOnce) {
  renderer_creator()->setFactory(GetSoftwareRendererFactory());
  showEditor();
  TViewInfo* view = editor->getViewInfo();
  view->setOrientation(voPlan);
  view->setZoomScale(1.0);
  const QPointF at(20, 20);
  QWheelEvent wheel(at, box->surface()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box->surface(), &wheel);
  EXPECT_NEAR(view->getZoomScale(), 1.0 / 1.04, 1e-12);
}

// An OpenGL engine that cannot draw here.
class TBrokenGLFactory final : public CRendererFactory {
 public:
  IPtr<IControlRenderer> createControlRenderer(TContainer*, QWidget*, IRenderSettings*) const override {
    throw EOpenGLError("no context for the view");
  }
};

TEST_F(TControlTest, AnOpenGLEngineThatFailsGivesWayToTheSoftwareOne) {
  static const TBrokenGLFactory broken;
  InstallOpenGLSurfaceFactory(&broken);
  renderer_creator()->setFactory(&broken);
  showEditor();
  ASSERT_TRUE(QTest::qWaitFor([] { return renderer_creator()->getFactory() == GetSoftwareRendererFactory(); },
                              10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->getRenderer() != nullptr; }, 10000));
  EXPECT_EQ(qobject_cast<QOpenGLWidget*>(box->surface()), nullptr);
  EXPECT_TRUE(HasSeveralColours(frame()));
}

// A gesture whose handler fails, here the zero division of a move on a plane seen edge-on.
class TFailingState final : public CBaseState {
 public:
  void onMouseDown(CStateManager&, TMouseButton, TShiftState) const override { throw EZeroDivide(); }
};
const TFailingState FailingState;

TEST_F(TControlTest, AFailingGestureIsLoggedAndLetsTheMouseGo) {
  testing::TLogCapture log;
  renderer_creator()->setFactory(GetSoftwareRendererFactory());
  showEditor();
  editor->getStateManager()->setState(&FailingState);
  mouse(QEvent::MouseButtonPress, {20, 20});
  EXPECT_NE(log.text().find("Floating point division by zero"), std::string::npos);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  mouse(QEvent::MouseButtonRelease, {20, 20});
  editor->getStateManager()->setState(&SelectState);
}

// The first gesture on a fresh editor: its cursor has no plane yet, so the press on the selection puts
// it on the picked face, and the board follows the pointer in the view.
TEST_F(TControlTest, TheFirstDragOfTheSelectionMovesItWithTheCursorOfEitherEngine) {
  InstallSelectionMoves();
  InstallEditorStates();
  for (CRendererFactoryClass engine : {GetSoftwareRendererFactory(), GetOpenGLRendererFactory()}) {
    SCOPED_TRACE(engine == GetSoftwareRendererFactory() ? "software" : "OpenGL");
    editor.reset();
    box.reset();
    renderer_creator()->setFactory(engine);
    showEditor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->getRenderer() != nullptr; }, 10000));
    frame();
    TEntity* board = editor->getContainer()->getChild(0);
    editor->getContainer()->select(board, false);
    frame();
    const QPointF before = onScreen(board);
    const QPoint at = before.toPoint();
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseMove, at + QPoint(6, 0));
    ASSERT_EQ(editor->getStateManager()->state(), &MoveState);
    mouse(QEvent::MouseMove, at + QPoint(30, 0));
    mouse(QEvent::MouseButtonRelease, at + QPoint(30, 0));
    const QPointF moved = onScreen(board) - before;
    // The cursor keeps whole millimetres: the board may lag a pixel behind.
    EXPECT_NEAR(moved.x(), 30, 1.5);
    EXPECT_NEAR(moved.y(), 0, 1.5);
  }
  SetEditorStates({});
  SetSelectionMoves({});
}

}  // namespace
}  // namespace quorix::editor_test
