#include "editor/partsed_states.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "core/config/format_settings.h"
#include "core/geometry/papi_hooks.h"
#include "core/undo/undo_buffer.h"
#include "core/view/cur3d.h"
#include "core/view/view3d.h"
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

namespace quorix::editor_test {
namespace {

// One drag of the selection toward a blocker, along x: the keys held while it runs, the pointer's
// steps (pixels from the press) and where the selection's minimum x ends.
struct TDragStepCase {
  const char* name;
  Qt::Key key;  // Qt::Key_unknown: none
  std::vector<std::int32_t> steps;
  double expected;      // model units from the working box's minimum
  bool planes = false;  // snap planes are left to draw (the blocker's z faces are the board's)
};

class TDragStepTest : public TStatesTest, public ::testing::WithParamInterface<TDragStepCase> {
 protected:
  TDragStepTest() {
    editor->setOrientation(voPlan);
    // A snap radius of two centimetres.
    editor->getViewInfo()->setZoomScale(0.002);
    // On the board's way, 2 m past its maximum face.
    blocker = addBoard({working.xMin + 14000, working.yMin, working.zMin + 10000, working.xMin + 15000,
                        working.yMin + 200, working.zMin + 11000});
    // Drawn in the last frame: a snap target.
    blocker->flags.include(entityVisible);
    container()->select(board, false);
    editor->saveUndo();
  }
  TFlatShape* blocker = nullptr;
};

TEST_P(TDragStepTest, KeysChooseSnapsCollisionsAndTheRoomLimit) {
  const TDragStepCase& c = GetParam();
  press(100, 100);
  moveTo(106, 100);
  ASSERT_EQ(manager->state(), &MoveState);
  std::optional<THeldKey> held;
  if (c.key == Qt::Key_Alt) held.emplace(box.get(), Qt::Key_Alt, Qt::AltModifier, 0xffe9);
  if (c.key == Qt::Key_Shift) held.emplace(box.get(), Qt::Key_Shift, Qt::ShiftModifier, 0xffe1);
  for (std::int32_t step : c.steps) moveTo(100 + step, 100);
  EXPECT_DOUBLE_EQ(boardX(), c.expected);
  const IPtr<IIterator<TSnapPlaneView>> planes = GetSnapPlanes();
  EXPECT_EQ(planes->moveNext(), c.planes);
  EXPECT_EQ(editor->getClearSnaps(), c.key != Qt::Key_Alt) << "snaps are shown only while Alt holds them";
  release(100 + c.steps.back(), 100);
  held.reset();
  EXPECT_EQ(manager->state(), &SelectState);
  editor->undo();
  afterUndo();
  EXPECT_DOUBLE_EQ(boardX(), 10000) << "the drag is one undo step";
  EXPECT_EQ(boards(), 2);
}

// The board spans x 10000..12000, the blocker 14000..15000; a pixel is 10 units, the radius 200.
INSTANTIATE_TEST_SUITE_P(, TDragStepTest,
                         ::testing::Values(
                             // Two steps end 100 short of the blocker, the second starting 150 from it.
                             TDragStepCase{"NoKeyNoSnap", Qt::Key_unknown, {185, 190}, 11900},
                             TDragStepCase{"AltSnaps", Qt::Key_Alt, {185, 190}, 12000, true},
                             TDragStepCase{"ShiftNoSnap", Qt::Key_Shift, {185, 190}, 11900},
                             // One step that would overlap the blocker by 500.
                             TDragStepCase{"NoKeyCollides", Qt::Key_unknown, {250}, 12000},
                             TDragStepCase{"AltPassesThrough", Qt::Key_Alt, {250}, 12500, true},
                             TDragStepCase{"ShiftPassesThrough", Qt::Key_Shift, {250}, 12500},
                             // A step that would leave the room by 1000 on its minimum side, the pointer on
                             // the room's minimum x.
                             TDragStepCase{"NoKeyKeepsInTheRoom", Qt::Key_unknown, {-1100}, 0},
                             TDragStepCase{"AltKeepsInTheRoom", Qt::Key_Alt, {-1100}, 0, true},
                             TDragStepCase{"ShiftLeavesTheRoom", Qt::Key_Shift, {-1100}, -1000}),
                         [](const ::testing::TestParamInfo<TDragStepCase>& info) {
                           return std::string(info.param.name);
                         });

// An arrow's nudge and turn in a view facing one way: the observer's angles, the movement of
// Right and of Up (in input steps), the turn of Right (in degrees).
struct TFaceCase {
  const char* name;
  double angleX, angleY;
  TFace face;
  float3 right, up, turn;
};

class TArrowFaceTest : public TStatesTest, public ::testing::WithParamInterface<TFaceCase> {
 protected:
  TArrowFaceTest() {
    // Off the floor, so that every arrow may move it.
    board->setBox({working.xMin + 10000, working.yMin + 10000, working.zMin + 10000, working.xMin + 12000,
                   working.yMin + 10200, working.zMin + 11000});
  }
  void tap(std::int32_t key) {
    std::int32_t down = key;
    manager->keyDown(nullptr, down, {});
    EXPECT_EQ(down, 0);
    std::int32_t up = key;
    manager->keyUp(nullptr, up, {});
  }
  float3 corner() const {
    const TBox b = board->getBox();
    return {b.xMin, b.yMin, b.zMin};
  }
};

TEST_P(TArrowFaceTest, ArrowsMoveAndTurnInThePlaneTheViewFaces) {
  const TFaceCase& c = GetParam();
  TViewInfo* view = editor->getViewInfo();
  view->observer->set_angle_x(c.angleX);
  view->observer->set_angle_y(c.angleY);
  ASSERT_EQ(view->getFace(), c.face);
  const double unit = double(InputFormatSettings->roundValue(false)) * 10000;
  constexpr std::int32_t VK_DOWN = 40;
  const struct {
    std::int32_t key;
    float3 direction;
    double sign;
  } moves[] = {{VK_RIGHT, c.right, 1}, {VK_LEFT, c.right, -1}, {VK_UP, c.up, 1}, {VK_DOWN, c.up, -1}};
  for (const auto& move : moves) {
    SCOPED_TRACE(move.key);
    const float3 before = corner();
    tap(move.key);
    const float3 after = corner();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_DOUBLE_EQ(after[axis] - before[axis], move.sign * move.direction[axis] * unit)
          << "axis " << axis;
    }
  }
  cursor().set_rotate(true);
  const TVector_4 before = board->getRotation();
  tap(VK_RIGHT);
  const TVector_4 after = board->getRotation();
  const double degree = std::numbers::pi / 180;
  EXPECT_NEAR(after.x - before.x, c.turn.x * degree, 1e-9);
  EXPECT_NEAR(after.y - before.y, c.turn.y * degree, 1e-9);
  EXPECT_NEAR(after.z - before.z, c.turn.z * degree, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    , TArrowFaceTest,
    ::testing::Values(TFaceCase{"Left", 0, 90, TFace::Left, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
                      TFaceCase{"Back", 0, 180, TFace::Back, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                      TFaceCase{"Right", 0, 270, TFace::Right, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
                      TFaceCase{"Front", 0, 0, TFace::Front, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                      TFaceCase{"Top", 45, 0, TFace::Top, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
                      TFaceCase{"Bottom", -45, 0, TFace::Bottom, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<TFaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorix::editor_test

namespace quorix::editor_test {
namespace {

// A dimension on the plan view from the board's minimum face to a free point, with the places
// of its line and ends on the screen as the last drawing left them.
class TDimensionEditTest : public TStatesTest {
 protected:
  TDimensionEditTest() {
    editor->setOrientation(voPlan);
    // A snap radius of a centimetre.
    editor->getViewInfo()->setZoomScale(0.001);
    container()->select(nullptr, false);
    // Drawn in the last frame: a snap target.
    board->flags.include(entityVisible);
    view = manager->cview();
    line = view->add(true, metres(working.zMin + 5000));
    dimension = line->addDimension();
    dimension->start()->do_tie(board->getNEntity(), dtFirst);
    dimension->stop()->do_tie(metres(working.xMin + 15000));
    line->_rect_full = {0, 0, 100, 20};
    line->_int_level = 10;
    dimension->_rect_start = {0, 0, 10, 20};
    dimension->_rect_stop = {50, 0, 60, 20};
    editor->saveUndo();
  }
  static double metres(double units) { return units * 0.0001; }
  // The view and its dimension anew after an undo.
  void afterUndo() {
    view = manager->cview();
    line = view->getLine(0);
    dimension = line->object(0);
  }

  CDimensionView* view = nullptr;
  CDimensionLine* line = nullptr;
  CDimension* dimension = nullptr;
};

TEST_F(TDimensionEditTest, DraggingALineMovesItsLevelAsOneStep) {
  moveTo(80, 10, {});
  EXPECT_EQ(StateVariables(*manager).hoverCorrelation, correlationLine);
  press(80, 10);
  EXPECT_EQ(manager->nextState, &DimensionMoveState);
  moveTo(80, 60);
  ASSERT_EQ(manager->state(), &DimensionMoveState);
  moveTo(80, 61);
  // The pointer's z: 10000 and ten units a pixel past the working box's minimum.
  EXPECT_NEAR(line->getLevel(), metres(working.zMin + 10610), 1e-9);
  release(80, 70);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_NEAR(line->getLevel(), metres(working.zMin + 10700), 1e-9) << "the release tracks once more";
  editor->undo();
  afterUndo();
  EXPECT_NEAR(line->getLevel(), metres(working.zMin + 5000), 1e-9) << "the drag was one step";
}

TEST_F(TDimensionEditTest, DraggingAnEndTiesItToAFaceInReachOrLeavesItFree) {
  moveTo(55, 10, {});
  EXPECT_EQ(StateVariables(*manager).hoverCorrelation, correlationStop);
  press(55, 10);
  EXPECT_EQ(manager->nextState, &DimensionResizeState);
  moveTo(195, 10);
  ASSERT_EQ(manager->state(), &DimensionResizeState);
  // 50 units inside the board's maximum face: the end ties to that face.
  moveTo(195, 11);
  EXPECT_EQ(dimension->stop()->getEntity().get(), board->getNEntity());
  EXPECT_NEAR(dimension->stop()->getValue(), metres(working.xMin + 12000), 1e-9);
  // Nothing within the radius: the end stays where the pointer is.
  moveTo(400, 11);
  EXPECT_EQ(dimension->stop()->getEntity(), nullptr);
  release(400, 11);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_NEAR(dimension->stop()->getValue(), metres(working.xMin + 14000), 1e-9);
  EXPECT_FALSE(GetSnapPlanes()->moveNext()) << "the snap display goes with the tool";
  editor->undo();
  afterUndo();
  EXPECT_NEAR(dimension->stop()->getValue(), metres(working.xMin + 15000), 1e-9) << "the drag was one step";
}

TEST_F(TDimensionEditTest, APressOnATiedEndShowsThePlaneItIsTiedTo) {
  moveTo(5, 10, {});
  EXPECT_EQ(StateVariables(*manager).hoverCorrelation, correlationStart);
  press(5, 10);
  ASSERT_EQ(manager->state(), &WaitState);
  const IPtr<IIterator<TSnapPlaneView>> planes = GetSnapPlanes();
  ASSERT_TRUE(planes->moveNext());
  EXPECT_EQ(planes->getCurrent().plane, (float4{1, 0, 0, metres(working.xMin + 10000)}));
  EXPECT_TRUE(board->flags.contains(entitySnap));
  release(5, 10);
  EXPECT_EQ(manager->state(), &SelectState);
  EXPECT_FALSE(board->flags.contains(entitySnap)) << "the plane goes with the wait";
}

}  // namespace
}  // namespace quorix::editor_test
