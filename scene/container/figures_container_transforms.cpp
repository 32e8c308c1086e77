// Moving, resizing, turning, mirroring, aligning and spacing the selection. Every command ends with
// the collision flags renewed and the project told of the change.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/base/rtl_math.h"
#include "scene/container/figures_container.h"
#include "scene/container/parts_zones.h"
#include "scene/container/pimp_structure_selection.h"
#include "scene/entities/collision_index.h"
#include "scene/entities/figures_hooks.h"
#include "scene/parts/parts.h"

namespace quorix {

namespace {

// Loops over this array treat x, y and z one after another, so limits, moves and resizes are
// worked out separately for each axis.
constexpr TAxis Axes[] = {xAxis, yAxis, zAxis};

// Copies the pointers in list order without owning the entities. Callers loop over this snapshot,
// so a change to the selection list while entities move cannot shift their indices.
std::vector<TEntity*> Items(IEntityList& list) {
  std::vector<TEntity*> items;
  items.reserve(static_cast<std::size_t>(list.getCount()));
  for (std::int32_t i = 0; i < list.getCount(); ++i) items.push_back(list.getItem(i));
  return items;
}

// Any non-empty text counts as set, whatever it says; only an empty value leaves the entity
// resizable.
bool HasNoHandles(TEntity* entity) {
  return !entity->getProperties()->getValue(".entity.nohandles").empty();
}

// The parts the entity is or holds, at any depth.
void CollectParts(TEntity* entity, IList<TPart*>& parts) {
  // The two tests are independent, so an entity that passes both casts is listed itself and also
  // searched for children. Anything else adds nothing.
  if (auto* part = dynamic_cast<TPart*>(entity)) parts.add(part);
  if (auto* group = dynamic_cast<TGroup*>(entity))
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) CollectParts(group->getChild(i), parts);
}

// Callers hand all three components to moveBy, so the two not set here must start at zero.
float3 AlongAxis(TAxis axis, double d) {
  float3 v;
  v[axis] = d;
  return v;
}

}  // namespace

// The coordinate that aligning and spacing compare. A box from 200 to 600 on the axis gives 200
// for alignMin, 400 for alignCenter and 600 for alignMax.
double AlignmentValue(const TBox& box, const T3DAlignment& alignment) {
  switch (alignment.direction) {
    case alignMin:
      return box.minima(alignment.axis);
    case alignCenter:
      return (box.minima(alignment.axis) + box.maxima(alignment.axis)) / 2;
    case alignMax:
      return box.maxima(alignment.axis);
  }
  // Reached only by a direction outside the three cases.
  return 0;
}

// ---- Moving and resizing -----------------------------------------------------------------------

void TContainer::moveSelectsTo(double dx, double dy, double dz) {
  // The point is where the centre of the selection's box goes: with the centre at 300 and dx at
  // 1000, the move is 700. No collision, room or snap check applies.
  const TVector_4 c = BoxCenter(getSelectionBox());
  float3 delta{dx - c.x, dy - c.y, dz - c.z};
  moveSelectsBy(delta, false, false, false, float3{1, 1, 1}, 0);
}

// Narrows delta in place. Each entity starts from the value the earlier ones left, so the most
// restricted one decides and the selection moves as a whole without changing its layout.
void TContainer::limitSelectionMove(const std::vector<TEntity*>& selected, float3& delta,
                                    bool checkCollisions, bool checkRoom) {
  for (TAxis axis : Axes) {
    // Without this, the room check could push a selection along an axis on which no move was asked
    // for.
    if (delta[axis] == 0) continue;
    if (checkCollisions)
      for (TEntity* entity : selected) CanMoveAlongAxis(entity, delta[axis], axis);
    if (checkRoom) {
      for (TEntity* entity : selected) {
        const TBox box = entity->getBox();
        // With the room ending at 5000 and an entity at 4800, a delta of 500 becomes 200. An
        // entity already past the wall, at 5100, turns it into -100. The minimum side is applied
        // second, so it wins for an entity longer than the room.
        delta[axis] = std::min(delta[axis], _workingBox.maxima(axis) - box.maxima(axis));
        delta[axis] = std::max(delta[axis], _workingBox.minima(axis) - box.minima(axis));
      }
    }
  }
}

// delta is both request and answer: on return it holds the move made after limits and snapping.
// The hooks fire and the flags are renewed even if it comes out as zero.
void TContainer::moveSelectsBy(float3& delta, bool checkCollisions, bool checkRoom, bool checkSnaps,
                               const float3& modifiers, double radius) {
  FireSelectionHooks<INHook_before_selection_move>(_nselectionFace);
  const std::vector<TEntity*> selected = Items(*_selection);
  {
    // Nothing moves while the limits are taken.
    const TCollisionScope scope(*this);
    limitSelectionMove(selected, delta, checkCollisions, checkRoom);
  }
  // Snapping starts from the limited delta, so the limits have to be taken first.
  if (checkSnaps) delta = SnapDelta(getNProject(), delta, modifiers, radius);
  bool moved = false;
  for (TAxis axis : Axes) {
    if (delta[axis] == 0) continue;
    const float3 step = AlongAxis(axis, delta[axis]);
    // The whole selection finishes its step on one axis before the next axis begins.
    for (TEntity* entity : selected) entity->moveBy(step.x, step.y, step.z);
    moved = true;
  }
  FireSelectionHooks<INHook_after_selection_move>(_nselectionFace);
  updateCollisionFlags();
  changedAfterChildren(moved, moved);
}

// modifiers names the moving side per axis, and delta times modifier is positive for growth. delta
// returns the change applied on each axis that was resized.
void TContainer::scaleSelectsBy(float3& delta, bool checkCollisions, bool checkRoom, bool checkSnaps,
                                const float3& modifiers, double radius) {
  TPartZoneList zones(checkCollisions);
  std::vector<TEntity*> resized;
  for (TEntity* entity : Items(*_selection)) {
    // Such an entity keeps its size, and its parts stay out of the zones, but it still takes part
    // in the room check below.
    if (HasNoHandles(entity)) continue;
    resized.push_back(entity);
    CollectParts(entity, *zones.getParts());
  }
  const TBox box = getCheckedSelectionBox();
  if (checkRoom) {
    for (TAxis axis : Axes) {
      // Only growth is held inside the room; shrinking passes unchecked. With modifier -1 and
      // delta -300 the minimum side grows outwards, and an entity starting 200 from the wall cuts
      // delta to -200.
      if (delta[axis] * modifiers[axis] <= 0) continue;
      for (TEntity* entity : Items(*_selection)) {
        const TBox b = entity->getBox();
        delta[axis] = delta[axis] >= 0 ? std::min(delta[axis], _workingBox.maxima(axis) - b.maxima(axis))
                                       : std::max(delta[axis], _workingBox.minima(axis) - b.minima(axis));
      }
    }
  }
  if (checkSnaps) delta = SnapDelta(getNProject(), delta, modifiers, radius);
  bool changedSome = false;
  // The parts' move tests ask only the entities near them; the index follows the resizing.
  const TCollisionScope scope(*this);
  for (TAxis axis : Axes) {
    if (delta[axis] * modifiers[axis] == 0) continue;
    // The zones must be gathered for this axis just before check_scale, which subtracts their
    // fixed length from the extent, and cleared afterwards so they don't count towards the next
    // axis. The parts list survives the clearing.
    for (TEntity* entity : resized) entity->getZones(axis, zones);
    zones.check_scale(box.minima(axis), box.maxima(axis), delta[axis], modifiers[axis], axis);
    zones.clear();
    changedSome = true;
  }
  updateCollisionFlags();
  changedAfterChildren(changedSome, changedSome);
}

// Works on one group whether or not it is selected. The modifier is 1 throughout, so the minimum
// sides stay put, and obstacles and room are not consulted. The applied change stays in a local
// copy and is not reported back.
void TContainer::scaleGroupBy(TGroup* group, double dx, double dy, double dz) {
  TPartZoneList zones(false);
  CollectParts(group, *zones.getParts());
  const TBox box = group->getBox();
  float3 change{dx, dy, dz};
  bool changedSome = false;
  for (TAxis axis : Axes) {
    if (change[axis] == 0) continue;
    group->getZones(axis, zones);
    zones.check_scale(box.minima(axis), box.maxima(axis), change[axis], 1, axis);
    zones.clear();
    changedSome = true;
  }
  updateCollisionFlags();
  changed(changedSome, changedSome);
}

// ---- Turning and mirroring ---------------------------------------------------------------------

void TContainer::rotateSelectsAbout(const float3& center, bool fwd, double dx, double dy, double dz) {
  // Fires the rotation hooks only; both callers renew the flags and report the change afterwards.
  FireSelectionHooks<INHook_before_selection_rotate>(_nselectionFace);
  const std::vector<TEntity*> selected = Items(*_selection);
  for (TEntity* entity : selected) entity->rotate(center.x, center.y, center.z, dx, dy, dz, fwd);
  // The box around the turned entities need not be centred on the pivot. This second move brings
  // its centre there, so a caller's centre is also where the selection ends up.
  const TVector_4 c2 = BoxCenter(getSelectionBox());
  for (TEntity* entity : selected) entity->moveBy(center.x - c2.x, center.y - c2.y, center.z - c2.z);
  FireSelectionHooks<INHook_after_selection_rotate>(_nselectionFace);
}

void TContainer::rotateSelects(TAxis axis, bool left) {
  if (_selection->getCount() == 0) return;
  const TVector_4 c = BoxCenter(getSelectionBox());
  // A quarter turn in radians, positive for left.
  const float3 angles = AlongAxis(axis, left ? std::numbers::pi / 2 : -std::numbers::pi / 2);
  rotateSelectsAbout(float3{c.x, c.y, c.z}, true, angles.x, angles.y, angles.z);
  // Locks are turned for quarter turns only; the overload with free angles leaves them as they
  // are.
  for (TEntity* entity : Items(*_selection)) entity->rotateLocks(axis);
  updateCollisionFlags();
  changed(true, true);
}

void TContainer::rotateSelects(double dx, double dy, double dz, const float3& center, bool fwd) {
  if (_selection->getCount() == 0) return;
  rotateSelectsAbout(center, fwd, dx, dy, dz);
  updateCollisionFlags();
  changed(true, true);
}

void TContainer::mirrorSelects() {
  if (_selection->getCount() == 0) return;
  FireSelectionHooks<INHook_before_selection_mirror>(_nselectionFace);
  // Taken once, before the first entity is mirrored, so that all of them mirror within the same
  // box and keep their places relative to each other.
  const TBox box = getSelectionBox();
  for (TEntity* entity : Items(*_selection)) entity->mirror(box);
  FireSelectionHooks<INHook_after_selection_mirror>(_nselectionFace);
  updateCollisionFlags();
  changed(true, true);
}

// ---- Aligning and spacing ----------------------------------------------------------------------

void TContainer::moveEachSelected(const std::vector<TEntity*>& order,
                                  const std::function<float3(TEntity*)>& offset) {
  // Only the entity on the move counts as selected, so that the others stand in its way.
  for (TEntity* entity : order) entity->setSelected(false);
  try {
    for (TEntity* entity : order) {
      entity->setSelected(true);
      try {
        // offset runs once per entity, in order and right before that entity moves. It therefore
        // sees where earlier ones have settled, and the spacing commands rely on this to advance
        // their position.
        const float3 d = offset(entity);
        entity->moveBy(d.x, d.y, d.z);
      } catch (...) {
        entity->setSelected(false);
        throw;
      }
      entity->setSelected(false);
    }
  } catch (...) {
    // A failure must not leave the selection unmarked. Entities moved before it keep their new
    // places.
    for (TEntity* entity : order) entity->setSelected(true);
    throw;
  }
  // All marks are back before the collision flags are renewed.
  for (TEntity* entity : order) entity->setSelected(true);
  updateCollisionFlags();
  changed(true, true);
}

void TContainer::alignRoom(const T3DAlignment& alignment) {
  alignSelectsToBox(_workingBox, alignment, true);
}

// The entity selected last is the reference, so its own offset is zero and the others come to it.
void TContainer::alignSelection(const T3DAlignment& alignment) {
  if (_selection->getCount() == 0) return;
  alignSelectsToBox(_selection->getItem(_selection->getCount() - 1)->getBox(), alignment, false);
}

void TContainer::alignSelectsToBox(const TBox& box, const T3DAlignment& alignment, bool inRoom) {
  if (_selection->getCount() == 0) return;
  std::vector<TEntity*> order = Items(*_selection);
  const double target = AlignmentValue(box, alignment);
  const TAxis axis = alignment.axis;
  if (inRoom) {
    // The entity nearest the wall goes first and no longer blocks those behind it. With a wall at
    // 5000 and maxima at 4500 and 3000, the distances are 500 and 2000, so the first reaches the
    // wall before the second sets off. Ties keep the selection order.
    std::stable_sort(order.begin(), order.end(), [&](TEntity* a, TEntity* b) {
      return std::abs(AlignmentValue(a->getBox(), alignment) - target) <
             std::abs(AlignmentValue(b->getBox(), alignment) - target);
    });
  }
  moveEachSelected(order, [&](TEntity* entity) {
    const TBox b = entity->getBox();
    float3 d = AlongAxis(axis, target - AlignmentValue(b, alignment));
    if (inRoom) {
      entity->canMoveBy(d.x, d.y, d.z);
      // Keeps the entity in the room after the collision test. The maximum side is applied last,
      // so an entity longer than the room ends flush with that side.
      d[axis] = std::max(d[axis], _workingBox.minima(axis) - b.minima(axis));
      d[axis] = std::min(d[axis], _workingBox.maxima(axis) - b.maxima(axis));
    }
    return d;
  });
}

// Spaces the alignment points evenly between the first and last selected entities, which stay in
// place. Four entities with ends at 100 and 700 get a step of 200 and land on 100, 300, 500 and
// 700.
void TContainer::distanceSelection(const T3DAlignment& alignment) {
  const std::int32_t count = _selection->getCount();
  if (count <= 2) return;
  std::vector<TEntity*> order = Items(*_selection);
  const double a = AlignmentValue(order.front()->getBox(), alignment);
  const double b = AlignmentValue(order.back()->getBox(), alignment);
  const double lo = std::min(a, b);
  const double step = (std::max(a, b) - lo) / (count - 1);
  // Positions are handed out upwards from lo, so the order must begin with the end entity that
  // lies there.
  if (!SameValue(a, lo)) std::reverse(order.begin(), order.end());
  double pos = lo;
  moveEachSelected(order, [&](TEntity* entity) {
    const float3 d = AlongAxis(alignment.axis, pos - AlignmentValue(entity->getBox(), alignment));
    pos += step;
    return d;
  });
}

// Evens out the gaps rather than the alignment points. Extents of 100, 200 and 100 within 0 to
// 1000 leave gaps of 300, so the minima become 0, 400 and 900. When the extents exceed the span,
// the gap is negative and neighbours overlap equally.
void TContainer::distributeSelection(TAxis axis) {
  const std::int32_t count = _selection->getCount();
  if (count <= 2) return;
  std::vector<TEntity*> order = Items(*_selection);
  double total = 0;
  for (TEntity* entity : order) total += BoxExtent(entity->getBox(), axis);
  const TBox first = order.front()->getBox();
  const TBox last = order.back()->getBox();
  const double lo = std::min(first.minima(axis), last.minima(axis));
  const double hi = std::max(first.maxima(axis), last.maxima(axis));
  const double gap = (hi - lo - total) / (count - 1);
  if (!SameValue(first.minima(axis), lo)) std::reverse(order.begin(), order.end());
  double pos = lo;
  moveEachSelected(order, [&](TEntity* entity) {
    const TBox b = entity->getBox();
    const float3 d = AlongAxis(axis, pos - b.minima(axis));
    // The next entity starts after this one's own extent plus the gap, so pos depends on the calls
    // coming in order.
    pos += BoxExtent(b, axis) + gap;
    return d;
  });
}

}  // namespace quorix
