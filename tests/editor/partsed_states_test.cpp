#include "editor/partsed_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geometry/papi_hooks.h"
#include "core/undo/undo_buffer.h"
#include "core/view/cur3d.h"
#include "editor/partsed_transforms.h"
#include "held_key.h"
#include "platform/system_clipboard.h"
#include "recording_renderer.h"
#include "scene/container/figures_clipboard.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "support/test_plugin_host.h"

namespace quorix::editor_test {
namespace {

constexpr std::int32_t VK_LEFT = 37;
constexpr std::int32_t VK_UP = 38;
constexpr std::int32_t VK_RIGHT = 39;

class TStatesTest : public TRecordedEditorTest {
 protected:
  TStatesTest() {
    // Clones go through the entity clipboard's files.
    EntityClipboard = CreateClipboard({}, std::make_shared<platform::TMemoryClipboard>());
    CloneAtPlace = false;
    InstallSelectionMoves();
    InstallEditorStates();
    manager = editor->getStateManager();
    manager->setState(&SelectState);
    cursor().axis = yAxis;
    // One pixel is one millimetre on the floor plane.
    renderer().pointToScene = [this](const TPoint& p) {
      return MakeVector(working.xMin + 10000 + p.X * 10, working.yMin, working.zMin + 10000 + p.Y * 10);
    };
    board = addBoard({working.xMin + 10000, working.yMin, working.zMin + 10000, working.xMin + 12000,
                      working.yMin + 200, working.zMin + 11000});
    container()->select(board, false);
    editor->saveUndo();
    // The board lies under every point.
    renderer().pick = [this](const TPoint&, bool) { return TPickResult{true, board, 0}; };
    renderer().under = [this](const TPoint&) { return std::vector<TEntity*>{board}; };
    cursor().is_selection_changed();
  }
  ~TStatesTest() override {
    EntityClipboard = nullptr;
    CloneAtPlace = true;
    SetSelectionMoves({});
    SetEditorStates({});
  }

  void press(std::int32_t x, std::int32_t y, TMouseButton button = mbLeft, TShiftState shift = {ssLeft}) {
    manager->mouseDown(nullptr, button, shift, x, y);
  }
  void moveTo(std::int32_t x, std::int32_t y, TShiftState shift = {ssLeft}) {
    manager->mouseMove(nullptr, shift, x, y);
  }
  void release(std::int32_t x, std::int32_t y, TMouseButton button = mbLeft, TShiftState shift = {}) {
    manager->mouseUp(nullptr, button, shift, x, y);
  }
  double boardX() const { return board->getBox().xMin - working.xMin; }
  // An undo makes the project's entities anew.
  void afterUndo() {
    board = static_cast<TFlatShape*>(container()->getChild(0));
    container()->select(board, false);
  }
  std::int32_t boards() const { return container()->getChildCount(); }

  CStateManager* manager = nullptr;
  TFlatShape* board = nullptr;
};

TEST_F(TStatesTest, APressOnTheSelectionDragsBeyondFivePixelsOrAfterTheHold) {
  press(100, 100);
  EXPECT_EQ(manager->state(), &WaitState);
  EXPECT_EQ(manager->nextState, &MoveState);
  moveTo(105, 95);
  EXPECT_EQ(manager->state(), &WaitState);
  moveTo(106, 100);
  ASSERT_EQ(manager->state(), &MoveState);
  moveTo(150, 100);
  EXPECT_DOUBLE_EQ(boardX(), 10000 + 500);
  EXPECT_TRUE(editor->getPreview());
  release(150, 100);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_FALSE(editor->getPreview());
  editor->undo();
  afterUndo();
  EXPECT_DOUBLE_EQ(boardX(), 10000) << "the drag is one undo step";

  // Held without moving, the press starts the drag when the delay ends.
  press(100, 100);
  manager->timerElapsed();
  EXPECT_EQ(manager->state(), &MoveState);
  release(100, 100);
}

TEST_F(TStatesTest, AReleaseWithoutMovingTogglesTheTurnHandlesAndADoubleClickTogglesBack) {
  int dialogs = 0;
  TEditorDialogs shown;
  shown.elementProperties = [&](TContainer*, TPartData, const std::function<TPartData(const TPartData&)>&) {
    ++dialogs;
  };
  SetEditorDialogs(shown);
  press(100, 100);
  release(100, 100);
  EXPECT_TRUE(cursor().get_rotate());
  EXPECT_EQ(manager->state(), &SelectState);
  press(100, 100, mbLeft, {ssLeft, ssDouble});
  EXPECT_FALSE(cursor().get_rotate());
  EXPECT_EQ(dialogs, 1);
  SetEditorDialogs({});
}

TEST_F(TStatesTest, ARightClickDuringAMoveClonesAtOnceOrArmsACopyAtThePlace) {
  press(100, 100);
  moveTo(106, 100);
  moveTo(150, 100);
  press(150, 100, mbRight, {ssLeft, ssRight});
  release(150, 100, mbRight, {ssLeft});
  EXPECT_EQ(manager->state(), &MoveState) << "a right click does not end the move";
  ASSERT_EQ(boards(), 2);
  std::vector<double> xs;
  for (std::int32_t i = 0; i < 2; ++i) xs.push_back(container()->getChild(i)->getBox().xMin - working.xMin);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<double>{10000, 10500})) << "one where the move began, one where it is";
  release(150, 100);
  editor->undo();
  EXPECT_EQ(boards(), 1) << "the clone was one undo step";
  afterUndo();

  CloneAtPlace = true;
  press(100, 100);
  moveTo(106, 100);
  moveTo(150, 100);
  press(150, 100, mbRight, {ssLeft, ssRight});
  release(150, 100, mbRight, {ssLeft});
  EXPECT_EQ(boards(), 1) << "armed only";
  moveTo(155, 100);
  EXPECT_EQ(boards(), 1) << "five pixels leave nothing";
  moveTo(156, 100);
  EXPECT_EQ(boards(), 2) << "the sixth leaves a copy in place";
  EXPECT_NE(container()->getSelection()->getItem(0), board) << "the copies take the drag, the originals stay";
  // Shift: the originals leave their copies without meeting them.
  {
    const THeldKey shift(box.get(), Qt::Key_Shift, Qt::ShiftModifier, 0xffe1);
    moveTo(200, 100);
  }
  std::vector<double> after;
  for (std::int32_t i = 0; i < 2; ++i)
    after.push_back(container()->getChild(i)->getBox().xMin - working.xMin);
  std::sort(after.begin(), after.end());
  EXPECT_DOUBLE_EQ(after[0], 10500);
  EXPECT_GT(after[1], 10500) << "the selection drags on";
  release(200, 100);
}

class TStickyMoveHook final : public Implements<TSafeInterfacedObject, IMoveHook> {
 public:
  bool move(IInterface*) override { return true; }
};

TEST_F(TStatesTest, AMoveHookAnsweringTrueKeepsTheSelectState) {
  const test::THostInstalled plugins;
  plugins.host->add(make<TStickyMoveHook>());
  press(100, 100);
  moveTo(120, 100);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_DOUBLE_EQ(boardX(), 10000);
}

TEST_F(TStatesTest, AHeldArrowMovesInPreviewAndItsReleaseStoresOneStep) {
  std::int32_t key = VK_LEFT;
  manager->keyDown(nullptr, key, {});
  EXPECT_EQ(key, 0) << "taken";
  const double first = boardX();
  EXPECT_NE(first, 10000);
  key = VK_LEFT;
  manager->keyDown(nullptr, key, {});
  EXPECT_TRUE(editor->getPreview());
  // A second arrow moves too, but its release does not end the preview.
  key = VK_UP;
  manager->keyDown(nullptr, key, {});
  key = VK_UP;
  manager->keyUp(nullptr, key, {});
  EXPECT_TRUE(editor->getPreview());
  key = VK_LEFT;
  manager->keyUp(nullptr, key, {});
  EXPECT_FALSE(editor->getPreview());
  editor->undo();
  afterUndo();
  EXPECT_DOUBLE_EQ(boardX(), 10000) << "both arrows' moves are one step";
}

TEST_F(TStatesTest, InTurnModeArrowsTurnByADegreeOrFiveWithShift) {
  cursor().set_rotate(true);
  const double degree = std::numbers::pi / 180;
  std::int32_t key = VK_RIGHT;
  manager->keyDown(nullptr, key, {});
  const TVector_4 once = board->getRotation();
  EXPECT_NEAR(std::abs(once.x) + std::abs(once.y) + std::abs(once.z), degree, 1e-9);
  key = VK_RIGHT;
  manager->keyUp(nullptr, key, {});
  key = VK_LEFT;
  manager->keyDown(nullptr, key, {ssShift});
  const TVector_4 then = board->getRotation();
  EXPECT_NEAR(std::abs(then.x) + std::abs(then.y) + std::abs(then.z), 4 * degree, 1e-9);
  key = VK_UP;
  manager->keyDown(nullptr, key, {});
  EXPECT_EQ(key, VK_UP) << "up and down do not turn";
}

TEST_F(TStatesTest, APressOnEmptySpaceTurnsTheViewAndARightPressPans) {
  renderer().pick = [](const TPoint&, bool) { return TPickResult{}; };
  renderer().under = [](const TPoint&) { return std::vector<TEntity*>{}; };
  press(10, 10);
  EXPECT_EQ(manager->nextState, &RotateSceneState);
  release(10, 10);
  EXPECT_EQ(container()->getSelection()->getCount(), 0) << "a click on nothing clears the selection";
  EXPECT_EQ(manager->state(), &SelectState);
  press(10, 10, mbRight, {ssRight});
  EXPECT_EQ(manager->nextState, &TranslateSceneState);
  moveTo(30, 10, {ssRight});
  EXPECT_EQ(manager->state(), &TranslateSceneState);
  release(30, 10, mbRight);
  EXPECT_EQ(manager->state(), &SelectState);
}

TEST_F(TStatesTest, ModesStartTheirStatesAndCancelReturnsToSelect) {
  editor->setMode(emZoom);
  EXPECT_EQ(manager->state(), &WaitZoomState);
  press(10, 10);
  moveTo(30, 30);
  EXPECT_EQ(manager->state(), &ZoomState);
  EXPECT_EQ(renderer().activations, 1);
  release(30, 30);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_EQ(renderer().activations, 0);
  EXPECT_EQ(renderer().getDragObject(), nullptr) << "the frame is not left with the renderer";
  EXPECT_EQ(editor->getMode(), emSelect);
}

}  // namespace
}  // namespace quorix::editor_test

namespace quorix::editor_test {
namespace {

TEST_F(TStatesTest, EachClickOfTheDimensionToolAddsOneOnTheLineAndARightClickEndsIt) {
  editor->setOrientation(voPlan);
  // A snap radius of a centimetre (ten times the scale, metres per pixel).
  editor->getViewInfo()->setZoomScale(0.001);
  CDimensionView* view = manager->cview();
  ASSERT_NE(view, nullptr);
  // The first end ties to the room's minimum x; the others lie in the open, a tenth of the room apart.
  container()->select(nullptr, false);
  renderer().pointToScene = [this](const TPoint& p) {
    const double x = p.X == 0 ? working.xMin + 20 : working.xMin + (working.xMax - working.xMin) * p.X / 1000;
    return MakeVector(x, working.yMin, (working.zMin + working.zMax) / 2);
  };
  IUndoBuffer* buffer = container()->getUndoBuffer();
  editor->setMode(emDimension);
  ASSERT_EQ(manager->state(), &DimensionInsert1State);
  moveTo(0, 10, {});
  ASSERT_TRUE(StateVariables(*manager).dimensionFound) << "an end ties to a face";
  press(0, 10);
  EXPECT_EQ(manager->state(), &DimensionInsert2State);
  release(0, 10);
  for (std::int32_t x : {100, 200}) {
    moveTo(x, 10, {});
    press(x, 10);
    release(x, 10);
  }
  ASSERT_EQ(view->getCount(), 1) << "one line";
  // Two clicks made two dimensions; the third one follows the pointer.
  EXPECT_EQ(view->getLine(0)->getCount(), 3);
  press(200, 10, mbRight, {ssRight});
  release(200, 10, mbRight);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_EQ(editor->getMode(), emSelect);
  EXPECT_EQ(view->getLine(0)->getCount(), 2) << "the zero-length last one goes";
  ASSERT_TRUE(buffer->canUndo());
  editor->undo();
  CDimensionView* after = manager->cview();
  EXPECT_TRUE(after->getCount() == 0 || after->getLine(0)->getCount() == 0) << "the gesture was one step";
}

}  // namespace
}  // namespace quorix::editor_test
