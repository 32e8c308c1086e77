// The gestures of the scene editor's view as states of its state machine: selecting by click or
// frame, dragging the view, dragging the selection with its handles and snaps, cloning by a right
// click during a move, nudging with the arrow keys, inserting from the entity factory, picking up
// a material and zooming to a frame. A state is a constant descriptor; what survives between
// events lives in the manager and its TStateVariables record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "editor/partsed.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures_hooks.h"

namespace quorix {

struct IConfiguration;

// The picked material of a part that has none.
inline constexpr std::string_view NoMaterialTag = "{67FF3485-5E35-4A42-AF6D-4BE7A37A2CDF}";

// [edit] "persistentDragDrop": a library drag keeps its preview over empty space.
extern bool PersistentDragDrop;
// [edit] "3DCursor": the 3-D cursor shows while a handle or the selection is dragged.
extern bool Show3DCursor;
// [edit] "cloneAtPlace": a right click during a move arms a copy left where the next drag starts.
extern bool CloneAtPlace;
// Binds the settings above and the grid steps [edit] "snap.x", "snap.y", "snap.z".
void RegisterEditorStateSettings(IConfiguration* configuration);

// Where the eyedropper's release shows the picked material file; empty until the library window
// fills it.
void SetPickedMaterialHandler(std::function<void(const std::string& fileName)> handler);

// The modes' first states for the editor.
void InstallEditorStates();

// What the states share between events.
struct TStateVariables {
  std::int32_t heldArrowKey = 0;  // the arrow key whose repeats are previewed; 0 none
  bool rotateToggled = false;     // a release on the selection switched to the turn handles
  bool copyArmed = false;         // a right click during a move armed a copy at the place
  bool moveStarted = false;       // the move state has moved the selection
  std::string pickedMaterial;     // under the eyedropper; NoMaterialTag for a part without one
  bool pickArmed = false;         // the eyedropper was pressed on a material
  // The dimension tools.
  TCorrelation hoverCorrelation = correlationNone;  // what of the dimension view is under the pointer
  TDimensionSelection hoverSelection;               // and which line and dimension
  bool dimensionFound = false;                      // the last snap query found an end
  TSnapDimensionRec dimensionSnap;                  // that end
  bool dimensionHorizontal = false;                 // the dimension being drawn is horizontal
  float3 dimensionNormal;                           // the normal of its first end's plane
  float2 dimensionPosition;                         // the pointer in the view's plane, metres
  CDimension* currentDimension = nullptr;           // being drawn
  IPtr<INDimensionLine> currentLine;                // its line
};
TStateVariables& StateVariables(CStateManager& manager);

// The base of the editor's states: the generic operations passed on typed as the editor's
// manager, the cursor shown after the events that may change it, the press's start point.
class CBaseState : public CStateManager::CState {
 public:
  using TGeneric = smachine::CStateManager<TPartsEditor>;

  bool accept(TGeneric& manager, CStateManager::CStateClass& next) const final;
  void enter(TGeneric& manager) const final;
  void leave(TGeneric& manager) const final;
  void timerElapsed(TGeneric& manager) const final;
  void mouseDown(TGeneric& manager, TMouseButton button, TShiftState shift) const final;
  void mouseMove(TGeneric& manager, TShiftState shift) const final;
  void mouseUp(TGeneric& manager, TMouseButton button, TShiftState shift) const override;
  void keyDown(TGeneric& manager, std::int32_t& key, TShiftState shift) const final;
  void keyUp(TGeneric& manager, std::int32_t& key, TShiftState shift) const final;
  void cancelMode(TGeneric& manager) const final;
  TCursor getDefaultCursor(TGeneric& manager) const final;

  virtual bool canEnter(CStateManager& /*manager*/, CStateManager::CStateClass& /*next*/) const {
    return true;
  }
  virtual void onEnter(CStateManager& /*manager*/) const {}
  virtual void onLeave(CStateManager& /*manager*/) const {}
  virtual void onTimer(CStateManager& /*manager*/) const {}
  virtual void onMouseDown(CStateManager& /*manager*/, TMouseButton /*button*/, TShiftState /*shift*/) const {
  }
  virtual void onMouseMove(CStateManager& /*manager*/, TShiftState /*shift*/) const {}
  virtual void onMouseUp(CStateManager& /*manager*/, TMouseButton /*button*/, TShiftState /*shift*/) const {}
  virtual void onKeyDown(CStateManager& /*manager*/, std::int32_t& /*key*/, TShiftState /*shift*/) const {}
  virtual void onKeyUp(CStateManager& /*manager*/, std::int32_t& /*key*/, TShiftState /*shift*/) const {}
  virtual void onCancelMode(CStateManager& /*manager*/) const {}
  // A number of the editor's cursor table: n > 0 is the cursor base plus n, negatives the screen's.
  virtual TCursor defaultCursor(CStateManager& /*manager*/) const { return crDefault; }

  // Fast frames while a gesture runs. begin answers whether a refresh ran before; end refreshes
  // fully when one ran meanwhile (unless the auto-centre did) and drops the snap display.
  static bool beginPreview(CStateManager& manager);
  static bool endPreview(CStateManager& manager, bool autoCenter);
  // As above for an arrow key's repeats: only the first arrow held ends the preview.
  static void beginKeyPreview(CStateManager& manager, std::int32_t key);
  static bool endKeyPreview(CStateManager& manager, std::int32_t key);
  // Holds the mouse and waits for a drag to start the target.
  static void waitFor(CStateManager& manager, CStateManager::CStateClass target);

 protected:
  constexpr CBaseState() = default;
};

// Goes back to the select state after a release.
class CAutoCancelState : public CBaseState {
 public:
  void mouseUp(TGeneric& manager, TMouseButton button, TShiftState shift) const final;
  virtual bool cancelsOnMouseUp(CStateManager& /*manager*/, TMouseButton /*button*/,
                                TShiftState /*shift*/) const {
    return true;
  }

 protected:
  constexpr CAutoCancelState() = default;
};

class CSelectState final : public CAutoCancelState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  void onKeyDown(CStateManager& manager, std::int32_t& key, TShiftState shift) const override;
  void onKeyUp(CStateManager& manager, std::int32_t& key, TShiftState shift) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CWaitState final : public CBaseState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void onTimer(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CFrameState final : public CAutoCancelState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  void onCancelMode(CStateManager& manager) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CChangeViewState : public CAutoCancelState {
 public:
  void onLeave(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onCancelMode(CStateManager& manager) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
  // Turns (or pans) the view; otherwise the drag zooms.
  virtual bool rotates(CStateManager& manager) const = 0;

 protected:
  constexpr CChangeViewState() = default;
};

class CRotateSceneState final : public CChangeViewState {
 public:
  bool rotates(CStateManager& manager) const override;
};

class CTranslateSceneState final : public CChangeViewState {
 public:
  bool rotates(CStateManager& manager) const override;
};

// Drags of the selection: each pointer move and modifier key runs one step.
class CEditState : public CAutoCancelState {
 public:
  void onLeave(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onKeyDown(CStateManager& manager, std::int32_t& key, TShiftState shift) const override;
  void onKeyUp(CStateManager& manager, std::int32_t& key, TShiftState shift) const override;
  void onCancelMode(CStateManager& manager) const override;
  virtual float3 step(CStateManager& manager, bool checkCollisions, bool checkRoom,
                      bool checkSnaps) const = 0;

 protected:
  constexpr CEditState() = default;

 private:
  void dragStep(CStateManager& manager) const;
};

class CSizeState final : public CEditState {
 public:
  void onEnter(CStateManager& manager) const override;
  float3 step(CStateManager& manager, bool checkCollisions, bool checkRoom, bool checkSnaps) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CRotateState final : public CEditState {
 public:
  float3 step(CStateManager& manager, bool checkCollisions, bool checkRoom, bool checkSnaps) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CMoveState final : public CEditState {
 public:
  bool canEnter(CStateManager& manager, CStateManager::CStateClass& next) const override;
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  bool cancelsOnMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  float3 step(CStateManager& manager, bool checkCollisions, bool checkRoom, bool checkSnaps) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CInsertState final : public CAutoCancelState {
 public:
  void onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CEyedropperState final : public CAutoCancelState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void onTimer(CStateManager& manager) const override;
  void onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CWaitZoomState final : public CAutoCancelState {
 public:
  void onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CZoomState final : public CAutoCancelState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

// The dimension tools; the container's undo buffer is held in an update while one runs, so that a
// whole gesture is one step.
class CDimensionState : public CAutoCancelState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  // The end under the pointer snapped to a face: the pointer's place in the view's plane, and
  // whether an end was found.
  static bool QueryDimensionSnap(CStateManager& manager, IInterface* ignoredLine,
                                 IInterface* ignoredDimension, IInterface* forcedEnd,
                                 const float3& emodifiers, TSnapDimensionRec& found, float2& position);

 protected:
  constexpr CDimensionState() = default;
};

class CDimensionModifyingState : public CDimensionState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  void onKeyDown(CStateManager& manager, std::int32_t& key, TShiftState shift) const override;
  void onKeyUp(CStateManager& manager, std::int32_t& key, TShiftState shift) const override;
  virtual void track(CStateManager& manager) const = 0;
  virtual void abort(CStateManager& /*manager*/) const {}

 protected:
  constexpr CDimensionModifyingState() = default;
};

class CDimensionResizeState final : public CDimensionModifyingState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  void track(CStateManager& manager) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CDimensionMoveState final : public CDimensionModifyingState {
 public:
  void track(CStateManager& manager) const override;
  TCursor defaultCursor(CStateManager& manager) const override;
};

class CDimensionInsertState : public CDimensionState {
 public:
  void onEnter(CStateManager& manager) const override;
  void onLeave(CStateManager& manager) const override;
  TCursor defaultCursor(CStateManager& manager) const override;

 protected:
  constexpr CDimensionInsertState() = default;
};

class CDimensionInsert1State final : public CDimensionInsertState {
 public:
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseDown(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
};

class CDimensionInsert2State final : public CDimensionInsertState {
 public:
  void onLeave(CStateManager& manager) const override;
  void onMouseMove(CStateManager& manager, TShiftState shift) const override;
  void onMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
  bool cancelsOnMouseUp(CStateManager& manager, TMouseButton button, TShiftState shift) const override;
};

// The one descriptor of each state.
extern const CSelectState SelectState;
extern const CWaitState WaitState;
extern const CFrameState FrameState;
extern const CRotateSceneState RotateSceneState;
extern const CTranslateSceneState TranslateSceneState;
extern const CSizeState SizeState;
extern const CRotateState RotateState;
extern const CMoveState MoveState;
extern const CInsertState InsertState;
extern const CEyedropperState EyedropperState;
extern const CWaitZoomState WaitZoomState;
extern const CZoomState ZoomState;
extern const CDimensionResizeState DimensionResizeState;
extern const CDimensionMoveState DimensionMoveState;
extern const CDimensionInsert1State DimensionInsert1State;
extern const CDimensionInsert2State DimensionInsert2State;

}  // namespace quorix
