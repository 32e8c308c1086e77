/*
 * Turns one pointer step of a drag into a move, a resize or a turn of the selection. Each step
 * function builds a TCursorStep, which puts the renderer's cursor at the pointer and measures how
 * far it went. A move or a resize rounds that distance with OnGrid before the container gets it,
 * while a turn derives an angle from it. The step's result is then written to the cursor with
 * advance, which has to come last, because the next step is measured from there.
 */
#include "editor/partsed_transforms.h"

#include <algorithm>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/rtl_math.h"
#include "core/config/format_settings.h"
#include "core/view/cur3d.h"
#include "core/view/view3d.h"
#include "editor/hooks/automation_slot.h"
#include "editor/hooks/partsed_hooks.h"
#include "editor/partsed.h"
#include "scene/entities/figures.h"
#include "scene/entities/pimp_structure_entity.h"

namespace quorix {

// Indexed by axis in GridStep, which multiplies by ToModel: 0.1 becomes a step of 1000 model
// units.
float3 SnapGridSteps{0.1, 0.1, 0.1};

namespace {

constexpr double ToModel = 10000;

// The selection as its outermost groups for the time of an operation, put back on every path.
class TEnvelope {
 public:
  // The destructor restores the selection, so an exception thrown by the container cannot leave it
  // reduced to its groups.
  explicit TEnvelope(TContainer* container) : _envelope(CreateEnvelope(container->getSelection())) {}
  ~TEnvelope() { _envelope->restore(); }
  TEnvelope(const TEnvelope&) = delete;
  TEnvelope& operator=(const TEnvelope&) = delete;

 private:
  IPtr<ISelectionEnvelope> _envelope;
};

float3 BoxCentre(const TBox& box) {
  return VectorToFloat3(BoxCenter(box));
}

// Measured at the centre of the box; without a view the radius is 0.
double SnapRadius(const TPartsEditor& editor, const TBox& box) {
  const TViewInfo* view = editor.getViewInfo();
  return view ? view->calcSnapRadius(BoxCenter(box)) : 0;
}

// The cursor placed at the pointer and its distance from the step's reference, the component
// along its axis dropped. The cursor as it was comes back with restore() when the step fails.
class TCursorStep {
 public:
  // The location and the reference are copied before setCursorAt moves the cursor, or restore
  // would have nothing to go back to. _cursor must stay the first member, because the other two
  // are initialised through it.
  TCursorStep(IControlRenderer& renderer, std::int32_t x, std::int32_t y)
      : _cursor(*renderer.getCursor()),
        _location(_cursor.get_location()),
        _reference(_cursor.get_reference()) {
    _axis = _cursor.axis;
    renderer.setCursorAt(TPoint{x, y});
    const TVector_4 distance = _cursor.get_distance();
    for (int i = 0; i < 3; ++i) _result[i] = i == _axis ? 0 : distance[i];
  }

  TCursor3D& cursor() const { return _cursor; }
  TAxis axis() const { return _axis; }
  float3& result() { return _result; }

  // The step was made: the cursor advances by the movement made, and the next step is measured
  // from there.
  void advance(const float3& made) {
    // The reference is taken after the distance has been replaced by the movement made. If the
    // pointer went 1234 and the grid allowed 1000, the next step starts at 1000 and the remaining
    // 234 still count.
    _cursor.set_distance(Float3ToVector(made));
    _cursor.set_reference(_cursor.get_location());
  }
  void restore() {
    _cursor.set_reference(_reference);
    _cursor.set_location(_location);
  }

 private:
  TCursor3D& _cursor;
  TVector_4 _location;
  TVector_4 _reference;
  TAxis _axis = xAxis;
  float3 _result;
};

// The grid coordinate of a box side: floor for a move, nearest with halves to even for a resize.
double OnGrid(double side, double move, double origin, double step, bool nearest) {
  // An endless step would put every box on the origin.
  if (!std::isfinite(step)) throw EZeroDivide();
  const double steps = CheckedQuotient(side + move - origin, step);
  const double n = nearest ? std::nearbyint(steps) : std::floor(steps);
  const double result = n * step + origin - side;
  // Catches a NaN or an infinity that came in with the side, the move or the origin, so that none
  // reaches the container.
  if (!std::isfinite(result)) throw EZeroDivide();
  return result;
}

}  // namespace

double GridStep(const TPartsEditor& editor, TAxis axis, bool checkSnaps) {
  double step = SnapGridSteps[axis];
  // Written as a negated comparison so that a NaN setting takes the fallback too.
  if (!editor.getSnapToGrid() || checkSnaps || !(step > 0)) {
    // Without format settings the step is 0.0001 * 10000 = 1 model unit.
    step = InputFormatSettings ? double(InputFormatSettings->roundValue(false)) : 0.0001;
  }
  return step * ToModel;
}

float3 move_selected(TPartsEditor& editor, std::int32_t X, std::int32_t Y, bool checkCollisions,
                     bool checkRoom, bool checkSnaps) {
  IControlRenderer* renderer = editor.getRenderer();
  if (!renderer) return {};
  TCursorStep step(*renderer, X, Y);
  TContainer* container = editor.getContainer();
  try {
    const TBox box = container->getSelectionBox();
    const TBox working = container->getWorkingBox();
    for (TAxis axis : {xAxis, yAxis, zAxis}) {
      // The result on this axis is already 0 and has to stay so: OnGrid would pull a box that is
      // off the grid onto it even with a move of 0.
      if (axis == step.axis()) continue;
      step.result()[axis] = OnGrid(box.minima(axis), step.result()[axis], working.minima(axis),
                                   GridStep(editor, axis, checkSnaps), false);
    }
  } catch (const EZeroDivide&) {
    // The container has not been asked to move anything yet, so the cursor is all there is to put
    // back.
    step.restore();
    return {};
  }
  // Overwrites the result with the movement made, which advance and the caller then use.
  do_move_selects(editor, step.result(), checkCollisions, checkRoom, checkSnaps);
  step.advance(step.result());
  return step.result();
}

float3 scale_selected(TPartsEditor& editor, std::int32_t X, std::int32_t Y, bool checkCollisions,
                      bool checkRoom, bool checkSnaps, double /*aspect*/) {
  IControlRenderer* renderer = editor.getRenderer();
  if (!renderer) return {};
  TCursorStep step(*renderer, X, Y);
  TContainer* container = editor.getContainer();
  const float3 modifiers = step.cursor().get_modifiers();
  try {
    const TBox box = container->getCheckedSelectionBox();
    const TBox working = container->getWorkingBox();
    for (TAxis axis : {xAxis, yAxis, zAxis}) {
      if (axis == step.axis()) continue;
      // A negative modifier names the lower face, zero or a positive one the upper face.
      const double side = modifiers[axis] < 0 ? box.minima(axis) : box.maxima(axis);
      step.result()[axis] =
          OnGrid(side, step.result()[axis], working.minima(axis), GridStep(editor, axis, checkSnaps), true);
    }
  } catch (const EZeroDivide&) {
    step.restore();
    return {};
  }
  float3& result = step.result();
  {
    const TEnvelope envelope(container);
    // The hooks run before the resize, while the envelope holds the selection.
    CallSizeHooks(
        {}, [] { return CurrentSelectionObject(); }, result.x, result.y, result.z, modifiers.x, modifiers.y,
        modifiers.z);
    RunSelectionResizeStep(container->getNProject(), [&] {
      // Taken here rather than earlier, so that it follows the box as the hooks left it.
      const double radius = SnapRadius(editor, container->getSelectionBox());
      container->scaleSelectsBy(result, checkCollisions, checkRoom, checkSnaps, modifiers, radius);
    });
  }
  step.advance(result);
  return result;
}

float3 rotate_selected(TPartsEditor& editor, std::int32_t X, std::int32_t Y, bool /*checkSnaps*/) {
  IControlRenderer* renderer = editor.getRenderer();
  if (!renderer) return {};
  TCursorStep step(*renderer, X, Y);
  TCursor3D& cursor = step.cursor();
  const TVector_4 centre = Float3ToVector(cursor.get_center());
  TVector_4 a;
  TVector_4 b;
  // A pointer on the centre gives a zero direction: it turns by nothing rather than by a guess.
  const bool turns = TryNormalizeVector(DirectionFromTo(centre, cursor.get_reference()), a) &&
                     TryNormalizeVector(DirectionFromTo(centre, cursor.get_location()), b);
  if (turns) {
    // Rounding can push the product of two unit vectors just past 1, where acos would answer NaN.
    double angle = std::acos(std::clamp(DotProduct(a, b), -1.0, 1.0));
    // acos knows no direction, so the sign comes from the cross product: about z, from (1,0,0) to
    // (0,1,0) gives +1 and a quarter turn forward, the reverse gives -1 and a quarter turn back.
    if (CrossProduct(a, b)[step.axis()] < 0) angle = -angle;
    float3 angles;
    angles[step.axis()] = angle;
    TContainer* container = editor.getContainer();
    const TEnvelope envelope(container);
    container->rotateSelects(angles.x, angles.y, angles.z, cursor.get_center(), true);
  }
  // Done even when nothing turned, so that the next angle is measured from the pointer's latest
  // place. No grid applies here.
  step.advance(step.result());
  return step.result();
}

void do_move_selects(TPartsEditor& editor, float3& delta, bool checkCollisions, bool checkRoom,
                     bool checkSnaps) {
  TContainer* container = editor.getContainer();
  {
    const TEnvelope envelope(container);
    const TViewInfo* view = editor.getViewInfo();
    const float3 modifiers = view ? FacePlaneModifiers(view->getFace()) : AllAxesModifiers();
    const double radius = SnapRadius(editor, container->getSelectionBox());
    container->moveSelectsBy(delta, checkCollisions, checkRoom, checkSnaps, modifiers, radius);
  }
  // The box is read again after the move, so that the cursor's centre, about which rotate_selected
  // turns, follows the selection.
  if (IControlRenderer* renderer = editor.getRenderer()) {
    renderer->getCursor()->set_center(BoxCentre(container->getSelectionBox()));
  }
}

namespace {

// Opens no envelope itself; the caller must hold one, as do_rotate_selects does.
void RotateAboutSelection(TPartsEditor& editor, const float3& delta) {
  TContainer* container = editor.getContainer();
  const float3 centre = BoxCentre(container->getSelectionBox());
  container->rotateSelects(delta.x, delta.y, delta.z, centre, true);
}

}  // namespace

void do_rotate_selects(TPartsEditor& editor, const float3& delta) {
  const TEnvelope envelope(editor.getContainer());
  RotateAboutSelection(editor, delta);
}

void do_rotate_selects(TPartsEditor& editor, TAxis axis, bool left) {
  TContainer* container = editor.getContainer();
  const TEnvelope envelope(container);
  container->rotateSelects(axis, left);
}

void InstallSelectionMoves() {
  TSelectionMoves moves;
  // delta is passed on by reference, so the editor's command gets back the movement made.
  moves.move = [](TPartsEditor& editor, float3& delta, bool checkCollisions, bool checkRoom,
                  bool checkSnaps) {
    do_move_selects(editor, delta, checkCollisions, checkRoom, checkSnaps);
  };
  // The editor's command already holds the selection in an envelope.
  moves.rotate = RotateAboutSelection;
  SetSelectionMoves(std::move(moves));
}

}  // namespace quorix
