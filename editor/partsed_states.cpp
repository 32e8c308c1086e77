/*
 * Turns mouse, key and timer events of the scene editor into gestures, with state objects that
 * hold no data of their own: what a gesture has to remember lies in TStateVariables and a few
 * fields of the manager. A press in the select state picks the target gesture and hands it to the
 * wait state, which enters it once the pointer has travelled or the hold time is over and
 * otherwise treats the release as a click. What a gesture opens (preview, snap finder, undo
 * update, timer) is closed on the way out, so the order of enter and leave matters. Frame, view,
 * selection, insert, eyedropper, zoom and dimension gestures all build on the same base handlers,
 * which also refresh the cursor.
 */
#include "editor/partsed_states.h"

#include <QMenu>
#include <cmath>
#include <numbers>

#include "core/config/config_intf.h"
#include "core/config/format_settings.h"
#include "core/geometry/papi_hooks.h"
#include "core/runtime/papi_plugins.h"
#include "core/undo/undo_buffer.h"
#include "core/view/cur3d.h"
#include "core/view/view3d.h"
#include "editor/base/editor.h"
#include "editor/hooks/partsed_hooks.h"
#include "editor/partsed_snaps.h"
#include "editor/partsed_transforms.h"
#include "platform/qt/desktop.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/entities/figures.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/parts/parts.h"
#include "scene/parts/room_info_impl.h"
#include "ui/forms/clr_sbox.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {

bool PersistentDragDrop = true;
// Decides in PlaceCursor whether the 3-D cursor is made visible; false leaves its visibility as it
// was.
bool Show3DCursor = true;
// With true, a right click during a move arms a copy that is made where the selection stands, when
// the drag goes on. With false the clone is made at once, with the distance back to the place
// where the move began.
bool CloneAtPlace = true;

// Transitions and tests such as nextState == &MoveState go by address, so each state must remain a
// single object. Being const and shared, the states cannot keep anything about a gesture
// themselves.
const CSelectState SelectState{};
const CWaitState WaitState{};
const CFrameState FrameState{};
const CRotateSceneState RotateSceneState{};
const CTranslateSceneState TranslateSceneState{};
const CSizeState SizeState{};
const CRotateState RotateState{};
const CMoveState MoveState{};
const CInsertState InsertState{};
const CEyedropperState EyedropperState{};
const CWaitZoomState WaitZoomState{};
const CZoomState ZoomState{};
const CDimensionResizeState DimensionResizeState{};
const CDimensionMoveState DimensionMoveState{};
const CDimensionInsert1State DimensionInsert1State{};
const CDimensionInsert2State DimensionInsert2State{};

namespace {

// A press becomes a drag when the pointer leaves this square.
constexpr std::int32_t DragDistance = 5;
// A press held this long becomes a drag without moving.
constexpr std::int32_t HoldDelay = 500;
// Model units per view unit: a step of 0.001 becomes 10 model units. QueryDimensionSnap goes the
// other way with the factor 0.0001.
constexpr double ToModel = 10000;

// IsArrow tests the range from VK_LEFT to VK_DOWN, so these four have to stay consecutive.
constexpr std::int32_t VK_LEFT = 37;
constexpr std::int32_t VK_UP = 38;
constexpr std::int32_t VK_RIGHT = 39;
constexpr std::int32_t VK_DOWN = 40;
constexpr std::int32_t VK_C = 'C';

// Cursors of the editor's table and of the screen's.
constexpr TCursor CursorMove = 8;
constexpr TCursor CursorSize = 9;
constexpr TCursor CursorZoom = 10;
constexpr TCursor CursorRotate = 11;
constexpr TCursor CursorPerspectiveZoom = 12;
constexpr TCursor CursorParallelRotate = 13;
constexpr TCursor CursorInsert = 14;
constexpr TCursor CursorEyedropper = 17;
constexpr TCursor crDrag = -12;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;

// The local static is built on first use, so a handler can be set at any point of start-up. Until
// then the function is empty, and a caller has to test it before calling.
std::function<void(const std::string&)>& PickedMaterialSlot() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

// The controller is dereferenced without a test: a state may handle events only while its manager
// has an editor.
TPartsEditor& Editor(CStateManager& manager) {
  return *manager.controller();
}

// An unchecked downcast: every manager that drives these states must really be the derived
// CStateManager, because button, nextState, origin and variables are reached through it.
CStateManager& Typed(smachine::CStateManager<TPartsEditor>& manager) {
  return static_cast<CStateManager&>(manager);
}

// The screen cursor of a number the states use.
TCursor Shown(TCursor cursor) {
  // Positive numbers belong to the editor's own table and are shifted by its base; zero and
  // negative numbers are screen cursors and pass unchanged. So CursorMove becomes base + 8, while
  // crDrag stays -12.
  return cursor > 0 ? TCursor(EditorCursorBase() + cursor) : cursor;
}

// Asks for the key itself and not for an event's shift set, so handlers that get no shift set,
// such as onLeave, can use it too.
bool Down(std::int32_t key) {
  return CStateManager::isKeyDown(key);
}

// A drag may run in any direction: from (30, 40) to (10, 60) gives left 10, top 40, right 30 and
// bottom 60. The frame and zoom states hand the result on as a proper rectangle.
TRect NormalizedRect(const TPoint& a, const TPoint& b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TVector_4 SelectionCentre(CStateManager& manager) {
  return BoxCenter(manager.container()->getSelectionBox());
}

// The selection as its outermost groups while it is cloned; the clones stay selected.
void CloneInEnvelope(TContainer* container, const float3& distance) {
  // The envelope is ended by hand on both ways out, so that a clone that throws does not leave the
  // selection in its outermost-group form.
  const IPtr<ISelectionEnvelope> envelope = CreateEnvelope(container->getSelection());
  try {
    container->clone(distance);
  } catch (...) {
    envelope->release();
    throw;
  }
  envelope->release();
}

// The 3-D cursor at the pointer, its step starting there.
void PlaceCursor(CStateManager& manager) {
  // The callers have already made sure that there is a renderer; it is not tested again here.
  IControlRenderer* renderer = manager.renderer();
  renderer->setCursorAt(manager.interpolator().current());
  TCursor3D* cursor = renderer->getCursor();
  // Reads the location set two lines above; taken earlier, the reference would still be that of
  // the previous gesture and the first step would jump.
  cursor->set_reference(cursor->get_location());
  if (Show3DCursor) cursor->set_visible(true);
}

void InstallSnaps(CStateManager& manager, ISnapHook* hook) {
  // Null takes the finder out again. The callers pass a temporary pointer that ends with the
  // statement, so from then on the finder lives by the reference the hook slot holds.
  TSnapHook::assign_hook(manager.container()->getNProject(), hook);
}

TNWall WallOfFace(TFace face) {
  switch (face) {
    case TFace::Left:
      return wallW;
    case TFace::Right:
      return wallE;
    case TFace::Back:
      return wallN;
    case TFace::Front:
      return wallS;
    case TFace::Bottom:
      return wallFloor;
    case TFace::Top:
      return wallCeil;
  }
  // Reached when the value is none of the six faces, which is possible because the callers cast it
  // from a plain number.
  return wallFloor;
}

bool IsArrow(std::int32_t key) {
  return key >= VK_LEFT && key <= VK_DOWN;
}

void PopupContextMenu(CStateManager& manager) {
  TClearScrollbox* box = manager.control();
  // Without a control or without actions there is nothing to show, and the right click ends
  // quietly.
  if (!box || box->actions().isEmpty()) return;
  const TPoint at = manager.interpolator().current();
  // Opens two pixels right of and below the pointer. The call returns when the menu has closed, so
  // the caller has to have finished its own state change before it.
  QMenu::exec(box->actions(), box->surface()->mapToGlobal(QPoint(at.X + 2, at.Y + 2)));
}

}  // namespace

void RegisterEditorStateSettings(IConfiguration* configuration) {
  Bind(configuration, SnapGridSteps.x, "edit", "snap.x");
  Bind(configuration, SnapGridSteps.y, "edit", "snap.y");
  Bind(configuration, SnapGridSteps.z, "edit", "snap.z");
  Bind(configuration, PersistentDragDrop, "edit", "persistentDragDrop");
  Bind(configuration, Show3DCursor, "edit", "3DCursor");
  Bind(configuration, CloneAtPlace, "edit", "cloneAtPlace");
}

void SetPickedMaterialHandler(std::function<void(const std::string& fileName)> handler) {
  // Replaces an earlier handler. An empty function switches the report off, since the eyedropper
  // tests the slot before it calls.
  PickedMaterialSlot() = std::move(handler);
}

void InstallEditorStates() {
  // These are the states the editor can enter by itself; the remaining ones are reached through
  // transitions in the handlers below.
  TEditorStates states;
  states.select = &SelectState;
  states.insert = &InsertState;
  states.eyedropper = &EyedropperState;
  states.waitZoom = &WaitZoomState;
  states.dimensionInsert = &DimensionInsert1State;
  SetEditorStates(states);
}

TStateVariables& StateVariables(CStateManager& manager) {
  // Created on first use and then kept across transitions: this is how the hover found in the
  // select state is still known to the wait and dimension states that follow.
  if (!manager.variables) manager.variables = std::make_shared<TStateVariables>();
  return *manager.variables;
}

// ---- CBaseState ----------------------------------------------------------------------------------

bool CBaseState::accept(TGeneric& manager, CStateManager::CStateClass& next) const {
  // canEnter may also rewrite next and so send the transition elsewhere, as CMoveState does when a
  // plugin takes over the move.
  return canEnter(Typed(manager), next);
}

void CBaseState::enter(TGeneric& manager) const {
  // Runs before the cursor is asked for, because the cursor can depend on what onEnter resets: the
  // move cursor on copyArmed, the select cursor on the hover.
  onEnter(Typed(manager));
  manager.setCursor(getDefaultCursor(manager));
}

void CBaseState::leave(TGeneric& manager) const {
  onLeave(Typed(manager));
}

void CBaseState::timerElapsed(TGeneric& manager) const {
  onTimer(Typed(manager));
}

void CBaseState::mouseDown(TGeneric& manager, TMouseButton button, TShiftState shift) const {
  // The travelled distance and the start point count from this press. The button is stored as
  // well, since the wait state asks on release which one was pressed last.
  manager.interpolator().reset();
  Typed(manager).button = button;
  onMouseDown(Typed(manager), button, shift);
}

void CBaseState::mouseMove(TGeneric& manager, TShiftState shift) const {
  onMouseMove(Typed(manager), shift);
  // The move may have changed the state: the cursor is the current one's.
  if (manager.state()) manager.setCursor(manager.state()->getDefaultCursor(manager));
}

void CBaseState::mouseUp(TGeneric& manager, TMouseButton button, TShiftState shift) const {
  // No cursor refresh follows here. A state whose cursor changes on release without a transition
  // sets it itself, as CMoveState does when it arms a copy.
  onMouseUp(Typed(manager), button, shift);
}

void CBaseState::keyDown(TGeneric& manager, std::int32_t& key, TShiftState shift) const {
  // The key comes by reference: a handler that has used it sets it to 0, and the caller sees that.
  onKeyDown(Typed(manager), key, shift);
  if (manager.state()) manager.setCursor(manager.state()->getDefaultCursor(manager));
}

void CBaseState::keyUp(TGeneric& manager, std::int32_t& key, TShiftState shift) const {
  onKeyUp(Typed(manager), key, shift);
  if (manager.state()) manager.setCursor(manager.state()->getDefaultCursor(manager));
}

void CBaseState::cancelMode(TGeneric& manager) const {
  onCancelMode(Typed(manager));
  if (manager.state()) manager.setCursor(manager.state()->getDefaultCursor(manager));
}

TCursor CBaseState::getDefaultCursor(TGeneric& manager) const {
  return Shown(defaultCursor(Typed(manager)));
}

bool CBaseState::beginPreview(CStateManager& manager) {
  TPartsEditor& editor = Editor(manager);
  // Reading the flag also takes it, so the read in endPreview tells of changes made since this
  // point. CMoveState::onMouseUp uses the same effect after its clone.
  const bool updated = editor.getUpdated();
  editor.setPreview(true);
  return updated;
}

bool CBaseState::endPreview(CStateManager& manager, bool autoCenter) {
  TPartsEditor& editor = Editor(manager);
  // Read before the preview ends, and returned so that the caller can decide whether an undo step
  // is due.
  const bool updated = editor.getUpdated();
  editor.setPreview(false);
  editor.setClearSnaps(true);
  // Nothing is redrawn when nothing changed. Otherwise the full update is left out if centring was
  // asked for and do_auto_center reports that it did its work; with autoCenter false the centring
  // is not even tried and the update runs.
  if (updated && !(autoCenter && editor.do_auto_center())) editor.update(true, true);
  return updated;
}

void CBaseState::beginKeyPreview(CStateManager& manager, std::int32_t key) {
  TStateVariables& variables = StateVariables(manager);
  // The first arrow pressed owns the preview. Auto-repeat and a second arrow leave the entry as it
  // is.
  if (variables.heldArrowKey == 0) variables.heldArrowKey = key;
  beginPreview(manager);
}

bool CBaseState::endKeyPreview(CStateManager& manager, std::int32_t key) {
  TStateVariables& variables = StateVariables(manager);
  // Zero means that no arrow is held, so it must not match. If Up is pressed and released while
  // Left is held, 38 differs from the stored 37 and the preview goes on; the release of Left then
  // closes it.
  if (key == 0 || key != variables.heldArrowKey) return false;
  variables.heldArrowKey = 0;
  return endPreview(manager, false);
}

void CBaseState::waitFor(CStateManager& manager, CStateManager::CStateClass target) {
  // Captured here so that the moves and the release of this press still arrive when the pointer
  // leaves the control.
  manager.capture_start();
  // Has to be set before the transition: CWaitState::onEnter reads it, and so does the cursor
  // asked for right after.
  manager.nextState = target;
  manager.setState(&WaitState);
}

void CAutoCancelState::mouseUp(TGeneric& manager, TMouseButton button, TShiftState shift) const {
  // The state's own handler runs first and can still use the gesture's data; the cancel that
  // follows leaves the state.
  CBaseState::mouseUp(manager, button, shift);
  if (cancelsOnMouseUp(Typed(manager), button, shift)) Typed(manager).cancel();
}

// ---- select --------------------------------------------------------------------------------------

namespace {

// One arrow-key step of the selection, the view or the camera.
void MoveByArrow(CStateManager& manager, std::int32_t key, bool shift) {
  TPartsEditor& editor = Editor(manager);
  const TViewInfo* view = editor.getViewInfo();
  // Without a view there is no screen direction to translate, and nothing moves.
  if (!view) return;
  double sx = 0;
  double sy = 0;
  switch (key) {
    case VK_LEFT:
      sx = -1;
      break;
    case VK_UP:
      sy = 1;
      break;
    case VK_RIGHT:
      sx = 1;
      break;
    case VK_DOWN:
      sy = -1;
      break;
    default:
      return;
  }
  // The step is the rounding of the input format, in view units, and may differ with Shift.
  // Without format settings it is 0.001, that is 10 model units.
  const double unit = ToModel * double(InputFormatSettings ? InputFormatSettings->roundValue(shift) : 0.001L);
  sx *= unit;
  sy *= unit;
  float3 delta;
  // Turns right (sx) and up (sy) on the screen into model axes for the face being viewed. Opposite
  // faces mirror the sideways axis: Left gives sx = -10, which is x - 10 from the front but x + 10
  // from the back. From the top or bottom, up means -z.
  switch (view->getFace()) {
    case TFace::Left:
      delta = {0, sy, sx};
      break;
    case TFace::Bottom:
    case TFace::Top:
      delta = {sx, 0, -sy};
      break;
    case TFace::Back:
      delta = {-sx, sy, 0};
      break;
    case TFace::Right:
      delta = {0, sy, -sx};
      break;
    case TFace::Front:
      delta = {sx, sy, 0};
      break;
  }
  do_move_selects(editor, delta, false, true, false);
  editor.update(false, true);
}

void RotateByArrow(CStateManager& manager, std::int32_t key, bool shift) {
  TPartsEditor& editor = Editor(manager);
  const TViewInfo* view = editor.getViewInfo();
  if (!view) return;
  // One degree, or five with Shift. Any key but Left turns forwards, so the caller lets just Left
  // and Right through.
  const double degrees = (key == VK_LEFT ? -1.0 : 1.0) * (shift ? 5 : 1);
  const double a = degrees * std::numbers::pi / 180;
  float3 angles;
  // The axis is the one the view looks along, with opposite signs for opposite faces, so that a
  // key turns the same way on the screen. Shift and Left seen from the top: degrees is -5, a about
  // -0.087, and the turn about y is +0.087.
  switch (view->getFace()) {
    case TFace::Left:
      angles = {a, 0, 0};
      break;
    case TFace::Bottom:
      angles = {0, a, 0};
      break;
    case TFace::Back:
      angles = {0, 0, a};
      break;
    case TFace::Right:
      angles = {-a, 0, 0};
      break;
    case TFace::Top:
      angles = {0, -a, 0};
      break;
    case TFace::Front:
      angles = {0, 0, -a};
      break;
  }
  do_rotate_selects(editor, angles);
  editor.update(false, true);
}

void WalkCamera(CStateManager& manager, std::int32_t key) {
  const IPtr<INCamera> camera = manager.container()->getNProject()->getCamera();
  // A project need not have a camera; then the keys do nothing here.
  if (!camera) return;
  if (key == VK_UP || key == VK_DOWN) {
    const double d = key == VK_UP ? -0.04 : 0.04;
    // The heading is kept in degrees and runs against the angle used here. At heading 0 the sine
    // is 0 and the cosine 1, so Up moves z by -0.04. At heading 90 the angle is 270 degrees, the
    // sine is -1, and Up moves x by +0.04.
    const double r = (360 - camera->getDirection().y) * std::numbers::pi / 180;
    float3 origin = camera->getOrigin();
    origin.x += d * std::sin(r);
    origin.z += d * std::cos(r);
    camera->setOrigin(origin);
  } else {
    float3 direction = camera->getDirection();
    // One degree per key press, added to the heading that the walk above reads.
    direction.y += key == VK_LEFT ? -1 : 1;
    camera->setDirection(direction);
  }
  Editor(manager).update(false, true);
}

void TurnView(CStateManager& manager, std::int32_t key) {
  TViewInfo* view = Editor(manager).getViewInfo();
  if (!view) return;
  // Fixed steps of 5. The amount rotateWorld reports back is dropped, because there is no pointer
  // position to keep in step as in a drag.
  switch (key) {
    case VK_LEFT:
      view->rotateWorld({-5, 0});
      break;
    case VK_UP:
      view->rotateWorld({0, -5});
      break;
    case VK_RIGHT:
      view->rotateWorld({5, 0});
      break;
    case VK_DOWN:
      view->rotateWorld({0, 5});
      break;
    default:
      break;
  }
  Editor(manager).update(false, true);
}

}  // namespace

void CSelectState::onEnter(CStateManager& manager) const {
  TStateVariables& variables = StateVariables(manager);
  // The hover is a pair of indexes into the dimension view, and the state just left may have added
  // or removed lines. Until the next mouse move, a press counts as being on no dimension.
  variables.hoverCorrelation = correlationNone;
  variables.hoverSelection = {};
}

void CSelectState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  TStateVariables& variables = StateVariables(manager);
  CDimensionView* view = manager.cview();
  // Fills hoverSelection and tells which part was met. The press acts on this last result and does
  // not search again.
  variables.hoverCorrelation =
      view ? view->correlate(manager.interpolator().current(), variables.hoverSelection) : correlationNone;
}

void CSelectState::onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const {
  // Opened before it is known what the press will become. The double-click and plain-hit branches
  // below close it again, as do the release in the wait state and the onLeave of the gestures the
  // wait leads to.
  beginPreview(manager);
  TPartsEditor& editor = Editor(manager);
  if (button == mbRight) return waitFor(manager, &TranslateSceneState);
  if (button == mbMiddle) return waitFor(manager, &RotateSceneState);
  IControlRenderer* renderer = manager.renderer();
  TContainer* container = manager.container();
  if (!renderer || !container) return;
  const TPoint at = manager.interpolator().current();
  // Compares the whole set: with Shift, Ctrl or another button held as well, a double press is
  // handled like an ordinary one.
  if (shift == TShiftState{ssLeft, ssDouble}) {
    // Closed before a properties dialog opens, since no drag will follow that could do it.
    endPreview(manager, false);
    if (container->getSelection()->getCount() == 0) {
      // With nothing selected the place decides: a hit opens the room's properties at that face; a
      // miss opens the project's properties if InfoPrompt is set, and otherwise the room's without
      // a particular face.
      const TPickResult hit = renderer->pickAt(at, false, false);
      if (hit.found) {
        editor.roomProperties(true, true, TFace(hit.face));
      } else if (InfoPrompt) {
        editor.projectProperties(true);
      } else {
        editor.roomProperties(true, false, TFace::Top);
      }
    } else {
      TStateVariables& variables = StateVariables(manager);
      // The first click of the double click has already switched between sizing and rotating, in
      // CWaitState::onMouseUp. It is switched back here, so that opening the properties leaves the
      // handles as they were.
      if (variables.rotateToggled) {
        variables.rotateToggled = false;
        TCursor3D* cursor = renderer->getCursor();
        cursor->set_rotate(!cursor->get_rotate());
        editor.update(false, false);
      }
      editor.properties();
    }
    return;
  }
  TStateVariables& variables = StateVariables(manager);
  // Done before the switch, so that the dimension gesture starts with the hovered line or
  // dimension selected.
  if (CDimensionView* dimensions = manager.cview()) dimensions->ru_select(variables.hoverSelection);
  switch (variables.hoverCorrelation) {
    case correlationLine:
    case correlationDimension:
      return waitFor(manager, &DimensionMoveState);
    case correlationStart:
    case correlationStop:
      return waitFor(manager, &DimensionResizeState);
    case correlationNone:
      break;
  }
  // Tested before the elements, so that a press on a handle resizes or turns even where another
  // element lies beneath it.
  if (renderer->findHandle(at)) {
    PlaceCursor(manager);
    editor.setClearSnaps(false);
    // The two states are of different classes; the cast gives both branches one pointer type.
    return waitFor(
        manager, renderer->getCursor()->get_rotate() ? CStateManager::CStateClass(&RotateState) : &SizeState);
  }
  const TEditorFlags flags = editor.getFlags();
  const TPickResult onSelection = renderer->pickAt(at, true, false);
  // A press on an element that is already selected, with no selection flag active, keeps the
  // selection as it is. With three elements selected, pressing one of them and dragging moves all
  // three instead of reducing the selection to one.
  if (!(flags.empty() && onSelection.found && onSelection.entity &&
        onSelection.entity->getInsideSelection())) {
    const IPtr<IEntityList> under = renderer->correlatePoint(at);
    TEntity* entity =
        under ? container->findEntity(under.get(), flags.contains(efSelectUnder),
                                      flags.contains(efSelectInside), flags.contains(efExpandSelect))
              : nullptr;
    container->select(entity, flags.contains(efExpandSelect));
  }
  // The pick puts the cursor's plane on the selection: the plane of an earlier gesture or view may be
  // seen edge-on here, and a fresh cursor has none.
  if (renderer->pickAt(at, true, true).found) {
    PlaceCursor(manager);
    // The centre at the press. CMoveState measures from it when it has to clone back to the
    // starting place.
    manager.origin = SelectionCentre(manager);
    editor.setClearSnaps(false);
    return waitFor(manager, &MoveState);
  }
  // Something was hit, but it is not part of the selection, for instance a surface of the room: no
  // drag starts from it.
  if (renderer->pickAt(at, false, false).found) {
    endPreview(manager, false);
    return;
  }
  // Nothing lies under the pointer. With the expanding flag a selection frame is drawn, otherwise
  // the scene turns; a mere click on this second path clears the selection in the wait state.
  waitFor(manager,
          flags.contains(efExpandSelect) ? CStateManager::CStateClass(&FrameState) : &RotateSceneState);
}

void CSelectState::onKeyDown(CStateManager& manager, std::int32_t& key, TShiftState shift) const {
  if (!IsArrow(key)) return;
  TPartsEditor& editor = Editor(manager);
  IControlRenderer* renderer = manager.renderer();
  const TViewInfo* view = editor.getViewInfo();
  if (!renderer || !view) return;
  const bool withShift = shift.contains(ssShift);
  // The selection comes first: its arrows turn it while the 3-D cursor is in rotate mode and move
  // it otherwise. With nothing selected they walk the camera in a perspective view and turn a
  // parallel one.
  if (manager.container()->getSelection()->getCount() > 0) {
    if (renderer->getCursor()->get_rotate()) {
      // Up and Down have no meaning for a turn. They leave before a preview is opened and with the
      // key untouched, so that others may use it.
      if (key != VK_LEFT && key != VK_RIGHT) return;
      beginKeyPreview(manager, key);
      RotateByArrow(manager, key, withShift);
    } else {
      beginKeyPreview(manager, key);
      MoveByArrow(manager, key, withShift);
    }
  } else {
    beginKeyPreview(manager, key);
    if (view->getPerspect()) {
      WalkCamera(manager, key);
    } else {
      TurnView(manager, key);
    }
  }
  key = 0;
}

void CSelectState::onKeyUp(CStateManager& manager, std::int32_t& key, TShiftState /*shift*/) const {
  // A held arrow moves many times but is saved once, on its release, so the whole run becomes one
  // undo step. The release of an arrow that does not own the preview saves nothing.
  if (endKeyPreview(manager, key)) Editor(manager).saveUndo();
}

TCursor CSelectState::defaultCursor(CStateManager& manager) const {
  IControlRenderer* renderer = manager.renderer();
  if (!renderer) return manager.getFlaggedCursor();
  const TPoint at = manager.interpolator().current();
  if (renderer->findHandle(at)) return renderer->getCursor()->get_rotate() ? CursorRotate : CursorSize;
  // Asks the state a press would lead to, so that the cursor announces the gesture that will
  // follow.
  switch (StateVariables(manager).hoverCorrelation) {
    case correlationLine:
    case correlationDimension:
      return DimensionMoveState.defaultCursor(manager);
    case correlationStart:
    case correlationStop:
      return DimensionResizeState.defaultCursor(manager);
    case correlationNone:
      break;
  }
  // The same test as for a press that keeps the selection: no flag is active and the pointer is on
  // a selected element.
  if (Editor(manager).getFlags().empty() && renderer->pickAt(at, true, false).found) return CursorMove;
  return manager.getFlaggedCursor();
}

// ---- wait ----------------------------------------------------------------------------------------

namespace {

// The dimension end under the pointer, by the hovered selection.
CDimension* HoveredDimension(CStateManager& manager, CDimensionLine** lineOut = nullptr) {
  CDimensionView* view = manager.cview();
  const TDimensionSelection& hovered = StateVariables(manager).hoverSelection;
  // Checked on each call, because lines and dimensions can go while the hovered indexes stay. When
  // the line index fails, lineOut is left untouched, so callers start it as null.
  if (!view || hovered.dsLine < 0 || hovered.dsLine >= view->getCount()) return nullptr;
  CDimensionLine* line = view->getLine(hovered.dsLine);
  // Set before the dimension is checked: a caller may get a line and still a null dimension, which
  // is how CDimensionMoveState tells a hovered line from a single dimension.
  if (lineOut) *lineOut = line;
  if (!line || hovered.dsDimension < 0 || hovered.dsDimension >= line->getCount()) return nullptr;
  return line->object(hovered.dsDimension);
}

CDimensionEnd* HoveredEnd(CStateManager& manager, CDimensionLine** line = nullptr) {
  CDimension* dimension = HoveredDimension(manager, line);
  if (!dimension) return nullptr;
  // Whatever is not the start counts as the stop; the callers come here with one of the two
  // hovered.
  return StateVariables(manager).hoverCorrelation == correlationStart ? dimension->start()
                                                                      : dimension->stop();
}

// Shows the plane the hovered end is tied to while the press waits.
void ShowTiedEndPlane(CStateManager& manager) {
  CDimensionLine* line = nullptr;
  CDimensionEnd* end = HoveredEnd(manager, &line);
  if (!end || !line) return;
  const IPtr<INEntity> entity = end->getEntity();
  INProject* project = manager.container()->getNProject();
  // The finder must be in place first, since visualize reaches it through the project's hook.
  InstallSnaps(manager, IPtr<ISnapHook>(make<CFakeDimensionSnaps>()).get());
  const float4 plane = manager.cview()->calc_plane(line->getHorizontal(), end->getValue());
  TFakeSnapDimensionHook::visualize(project, entity.get(), {0, 0, 0}, plane);
  // Set before the update, which would otherwise clear the plane just shown.
  Editor(manager).setClearSnaps(false);
  Editor(manager).update(true, true);
}

}  // namespace

void CWaitState::onEnter(CStateManager& manager) const {
  // A toggle belongs to the click directly before a double press. A new press makes an older one
  // void.
  StateVariables(manager).rotateToggled = false;
  if (manager.nextState == &DimensionResizeState) ShowTiedEndPlane(manager);
  manager.timer().start(HoldDelay);
}

void CWaitState::onLeave(CStateManager& manager) const {
  manager.timer().stop();
  // Takes back what ShowTiedEndPlane set up on entering. The resize state installs a finder of its
  // own afterwards.
  if (manager.nextState == &DimensionResizeState) {
    Editor(manager).setClearSnaps(true);
    InstallSnaps(manager, nullptr);
  }
  // Cleared last, because the test above still needs it.
  manager.nextState = nullptr;
}

void CWaitState::onTimer(CStateManager& manager) const {
  manager.setState(manager.nextState);
}

void CWaitState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  if (manager.interpolator().traveled(DragDistance)) manager.setState(manager.nextState);
}

void CWaitState::onMouseUp(CStateManager& manager, TMouseButton /*button*/, TShiftState shift) const {
  TPartsEditor& editor = Editor(manager);
  const TMouseButton pressed = manager.button;
  // Both are copied first: a transition runs onLeave, which clears nextState.
  const CStateManager::CStateClass next = manager.nextState;
  // A right press while the left one is still waiting replaces the stored button but not the
  // target. Its release then means move and copy.
  if (pressed == mbRight && next == &MoveState && CloneAtPlace) {
    manager.setState(&MoveState);
    // The release is played again for the state that was actually entered, so CMoveState arms its
    // copy. It goes through the manager because a plugin may have diverted the move to the select
    // state.
    if (manager.state()) manager.state()->mouseUp(manager, mbRight, shift);
    return;
  }
  // A click on empty space: the scene does not turn, and the selection is dropped unless the
  // expanding flag is active.
  if (pressed == mbLeft && next == &RotateSceneState) {
    manager.container()->select(nullptr, editor.getFlags().contains(efExpandSelect));
  } else if (pressed == mbLeft && next == &MoveState && manager.renderer()) {
    TCursor3D* cursor = manager.renderer()->getCursor();
    // A click on an element that was selected before switches between sizing and rotating. If this
    // press changed the selection, or was the second of a double click, the mode stays.
    if (!cursor->is_selection_changed() && !shift.contains(ssDouble)) {
      cursor->set_rotate(!cursor->get_rotate());
      editor.update(false, false);
      StateVariables(manager).rotateToggled = true;
    }
  }
  // The preview ends before the state is left, and the menu comes last because it keeps control
  // until it is closed.
  endPreview(manager, true);
  manager.cancel();
  if (pressed == mbRight) PopupContextMenu(manager);
}

TCursor CWaitState::defaultCursor(CStateManager& manager) const {
  // nextState is null outside a wait; the cast then gives null and the default cursor is shown.
  const auto* next = dynamic_cast<const CBaseState*>(manager.nextState);
  return next ? next->defaultCursor(manager) : crDefault;
}

// ---- frame ---------------------------------------------------------------------------------------

void CFrameState::onEnter(CStateManager& manager) const {
  TPartsEditor& editor = Editor(manager);
  // Both corners are set before the frame is made the renderer's drag object, so its first drawing
  // does not show the corners of an earlier drag.
  editor.setStartPt(manager.interpolator().start());
  editor.setEndPt(manager.interpolator().current());
  if (IControlRenderer* renderer = manager.renderer()) {
    renderer->setDragObject(editor.getSelectionFrame());
    renderer->activate();
  }
}

void CFrameState::onLeave(CStateManager& manager) const {
  if (IControlRenderer* renderer = manager.renderer()) {
    // The reverse of entering: the renderer is made inactive before it loses the object it draws.
    renderer->deactivate();
    renderer->setDragObject(nullptr);
  }
  endPreview(manager, true);
}

void CFrameState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  Editor(manager).setEndPt(manager.interpolator().current());
}

void CFrameState::onMouseUp(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  IControlRenderer* renderer = manager.renderer();
  // Another button selects nothing.
  if (button != mbLeft || !renderer) return;
  const TEditorFlags flags = Editor(manager).getFlags();
  const IPtr<IEntityList> inside = renderer->correlateFrame(
      NormalizedRect(manager.interpolator().start(), manager.interpolator().current()));
  manager.container()->frameSelect(inside.get(), flags.contains(efExpandSelect),
                                   flags.contains(efSelectInside));
}

void CFrameState::onCancelMode(CStateManager& manager) const {
  manager.cancel();
}

TCursor CFrameState::defaultCursor(CStateManager& manager) const {
  return manager.getFlaggedCursor();
}

// ---- view drags ----------------------------------------------------------------------------------

void CChangeViewState::onLeave(CStateManager& manager) const {
  // A view drag changes no element, so the answer is dropped and no undo step is stored.
  endPreview(manager, false);
}

void CChangeViewState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  TPartsEditor& editor = Editor(manager);
  TViewInfo* view = editor.getViewInfo();
  if (!view) return;
  CInterpolator& pointer = manager.interpolator();
  const TPoint d = pointer.delta();
  if (rotates(manager)) {
    const TPoint applied = view->rotateWorld({-d.X, -d.Y});
    // Just the part the view really took is marked as used. If the pointer moved by (10, 4) and
    // the view reports (-10, 0), then (10, 0) is consumed and the 4 remains for the next move.
    pointer.setDelta({-applied.X, -applied.Y});
  } else {
    editor.ZoomCustom(d.Y);
    // The vertical distance sets the zoom, but the sideways part is used up too, so it does not
    // appear in the first step after a switch to rotation.
    pointer.setDelta(d);
  }
}

void CChangeViewState::onCancelMode(CStateManager& manager) const {
  manager.cancel();
}

TCursor CChangeViewState::defaultCursor(CStateManager& manager) const {
  const TViewInfo* view = Editor(manager).getViewInfo();
  const bool perspective = view && view->getPerspect();
  if (rotates(manager)) return perspective ? CursorRotate : CursorParallelRotate;
  return perspective ? CursorPerspectiveZoom : CursorZoom;
}

bool CRotateSceneState::rotates(CStateManager& /*manager*/) const {
  // Alt exchanges the two view drags: this one zooms while it is held and CTranslateSceneState
  // turns. The key is read on each move, so it can be pressed or let go in mid-drag.
  return !Down(platform::VK_MENU);
}

bool CTranslateSceneState::rotates(CStateManager& /*manager*/) const {
  return Down(platform::VK_MENU);
}

// ---- selection drags -----------------------------------------------------------------------------

void CEditState::onLeave(CStateManager& manager) const {
  // endPreview tells whether anything changed; a drag that moved nothing adds no undo step.
  if (endPreview(manager, true)) Editor(manager).saveUndo();
  InstallSnaps(manager, nullptr);
}

void CEditState::dragStep(CStateManager& manager) const {
  TPartsEditor& editor = Editor(manager);
  const bool shift = Down(platform::VK_SHIFT);
  const bool alt = Down(platform::VK_MENU);
  // Snaps show only while Alt holds them.
  editor.setClearSnaps(!alt);
  if (IRenderSettings* settings = editor.getRenderSettings()) {
    // Taken anew on each step, so a change of the setting during the drag counts at once.
    manager.container()->setCollide_hidden(settings->getHidden());
  }
  // Plain dragging checks collisions and the room. Alt turns collisions off and snaps on but keeps
  // the room check. Shift turns both checks off, and Shift with Alt leaves snapping alone.
  const float3 delta = step(manager, !alt && !shift, !shift, alt);
  // A step that reports no change, such as one that merely made a clone, needs no redraw here.
  if (delta != float3{}) editor.update(false, true);
}

void CEditState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  dragStep(manager);
}

namespace {

bool IsGestureKey(std::int32_t key) {
  // Ctrl and C are not read here but by the snap finders, for the members of groups and for the
  // middles. All four keys are consumed during a drag.
  return key == platform::VK_SHIFT || key == platform::VK_CONTROL || key == platform::VK_MENU || key == VK_C;
}

}  // namespace

void CEditState::onKeyDown(CStateManager& manager, std::int32_t& key, TShiftState /*shift*/) const {
  // The step runs again where the pointer stands, so that a move follows a pressed modifier
  // without waiting for the mouse.
  dragStep(manager);
  if (IsGestureKey(key)) key = 0;
}

void CEditState::onKeyUp(CStateManager& manager, std::int32_t& key, TShiftState /*shift*/) const {
  dragStep(manager);
  if (IsGestureKey(key)) key = 0;
}

void CEditState::onCancelMode(CStateManager& manager) const {
  manager.cancel();
}

void CSizeState::onEnter(CStateManager& manager) const {
  InstallSnaps(manager, IPtr<ISnapHook>(make<CSizeSnaps>()).get());
}

float3 CSizeState::step(CStateManager& manager, bool checkCollisions, bool checkRoom, bool checkSnaps) const {
  CInterpolator& pointer = manager.interpolator();
  // A key event also comes through here. With the pointer at rest there is nothing to scale, so a
  // modifier takes effect with the next movement.
  if (pointer.current() == pointer.last()) return {};
  const TPoint at = pointer.current();
  const float3 delta =
      scale_selected(Editor(manager), at.X, at.Y, checkCollisions, checkRoom, checkSnaps, 1.0);
  // Marks the whole movement as used, also when checks or snaps made the resize smaller than the
  // pointer's way.
  pointer.setDelta(pointer.delta());
  return delta;
}

TCursor CSizeState::defaultCursor(CStateManager& /*manager*/) const {
  return CursorSize;
}

float3 CRotateState::step(CStateManager& manager, bool /*checkCollisions*/, bool /*checkRoom*/,
                          bool checkSnaps) const {
  CInterpolator& pointer = manager.interpolator();
  if (pointer.current() == pointer.last()) return {};
  const TPoint at = pointer.current();
  // Of the three flags a turn passes on just the one for snaps.
  const float3 delta = rotate_selected(Editor(manager), at.X, at.Y, checkSnaps);
  pointer.setDelta(pointer.delta());
  return delta;
}

TCursor CRotateState::defaultCursor(CStateManager& /*manager*/) const {
  return CursorRotate;
}

bool CMoveState::canEnter(CStateManager& manager, CStateManager::CStateClass& next) const {
  TPartsEditor* editor = manager.controller();
  // Plugins are asked in turn until one takes the move. Each gets a lazy selection of its own,
  // which the local pointer gives up when the call returns.
  const bool held = CallHooksUntilTrue<IMoveHook>([editor](IMoveHook* hook) {
    const IPtr<ILazySelection> selection(make<CLazySelection>(editor));
    return hook->move(selection.get());
  });
  // A move taken by a plugin is redirected and not refused: the answer is true in both cases, and
  // the manager goes on to the select state.
  if (held) next = &SelectState;
  return true;
}

void CMoveState::onEnter(CStateManager& manager) const {
  InstallSnaps(manager, IPtr<ISnapHook>(make<CMoveSnaps>()).get());
  TStateVariables& variables = StateVariables(manager);
  // copyArmed says that a right click has asked for a copy; moveStarted says that steps have run
  // which need their own undo entry before that copy.
  variables.copyArmed = false;
  variables.moveStarted = false;
}

void CMoveState::onLeave(CStateManager& manager) const {
  TStateVariables& variables = StateVariables(manager);
  variables.copyArmed = false;
  variables.moveStarted = false;
  CEditState::onLeave(manager);
}

float3 CMoveState::step(CStateManager& manager, bool checkCollisions, bool checkRoom, bool checkSnaps) const {
  TStateVariables& variables = StateVariables(manager);
  TPartsEditor& editor = Editor(manager);
  if (variables.copyArmed && CloneAtPlace) {
    // The copy waits until the pointer has left the drag square, counted from the right click, so
    // a click without further movement makes none.
    if (!manager.interpolator().traveled(DragDistance)) return {};
    // Trace: the element is dragged, right-clicked and dragged on. Its move so far is saved here,
    // the clone is made at zero distance, and the later steps move the clone, which stays
    // selected. CEditState::onLeave saves that part.
    if (variables.moveStarted) editor.saveUndo();
    CloneInEnvelope(manager.container(), {});
    manager.origin = SelectionCentre(manager);
    variables.copyArmed = false;
    variables.moveStarted = true;
    // This step moves nothing; the pointer's movement is taken up by the next one.
    return {};
  }
  const TPoint at = manager.interpolator().current();
  const float3 delta = move_selected(editor, at.X, at.Y, checkCollisions, checkRoom, checkSnaps);
  variables.moveStarted = true;
  return delta;
}

void CMoveState::onMouseUp(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  if (button != mbRight) return;
  if (CloneAtPlace) {
    StateVariables(manager).copyArmed = true;
    // The distance that step tests has to count from this click and not from the start of the
    // drag.
    manager.interpolator().reset();
    manager.setCursor(crDrag);
    return;
  }
  const TVector_4 centre = SelectionCentre(manager);
  // The distance leads from the present centre back to the start: with origin x at 1000 and the
  // centre now at 1500 it is -500.
  CloneInEnvelope(manager.container(),
                  {manager.origin.x - centre.x, manager.origin.y - centre.y, manager.origin.z - centre.z});
  TPartsEditor& editor = Editor(manager);
  editor.saveUndo(false, true);
  // The clone is its own step: the move's end stores one only for what moves after it.
  editor.getUpdated();
  // The next clone in the same drag is measured from here.
  manager.origin = SelectionCentre(manager);
}

bool CMoveState::cancelsOnMouseUp(CStateManager& /*manager*/, TMouseButton button,
                                  TShiftState /*shift*/) const {
  // The right button copies and the drag goes on; the release of another button ends it.
  return button != mbRight;
}

TCursor CMoveState::defaultCursor(CStateManager& manager) const {
  return StateVariables(manager).copyArmed ? crDrag : CursorMove;
}

// ---- insert --------------------------------------------------------------------------------------

void CInsertState::onMouseDown(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  TPartsEditor& editor = Editor(manager);
  IEntityFactory* factory = editor.getFactory();
  IControlRenderer* renderer = manager.renderer();
  if (button != mbLeft || !factory || !renderer) return;
  const TPickResult hit = renderer->pickAt(manager.interpolator().current(), false, false);
  // A click that meets nothing leaves the state as it is, ready for another try.
  if (!hit.found) return;
  // CMoveState::onLeave closes this preview, as the new element is handed straight to a move.
  beginPreview(manager);
  // A room surface faces inwards: the element stands against its opposite.
  const TFace face = hit.entity ? TFace(hit.face) : TFace((hit.face + 3) % 6);
  // Puts the cursor at the clicked point, whose location then serves as the element's position and
  // as the start of the move.
  PlaceCursor(manager);
  const TVector_4 at = renderer->getCursor()->get_location();
  TContainer* container = manager.container();
  TEntity* entity = factory->createEntity(container, face, at.x, at.y, at.z);
  if (!entity) return;
  ISelectedEntityList* selection = container->getSelection();
  // Adding, selecting and settling count as one change of the selection. The update is closed on
  // the way out by exception too.
  selection->beginUpdate();
  try {
    container->add(entity);
    container->select(entity, false);
    CallHooks<ICreateNewElementPlugin>([entity](ICreateNewElementPlugin* plugin) {
      // A wrapper is made for each plugin and lives for its call; with no wrapper factory the
      // plugin receives null.
      const IPtr<IInterface> wrapper = EntityWrapperFactory ? EntityWrapperFactory(entity) : nullptr;
      plugin->createNewElement(wrapper.get());
    });
    // Settles the new element against the surface and its neighbours.
    const int axis = int(face) % 3;
    // Faces number the axis by the remainder of 3, and from 3 up the positive side: face 4 gives
    // axis 1 and +10. The element goes 10 out and then 20 back, so unhindered it ends 10 inwards.
    // The same pair of moves follows on the other two axes.
    const double outwards = int(face) >= 3 ? 10 : -10;
    const float3 all = AllAxesModifiers();
    float3 delta;
    delta[axis] = outwards;
    container->moveSelectsBy(delta, true, true, false, all, 0);
    delta = {};
    delta[axis] = -2 * outwards;
    container->moveSelectsBy(delta, true, true, false, all, 0);
    delta = {10, 10, 10};
    delta[axis] = 0;
    container->moveSelectsBy(delta, true, true, false, all, 0);
    delta = {-20, -20, -20};
    delta[axis] = 0;
    container->moveSelectsBy(delta, true, true, false, all, 0);
    manager.origin = SelectionCentre(manager);
  } catch (...) {
    selection->endUpdate(true);
    throw;
  }
  selection->endUpdate(true);
  manager.capture_start();
  // No wait here: the element follows the pointer from this press on, and the release sets it
  // down.
  manager.setState(&MoveState);
}

TCursor CInsertState::defaultCursor(CStateManager& /*manager*/) const {
  return CursorInsert;
}

// ---- eyedropper ----------------------------------------------------------------------------------

namespace {

void StartPickedDrag(CStateManager& manager) {
  TStateVariables& variables = StateVariables(manager);
  variables.pickArmed = false;
  // Copied before cancel, which leaves the state and with it the gesture these variables belong
  // to.
  std::string name = variables.pickedMaterial;
  manager.cancel();
  // The tag stands for a part without material; the drag knows that case as an empty name.
  if (name == NoMaterialTag) name.clear();
  StartMaterialDrag(name);
}

}  // namespace

void CEyedropperState::onEnter(CStateManager& manager) const {
  TStateVariables& variables = StateVariables(manager);
  variables.pickedMaterial.clear();
  variables.pickArmed = false;
}

void CEyedropperState::onLeave(CStateManager& manager) const {
  StateVariables(manager).pickArmed = false;
  // Otherwise a hold begun here could still run out in the next state.
  manager.timer().stop();
}

void CEyedropperState::onTimer(CStateManager& manager) const {
  if (StateVariables(manager).pickArmed) StartPickedDrag(manager);
}

void CEyedropperState::onMouseDown(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  if (button != mbLeft) return manager.cancel();
  manager.capture_start();
  TStateVariables& variables = StateVariables(manager);
  // Nothing to pick lies under the pointer, so neither hold nor movement starts a drag.
  if (variables.pickedMaterial.empty()) return;
  variables.pickArmed = true;
  manager.interpolator().reset();
  manager.timer().start(HoldDelay);
}

void CEyedropperState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  TStateVariables& variables = StateVariables(manager);
  // Once armed, the pointer no longer picks: the material under the press is the one dragged,
  // whatever the pointer crosses on the way.
  if (variables.pickArmed) {
    if (manager.interpolator().traveled(DragDistance)) StartPickedDrag(manager);
    return;
  }
  IControlRenderer* renderer = manager.renderer();
  if (!renderer) return;
  const TPickResult hit = renderer->pickAt(manager.interpolator().current(), false, false);
  if (!hit.found) {
    variables.pickedMaterial.clear();
  } else if (auto* part = dynamic_cast<TPart*>(hit.entity)) {
    variables.pickedMaterial = part->getMaterialName();
    // An empty name means that there is nothing to pick. The tag keeps a part without material
    // apart from that, so that it can still be dragged.
    if (variables.pickedMaterial.empty()) variables.pickedMaterial = NoMaterialTag;
  } else if (!hit.entity) {
    if (auto* room = dynamic_cast<TRoom*>(manager.container()->getRoom())) {
      variables.pickedMaterial = room->getMaterialName(WallOfFace(TFace(hit.face)));
    }
  }
}

void CEyedropperState::onMouseUp(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  if (button != mbLeft) return;
  // Copied first, because the state is left before the handler is called. A part without material
  // is not reported.
  const std::string picked = StateVariables(manager).pickedMaterial;
  manager.cancel();
  if (!picked.empty() && picked != NoMaterialTag && PickedMaterialSlot()) PickedMaterialSlot()(picked);
}

TCursor CEyedropperState::defaultCursor(CStateManager& /*manager*/) const {
  return CursorEyedropper;
}

// ---- zoom ----------------------------------------------------------------------------------------

void CWaitZoomState::onMouseDown(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  if (button != mbLeft) return manager.cancel();
  manager.capture_start();
}

void CWaitZoomState::onMouseMove(CStateManager& manager, TShiftState shift) const {
  // Shift, Ctrl and Alt are masked out, so they do not prevent the zoom frame; a second mouse
  // button does.
  const TShiftState buttons = shift & TShiftState{ssLeft, ssRight, ssMiddle};
  if (buttons == TShiftState{ssLeft} && manager.interpolator().traveled(DragDistance))
    manager.setState(&ZoomState);
}

void CWaitZoomState::onMouseUp(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  // A release that still arrives in this state had no drag before it, and so is a plain click.
  if (button == mbLeft) Editor(manager).ZoomIn();
}

TCursor CWaitZoomState::defaultCursor(CStateManager& /*manager*/) const {
  return CursorZoom;
}

void CZoomState::onEnter(CStateManager& manager) const {
  TPartsEditor& editor = Editor(manager);
  editor.setStartPt(manager.interpolator().start());
  editor.setEndPt(manager.interpolator().current());
  if (IControlRenderer* renderer = manager.renderer()) {
    renderer->setDragObject(editor.getSelectionFrame());
    renderer->activate();
  }
}

void CZoomState::onLeave(CStateManager& manager) const {
  if (IControlRenderer* renderer = manager.renderer()) {
    // Unlike the selection frame, this one ends no preview, because the way through CWaitZoomState
    // opened none.
    renderer->deactivate();
    renderer->setDragObject(nullptr);
  }
}

void CZoomState::onMouseDown(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  if (button != mbLeft) manager.cancel();
}

void CZoomState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  Editor(manager).setEndPt(manager.interpolator().current());
}

void CZoomState::onMouseUp(CStateManager& manager, TMouseButton button, TShiftState /*shift*/) const {
  if (button != mbLeft) return;
  if (TViewInfo* view = Editor(manager).getViewInfo()) {
    // The corners are put in order first, so a frame drawn up or to the left zooms like any other.
    view->setZoomRect(NormalizedRect(manager.interpolator().start(), manager.interpolator().current()));
  }
}

TCursor CZoomState::defaultCursor(CStateManager& /*manager*/) const {
  return CursorZoom;
}

// ---- dimensions ----------------------------------------------------------------------------------

namespace {

TNDimensionTie TieOfKind(TSnapKind kind) {
  switch (kind) {
    case skMin:
      return dtFirst;
    case skCenter:
      return dtMiddle;
    case skMax:
      return dtLast;
  }
  return dtFirst;
}

bool Freestyle() {
  // With Shift the dimension gestures leave an end where the pointer is and do not tie it to an
  // element.
  return Down(platform::VK_SHIFT);
}

bool SameSnap(bool foundA, const TSnapDimensionRec& a, bool foundB, const TSnapDimensionRec& b) {
  // Entities are compared by identity. A change in any part, such as the other face of the same
  // element, counts as a new snap and brings a redraw.
  return foundA == foundB && a.sdEntity.get() == b.sdEntity.get() && a.sdPlane == b.sdPlane &&
         a.sdKind == b.sdKind && a.sdBox == b.sdBox;
}

void RemoveWhenDegenerated(CDimension* dimension) {
  if (dimension && dimension->degenerated()) dimension->anihilate();
}

}  // namespace

void CDimensionState::onEnter(CStateManager& manager) const {
  // Open for the whole life of the state, so its changes form one undo step. Derived states
  // therefore call the base first on entering and last on leaving.
  manager.container()->getUndoBuffer()->beginUpdate();
}

void CDimensionState::onLeave(CStateManager& manager) const {
  manager.container()->getUndoBuffer()->endUpdate();
}

bool CDimensionState::QueryDimensionSnap(CStateManager& manager, IInterface* ignoredLine,
                                         IInterface* ignoredDimension, IInterface* forcedEnd,
                                         const float3& emodifiers, TSnapDimensionRec& found,
                                         float2& position) {
  found = {};
  IControlRenderer* renderer = manager.renderer();
  CDimensionView* dimensions = manager.cview();
  const TViewInfo* view = Editor(manager).getViewInfo();
  // On this way out found is empty and position keeps the caller's value; on the other one
  // position is set even when no snap is found.
  if (!renderer || !dimensions || !view) return false;
  // Called for its effect: it puts the cursor's plane under the pointer, and the location read
  // next depends on it.
  renderer->pickAt(manager.interpolator().current(), false, true);
  const TVector_4 p = renderer->getCursor()->get_location();
  // The location is in model units: 25000 becomes 2.5 in the view's units.
  position = dimensions->toPlane(p.x * 0.0001, p.y * 0.0001, p.z * 0.0001);
  return TSnapDimensionHook::findEnding(manager.container()->getNProject(), ignoredLine, ignoredDimension,
                                        forcedEnd, VectorToFloat3(p), FacePlaneModifiers(view->getFace()),
                                        emodifiers, view->calcSnapRadius(p), found);
}

void CDimensionModifyingState::onEnter(CStateManager& manager) const {
  CDimensionState::onEnter(manager);
  beginPreview(manager);
  if (CDimensionView* view = manager.cview()) view->move_begin();
}

void CDimensionModifyingState::onLeave(CStateManager& manager) const {
  // Undoes onEnter in reverse order. Whether the ends are tied is decided by Shift as it is at
  // this moment.
  if (CDimensionView* view = manager.cview()) view->move_end(Freestyle());
  endPreview(manager, false);
  CDimensionState::onLeave(manager);
}

void CDimensionModifyingState::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  track(manager);
}

void CDimensionModifyingState::onMouseUp(CStateManager& manager, TMouseButton button,
                                         TShiftState /*shift*/) const {
  if (button == mbLeft) {
    // A last step at the place of release, before the state is left.
    track(manager);
  } else {
    abort(manager);
  }
}

void CDimensionModifyingState::onKeyDown(CStateManager& manager, std::int32_t& key,
                                         TShiftState /*shift*/) const {
  // Shift decides between tied and free, so its press and its release are shown at once without a
  // mouse move.
  if (key == platform::VK_SHIFT) track(manager);
  if (key == platform::VK_ESCAPE) abort(manager);
}

void CDimensionModifyingState::onKeyUp(CStateManager& manager, std::int32_t& key,
                                       TShiftState /*shift*/) const {
  if (key == platform::VK_SHIFT) track(manager);
}

void CDimensionResizeState::onEnter(CStateManager& manager) const {
  CDimensionModifyingState::onEnter(manager);
  Editor(manager).setClearSnaps(false);
  InstallSnaps(manager, IPtr<ISnapHook>(make<CDimensionSnaps>()).get());
}

void CDimensionResizeState::onLeave(CStateManager& manager) const {
  // Has to come before the base class ends the move on the view.
  if (CDimensionView* view = manager.cview()) view->check_degeneration();
  Editor(manager).setClearSnaps(true);
  InstallSnaps(manager, nullptr);
  CDimensionModifyingState::onLeave(manager);
}

void CDimensionResizeState::track(CStateManager& manager) const {
  CDimensionView* view = manager.cview();
  CDimensionLine* line = nullptr;
  CDimensionEnd* end = HoveredEnd(manager, &line);
  if (!view || !end || !line) return;
  const bool start = StateVariables(manager).hoverCorrelation == correlationStart;
  // The normal of the end's present plane goes into the query as its end modifiers, so the search
  // follows the direction the dimension measures.
  const float4 plane = view->calc_plane(line->getHorizontal(), end->getValue());
  TSnapDimensionRec found;
  float2 position;
  CDimension* dimension = HoveredDimension(manager);
  // The dimension being resized is named as ignored, so that it is not offered its own end.
  if (QueryDimensionSnap(manager, nullptr, static_cast<INDimension*>(dimension),
                         static_cast<INDimensionEnd*>(end), {plane.x, plane.y, plane.z}, found, position)) {
    // A hit ties the end to the element by its first, middle or last plane; without a hit the end
    // goes to the bare position.
    const TNDimensionTie tie = TieOfKind(found.sdKind);
    if (start) {
      view->move_start(found.sdEntity.get(), tie);
    } else {
      view->move_stop(found.sdEntity.get(), tie);
    }
  } else if (start) {
    view->move_start(position);
  } else {
    view->move_stop(position);
  }
}

TCursor CDimensionResizeState::defaultCursor(CStateManager& manager) const {
  CDimensionLine* line = nullptr;
  if (!HoveredEnd(manager, &line) || !line) return Editor(manager).cursor();
  // The ends of a horizontal line travel sideways, those of a vertical one up and down.
  return line->getHorizontal() ? crSizeWE : crSizeNS;
}

void CDimensionMoveState::track(CStateManager& manager) const {
  CDimensionView* view = manager.cview();
  TSnapDimensionRec found;
  float2 position;
  if (!view) return;
  // Called for the position alone: the level of a line is not tied to a face, so both the answer
  // and found are dropped.
  QueryDimensionSnap(manager, nullptr, nullptr, nullptr, {1, 1, 1}, found, position);
  view->move_level(position, Freestyle());
}

TCursor CDimensionMoveState::defaultCursor(CStateManager& manager) const {
  CDimensionLine* line = nullptr;
  const bool single = HoveredDimension(manager, &line) != nullptr;
  if (!line) return Editor(manager).cursor();
  const bool horizontal = line->getHorizontal();
  if (single && StateVariables(manager).hoverCorrelation == correlationDimension) {
    // A level moves across its line, so these cursors stand at right angles to those for resizing.
    // A single dimension gets the size cursor, the whole line the split one.
    return horizontal ? crSizeNS : crSizeWE;
  }
  return horizontal ? crVSplit : crHSplit;
}

void CDimensionInsertState::onEnter(CStateManager& manager) const {
  CDimensionState::onEnter(manager);
  beginPreview(manager);
  Editor(manager).setClearSnaps(false);
  InstallSnaps(manager, IPtr<ISnapHook>(make<CDimensionSnaps>()).get());
}

void CDimensionInsertState::onLeave(CStateManager& manager) const {
  Editor(manager).setClearSnaps(true);
  InstallSnaps(manager, nullptr);
  endPreview(manager, false);
  CDimensionState::onLeave(manager);
}

TCursor CDimensionInsertState::defaultCursor(CStateManager& manager) const {
  const TStateVariables& variables = StateVariables(manager);
  // In the second state there is a current dimension, so the direction stays visible even where
  // nothing is found.
  if (!variables.dimensionFound && !variables.currentDimension) return crDefault;
  return variables.dimensionHorizontal ? crSizeWE : crSizeNS;
}

void CDimensionInsert1State::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  TStateVariables& variables = StateVariables(manager);
  TSnapDimensionRec found;
  float2 position;
  const bool hit = QueryDimensionSnap(manager, nullptr, nullptr, nullptr, {1, 1, 1}, found, position);
  // Stored before the early return: the press places the end at this point, and it moves along a
  // face while the snap stays the same.
  variables.dimensionPosition = position;
  if (SameSnap(hit, found, variables.dimensionFound, variables.dimensionSnap)) return;
  variables.dimensionFound = hit;
  variables.dimensionSnap = found;
  variables.dimensionNormal = {found.sdPlane.x, found.sdPlane.y, found.sdPlane.z};
  if (CDimensionView* view = manager.cview(); view && hit) {
    // The face's normal is taken into the view's plane. If it has no vertical part there, the
    // distance to a parallel face runs sideways and the dimension is horizontal. On a miss the
    // last direction is kept.
    variables.dimensionHorizontal =
        view->toPlane(variables.dimensionNormal.x, variables.dimensionNormal.y, variables.dimensionNormal.z)
            .y == 0;
  }
  Editor(manager).update(true, true);
}

void CDimensionInsert1State::onMouseDown(CStateManager& manager, TMouseButton button,
                                         TShiftState /*shift*/) const {
  TStateVariables& variables = StateVariables(manager);
  CDimensionView* view = manager.cview();
  // A press where no face was found ends the tool, as does any other button.
  if (button != mbLeft || !variables.dimensionFound || !view) return manager.cancel();
  // With Shift the end is not tied, but the direction still comes from the face that was found.
  INEntity* entity = Freestyle() ? nullptr : variables.dimensionSnap.sdEntity.get();
  variables.currentDimension =
      view->add(variables.dimensionPosition, nullptr, entity, TieOfKind(variables.dimensionSnap.sdKind),
                variables.dimensionHorizontal);
  // Kept so that the following clicks add to the same line.
  variables.currentLine = variables.currentDimension ? variables.currentDimension->getLine() : nullptr;
  manager.capture_start();
  // The undo update spans the change of state: the first end and the chain are one step.
  IUndoBuffer* buffer = manager.container()->getUndoBuffer();
  buffer->beginUpdate();
  try {
    // Leaving the first state closes its own undo update and entering the second opens another;
    // the outer one bridges the gap between them.
    manager.setState(&DimensionInsert2State);
  } catch (...) {
    buffer->endUpdate();
    throw;
  }
  buffer->endUpdate();
}

void CDimensionInsert2State::onLeave(CStateManager& manager) const {
  TStateVariables& variables = StateVariables(manager);
  // The last click has already begun a dimension that nobody ended; without length it is removed.
  // The exchange clears the variable first, and the base class closes the undo update after that.
  RemoveWhenDegenerated(std::exchange(variables.currentDimension, nullptr));
  variables.currentLine = nullptr;
  CDimensionInsertState::onLeave(manager);
}

void CDimensionInsert2State::onMouseMove(CStateManager& manager, TShiftState /*shift*/) const {
  TStateVariables& variables = StateVariables(manager);
  CDimensionView* view = manager.cview();
  if (!view) return;
  TSnapDimensionRec found;
  float2 position;
  // The line under construction is ignored, so its own ends attract nothing. The normal of the
  // first face goes in as the end modifiers, so that the second end is sought in the same
  // direction.
  if (QueryDimensionSnap(manager, variables.currentLine.get(), nullptr, nullptr, variables.dimensionNormal,
                         found, position)) {
    view->track(position, found.sdEntity.get(), TieOfKind(found.sdKind), Freestyle());
  } else {
    view->track(position, Freestyle());
  }
  variables.dimensionPosition = position;
  // The next click takes its element and kind from these values, so they are stored on a miss too.
  variables.dimensionFound = found.sdEntity != nullptr;
  variables.dimensionSnap = found;
}

void CDimensionInsert2State::onMouseUp(CStateManager& manager, TMouseButton button,
                                       TShiftState /*shift*/) const {
  if (button != mbLeft) return;
  TStateVariables& variables = StateVariables(manager);
  CDimensionView* view = manager.cview();
  if (!view) return;
  INEntity* entity =
      variables.dimensionFound && !Freestyle() ? variables.dimensionSnap.sdEntity.get() : nullptr;
  // Each click ends one dimension and starts the next on the same line.
  CDimension* previous = variables.currentDimension;
  // Placing it at the last tracked position ends the running dimension there.
  variables.currentDimension =
      view->add(variables.dimensionPosition, variables.currentLine.get(), entity,
                TieOfKind(variables.dimensionSnap.sdKind), variables.dimensionHorizontal);
  // Two clicks at the same place leave a dimension without length, and just that one is removed.
  if (previous == variables.currentDimension || !previous || !previous->degenerated()) return;
  previous->anihilate();
  // The removal moved the new dimension's place on its line: it is selected again there.
  auto* line = dynamic_cast<CDimensionLine*>(variables.currentLine.get());
  const std::int32_t lineIndex = line ? view->indexOfLine(line) : -1;
  // The index is -1 when there is no line, which ends the loop before the line is used.
  for (std::int32_t i = 0; lineIndex >= 0 && i < line->getCount(); ++i) {
    if (line->object(i) == variables.currentDimension) view->ru_select({lineIndex, i});
  }
}

bool CDimensionInsert2State::cancelsOnMouseUp(CStateManager& /*manager*/, TMouseButton button,
                                              TShiftState /*shift*/) const {
  // The left button goes on with the chain; the release of another one finishes it.
  return button != mbLeft;
}

}  // namespace quorix
