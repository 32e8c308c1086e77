/*
 * Finds planes of nearby entities' boxes that a moved or resized selection, or the end of a
 * dimension, can snap to. A search starts with reset, which reads the keys and begins a fresh
 * list; tryAdd then admits candidates within the radius and insert keeps them sorted. From that
 * list CElementSnaps picks one per direction and corrects the movement, while CDimensionSnaps
 * picks a single winner. Chosen records are marked valid and their entities flagged, and
 * CSnapPlaneIterator yields just the valid ones. The list is shared with the iterators, so a
 * search replaces it rather than clearing it.
 */
#include "editor/partsed_snaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/qt/desktop.h"
#include "scene/entities/figures.h"

namespace quorix {

namespace {

// Candidates whose movements differ by less than this are equally long.
constexpr double EqualLength = 1e-6;

double Length(const float3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double Dot(const float3& a, const float3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

float3 Normal(const float4& plane) {
  return {plane.x, plane.y, plane.z};
}

float3 Scaled(const float3& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

// The plane divided by its normal's length; false for a zero normal.
bool Normalized(const float4& plane, float4& result) {
  const double length = Length(Normal(plane));
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(length > 0) || !std::isfinite(length)) return false;
  result = {plane.x / length, plane.y / length, plane.z / length, plane.w / length};
  return true;
}

// Compares after normalizing, so (2, 0, 0, 10) and (1, 0, 0, 5) are the same plane. Opposite
// normals are not: (-1, 0, 0, -5) differs from the latter. The tolerance grows with the values, to
// 2e-8 at a coordinate of 20000.
bool SamePlane(const float4& a, const float4& b) {
  float4 na;
  float4 nb;
  if (!Normalized(a, na) || !Normalized(b, nb)) return false;
  for (int i = 0; i < 4; ++i) {
    if (std::abs(na[i] - nb[i]) > 1e-12 * std::max({1.0, std::abs(na[i]), std::abs(nb[i])})) return false;
  }
  return true;
}

// The dot product of parallel vectors is plus or minus the product of their lengths; the inner abs
// lets opposite directions count as parallel. A zero vector is parallel to nothing.
bool Parallel(const float3& a, const float3& b) {
  const double la = Length(a);
  const double lb = Length(b);
  return la > 0 && lb > 0 && std::abs(std::abs(Dot(a, b)) - la * lb) <= 1e-12 * la * lb;
}

// The plane with the axis's normal through the coordinate.
float4 AxisPlane(int axis, double w) {
  float4 plane;
  plane[axis] = 1;
  // w is the coordinate itself, not its negative: a point lies on the plane when its dot product
  // with the normal equals w.
  plane.w = w;
  return plane;
}

TAABB ToAABB(const TBox& box) {
  return {box.xMin, box.yMin, box.zMin, box.xMax, box.yMax, box.zMax};
}

// Group boxes leave out their selected members while a snap search looks at them: a group is no
// target for the members it carries along.
class TSelectedOutOfGroupBoxes {
 public:
  // Remembers the earlier value instead of assuming false, because these scopes nest, as when
  // collectFaces is called inside another search.
  TSelectedOutOfGroupBoxes() : _old(std::exchange(ExcludeSelectedFromGroupBoxes, true)) {}
  ~TSelectedOutOfGroupBoxes() { ExcludeSelectedFromGroupBoxes = _old; }
  TSelectedOutOfGroupBoxes(const TSelectedOutOfGroupBoxes&) = delete;
  TSelectedOutOfGroupBoxes& operator=(const TSelectedOutOfGroupBoxes&) = delete;

 private:
  bool _old;
};

template <class Visit>
void ForChildren(INEntity* entity, Visit&& visit) {
  const IPtr<IIterator<INEntity>> children = entity->getEnumerator();
  if (!children) return;
  while (children->moveNext()) {
    const IPtr<INEntity> child = children->getCurrent();
    if (child) visit(child.get());
  }
}

void ClearSnapFlags(INEntity* entity) {
  entity->setSnapFlag(false);
  ForChildren(entity, ClearSnapFlags);
}

bool HasChildren(INEntity* entity) {
  bool any = false;
  ForChildren(entity, [&](INEntity*) { any = true; });
  return any;
}

bool Visible(INEntity* entity) {
  return entity->getFlags().contains(entityVisible);
}

}  // namespace

// ---- CSnaps --------------------------------------------------------------------------------------

IPtr<IIterator<TSnapPlaneView>> CSnaps::getSnapPlanes() {
  return IPtr<IIterator<TSnapPlaneView>>(make<CSnapPlaneIterator>(_snaps));
}

void CSnaps::collectSnaps(INProject* project) {
  _snaps = std::make_shared<TSnapRecs>();
  // The walk over the whole tree is made only if flag() has run since the last one. With a null
  // project the test stops early and _flagged stays set, so a later call still clears the marks.
  if (project && std::exchange(_flagged, false)) ClearSnapFlags(project);
}

void CSnaps::flag(INEntity* entity) {
  entity->setSnapFlag(true);
  _flagged = true;
}

void CSnaps::reset(const float3& modifiers, double radius) {
  // A new array: iterators handed out keep drawing the last query's planes.
  _snaps = std::make_shared<TSnapRecs>();
  _modifiers = modifiers;
  _radius = radius;
  // The keys are read once per search, so it keeps one mode throughout: C adds middles, Control
  // looks at a group's children instead of the group, and Alt lets a dimension search go beyond
  // the selection.
  _halfs = platform::IsKeyDown('C');
  _insides = platform::IsKeyDown(platform::VK_CONTROL);
  _outsides = platform::IsKeyDown(platform::VK_MENU);
}

bool CSnaps::tryAdd(INEntity* entity, TSnapKind kind, const float4& targetPlane, const float4& movingPlane) {
  float4 target;
  float4 moving;
  if (!Normalized(targetPlane, target) || !Normalized(movingPlane, moving)) return false;
  const double cosine = Dot(Normal(target), Normal(moving));
  // The nearest double below 1 is about 1.1e-16 away, so in effect only a cosine of exactly 1 or
  // -1 passes, which planes along the same axis give.
  if (std::abs(std::abs(cosine) - 1) > 1e-16) return false;
  // The same plane can be written with either normal. Flipping all four numbers turns (-1, 0, 0,
  // -100) into (1, 0, 0, 100), so that the two w values can be subtracted.
  if (cosine < 0) moving = {-moving.x, -moving.y, -moving.z, -moving.w};
  TSnapRec snap;
  snap._delta = Scaled(Normal(moving), target.w - moving.w);
  // The radius itself is still in reach, and visualizePlane relies on that with a radius of 0. A
  // target at x = 105 and a moving plane at x = 100 give a delta of (5, 0, 0).
  if (!(Length(snap._delta) <= _radius)) return false;
  snap._entity = entity;
  snap._plane = targetPlane;
  snap._kind = kind;
  insert(std::move(snap));
  return true;
}

void CSnaps::insert(TSnapRec snap) {
  // Longest first; a new one goes before those of its length.
  const double length = Length(snap._delta);
  // The binary search relies on the list being sorted already. With lengths 8, 5, 2 a new 5 lands
  // at index 1, ahead of the old one, so later scans that keep the first of equals prefer the
  // newest.
  const auto at = std::partition_point(_snaps->begin(), _snaps->end(), [length](const TSnapRec& other) {
    return Length(other._delta) > length + EqualLength;
  });
  _snaps->insert(at, std::move(snap));
}

void CSnaps::addEntityFaces(INEntity* entity, const float4& movingPlane) {
  const TSelectedOutOfGroupBoxes outOfGroups;
  addBoxFaces(entity, entity->getDimensionBox(), movingPlane);
}

// Tries the faces of all three axes and leaves it to tryAdd to refuse those not parallel to
// movingPlane. For a box from x = 100 to 140, a moving plane at x = 98 and a radius of 5, only the
// minimum face is kept, with a delta of 2.
void CSnaps::addBoxFaces(INEntity* entity, const TBox& box, const float4& movingPlane) {
  for (int axis = 0; axis < 3; ++axis) {
    tryAdd(entity, skMin, AxisPlane(axis, box[axis]), movingPlane);
    tryAdd(entity, skMax, AxisPlane(axis, box[axis + 3]), movingPlane);
  }
  if (_halfs) {
    for (int axis = 0; axis < 3; ++axis) {
      tryAdd(entity, skCenter, AxisPlane(axis, (box[axis] + box[axis + 3]) / 2), movingPlane);
    }
  }
}

template <class Visit>
void CSnaps::forTargets(INEntity* entity, Visit&& visit) {
  // Without Control, or for a locked or childless entity, the entity itself is the target.
  // Otherwise its children take its place, level by level.
  if (_insides && !entity->getLocked() && HasChildren(entity)) {
    ForChildren(entity, [&](INEntity* child) { forTargets(child, visit); });
  } else {
    visit(entity);
  }
}

// ---- CElementSnaps -------------------------------------------------------------------------------

float3 CElementSnaps::snapDelta(INProject* project, const float3& vector, const float3& modifiers,
                                double radius) {
  // The box where the selection stands now, before vector is applied; candidate deltas are
  // measured from here.
  _selection_box = ToAABB(project->getSelection()->getBox());
  reset(modifiers, radius);

  const std::function<void(INEntity*)> gather = [&](INEntity* entity) {
    entity->setSnapFlag(false);
    if (!Visible(entity) || entity->getInsideSelection()) return;
    // A group opened this way offers no faces of its own, and one that is not snappable keeps its
    // children out too.
    if (_insides && !entity->getLocked() && HasChildren(entity)) {
      if (entity->getSnappable()) ForChildren(entity, gather);
      return;
    }
    // An entity whose faces are all out of reach offers nothing: it is passed over before the
    // dearer questions.
    if (!reaches(entity) || !entity->getSnappable()) return;
    collectFaces(entity);
  };
  ForChildren(project, gather);

  // Per direction, the nearest candidate the proposed movement comes within the radius of, in the
  // order the directions first appear.
  TSnapRecs& snaps = *_snaps;
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < snaps.size(); ++i) {
    const float3 n = Normal(snaps[i]._plane);
    const double snapAlong = Dot(n, snaps[i]._delta);
    // tryAdd measured the face from the resting selection; this measures it from where the
    // proposed movement ends. With a radius of 10 and a snap at 7, a movement of 12 is 5 away and
    // passes, while 20 is 13 away and does not.
    if (!(std::abs(Dot(n, vector) - snapAlong) < _radius)) continue;
    const auto same = std::find_if(chosen.begin(), chosen.end(),
                                   [&](std::size_t c) { return Parallel(Normal(snaps[c]._plane), n); });
    if (same == chosen.end()) {
      chosen.push_back(i);
    } else if (std::abs(snapAlong) < std::abs(Dot(Normal(snaps[*same]._plane), snaps[*same]._delta))) {
      *same = i;
    }
  }

  float3 result = vector;
  for (std::size_t c : chosen) {
    TSnapRec& snap = snaps[c];
    snap._valid = true;
    snap._box = _selection_box;
    const float3 n = Scaled(Normal(snap._plane), 1 / Length(Normal(snap._plane)));
    const double along = Dot(result, n);
    // Replaces the part of the movement along n by the snap's delta and keeps the rest. For (12,
    // 3, 0), n = (1, 0, 0) and a delta of (7, 0, 0), the result is (7, 3, 0).
    for (int axis = 0; axis < 3; ++axis) result[axis] = snap._delta[axis] + result[axis] - along * n[axis];
    for (const TSnapRec& other : snaps) {
      // The chosen record passes this test as well, so its own entity is flagged and the box grows
      // over the selection and the entities that share the plane.
      if (!SamePlane(other._plane, snap._plane)) continue;
      flag(other._entity.get());
      snap._box = UnionAABB(snap._box, ToAABB(other._entity->getDimensionBox()));
    }
  }
  return result;
}

namespace {

// Whether some face (or middle) of the box lies within the radius of the coordinate on the axis:
// only then can a plane of that coordinate give a candidate there.
bool WithinReach(const TBox& box, int axis, double w, double radius) {
  const double lo = box[axis];
  const double hi = box[axis + 3];
  // The middle counts even when _halfs is off. That costs at most some vain tries, since
  // addBoxFaces decides whether middles are offered.
  return std::abs(lo - w) <= radius || std::abs(hi - w) <= radius || std::abs((lo + hi) / 2 - w) <= radius;
}

}  // namespace

// Asks the same questions as collectFaces and has to stay in step with it: a test narrower than
// that one would lose candidates unnoticed.
bool CMoveSnaps::reaches(INEntity* entity) {
  const TSelectedOutOfGroupBoxes outOfGroups;
  const TBox box = entity->getDimensionBox();
  for (int axis = 0; axis < 3; ++axis) {
    if (_modifiers[axis] == 0) continue;
    const double lo = _selection_box[axis];
    const double hi = _selection_box[axis + 3];
    if (WithinReach(box, axis, lo, _radius) || WithinReach(box, axis, hi, _radius)) return true;
    if (_halfs && WithinReach(box, axis, (lo + hi) / 2, _radius)) return true;
  }
  return false;
}

bool CSizeSnaps::reaches(INEntity* entity) {
  const TSelectedOutOfGroupBoxes outOfGroups;
  const TBox box = entity->getDimensionBox();
  for (int axis = 0; axis < 3; ++axis) {
    if (_modifiers[axis] == 0) continue;
    // Resizing moves one side only: a negative modifier means the minimum side, a positive one the
    // maximum.
    if (WithinReach(box, axis, _modifiers[axis] < 0 ? _selection_box[axis] : _selection_box[axis + 3],
                    _radius))
      return true;
  }
  return false;
}

void CMoveSnaps::collectFaces(INEntity* entity) {
  const TSelectedOutOfGroupBoxes outOfGroups;
  const TBox box = entity->getDimensionBox();
  for (int axis = 0; axis < 3; ++axis) {
    if (_modifiers[axis] == 0) continue;
    const double lo = _selection_box[axis];
    const double hi = _selection_box[axis + 3];
    if (WithinReach(box, axis, lo, _radius)) addBoxFaces(entity, box, AxisPlane(axis, lo));
    // For a selection from x = 0 to 50, an entity from 53 to 90 and a radius of 5, the maximum
    // side is 3 away and gives a candidate, while the minimum side is out of reach.
    if (WithinReach(box, axis, hi, _radius)) addBoxFaces(entity, box, AxisPlane(axis, hi));
    const double middle = (lo + hi) / 2;
    if (_halfs && WithinReach(box, axis, middle, _radius)) addBoxFaces(entity, box, AxisPlane(axis, middle));
  }
}

void CSizeSnaps::collectFaces(INEntity* entity) {
  const TSelectedOutOfGroupBoxes outOfGroups;
  const TBox box = entity->getDimensionBox();
  for (int axis = 0; axis < 3; ++axis) {
    if (_modifiers[axis] == 0) continue;
    const double w = _modifiers[axis] < 0 ? _selection_box[axis] : _selection_box[axis + 3];
    if (WithinReach(box, axis, w, _radius)) addBoxFaces(entity, box, AxisPlane(axis, w));
  }
}

// ---- CDimensionSnaps -----------------------------------------------------------------------------

bool CDimensionSnaps::findDimensionEnd(INProject* project, IInterface* /*ignoredLine*/,
                                       IInterface* /*ignoredDimension*/, IInterface* forcedEnd,
                                       const float3& cursor, const float3& imodifiers,
                                       const float3& emodifiers, double radius, TSnapDimensionRec& found) {
  // Emptied first, so a false return leaves no result of an earlier search behind.
  found = {};
  if (!project) return false;
  float3 modifiers;
  // An axis takes part only if both modifiers are nonzero there.
  for (int axis = 0; axis < 3; ++axis) modifiers[axis] = emodifiers[axis] * imodifiers[axis];
  reset(modifiers, radius);
  _cursor = cursor;
  _project = project;
  _imodifiers = imodifiers;
  collectSnaps(project);

  INEntity* projectEntity = project;
  const TBox projectBox = project->getDimensionBox();
  IPtr<INEntity> forced;
  TNDimensionTie forcedTie = dtFirst;
  if (const IPtr<INDimensionEnd> end = query<INDimensionEnd>(forcedEnd)) {
    forced = end->getEntity();
    forcedTie = end->getTie();
  }

  const auto around = [&](INEntity* entity) {
    const TBox box = entity->getDimensionBox();
    for (int axis = 0; axis < 3; ++axis) {
      const double m = _modifiers[axis];
      if (m == 0) continue;
      const double a = box[axis] * m;
      const double b = box[axis + 3] * m;
      const double c = cursor[axis] * m;
      // A negative modifier swaps the ends, hence min and max: a box from 10 to 20 with m = -1
      // gives -10 and -20, and a cursor at 15 becomes -15, which is inside.
      if (c < std::min(a, b) || c > std::max(a, b)) return false;
    }
    return true;
  };
  std::vector<IPtr<INEntity>> entities;
  const auto target = [&](INEntity* entity) {
    if (!Visible(entity) || !entity->getSnappable()) return;
    forTargets(entity, [&](INEntity* t) {
      if (around(t)) entities.emplace_back(t);
    });
  };
  const IPtr<INSelection> selection = project->getSelection();
  // With something selected, only the selected entities are targets unless Alt is held.
  if (!selection || selection->getCount() == 0 || _outsides) {
    ForChildren(project, target);
  } else {
    for (std::int32_t i = 0; i < selection->getCount(); ++i) {
      if (const IPtr<INEntity> entity = selection->getItem(i)) target(entity.get());
    }
  }

  for (int axis = 0; axis < 3; ++axis) {
    if (_modifiers[axis] == 0) continue;
    const float4 cursorPlane = AxisPlane(axis, cursor[axis]);
    tryAdd(projectEntity, skMin, AxisPlane(axis, projectBox[axis]), cursorPlane);
    tryAdd(projectEntity, skMax, AxisPlane(axis, projectBox[axis + 3]), cursorPlane);
    if (forced) {
      const TBox box = forced->getDimensionBox();
      // The forced entity offers just the one plane its end is tied to, and its middle even
      // without the C key.
      switch (forcedTie) {
        case dtFirst:
          tryAdd(forced.get(), skMin, AxisPlane(axis, box[axis]), cursorPlane);
          break;
        case dtMiddle:
          tryAdd(forced.get(), skCenter, AxisPlane(axis, (box[axis] + box[axis + 3]) / 2), cursorPlane);
          break;
        case dtLast:
          tryAdd(forced.get(), skMax, AxisPlane(axis, box[axis + 3]), cursorPlane);
          break;
      }
    }
    for (const IPtr<INEntity>& entity : entities) addEntityFaces(entity.get(), cursorPlane);
  }

  // The nearest in the view's plane to a corner or the middle of its box; the project's own faces
  // only when no element offers one.
  const auto planeDistance = [&](const TBox& box) {
    double best = std::numeric_limits<double>::infinity();
    const auto consider = [&](const float3& point) {
      double sum = 0;
      for (int axis = 0; axis < 3; ++axis) {
        // Axes with a zero modifier drop out: with (1, 1, 0), a corner 3, 4 and 50 away from the
        // cursor is at distance 5.
        const double d = (point[axis] - cursor[axis]) * _imodifiers[axis];
        sum += d * d;
      }
      best = std::min(best, std::sqrt(sum));
    };
    for (int corner = 0; corner < 8; ++corner) {
      consider({box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2]});
    }
    consider({(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, (box.zMin + box.zMax) / 2});
    return best;
  };
  TSnapRecs& snaps = *_snaps;
  TSnapRec* winner = nullptr;
  double best = std::numeric_limits<double>::infinity();
  for (TSnapRec& snap : snaps) {
    if (snap._entity.get() == projectEntity) continue;
    // Adds the way to the plane to the distance from the entity's box, so of two entities with
    // faces on one plane the one nearer the cursor wins.
    const double cost =
        std::abs(Dot(Normal(snap._plane), snap._delta)) + planeDistance(snap._entity->getDimensionBox());
    if (cost < best) {
      best = cost;
      winner = &snap;
    }
  }
  if (!winner) {
    for (TSnapRec& snap : snaps) {
      if (snap._entity.get() != projectEntity) continue;
      const double cost = std::abs(Dot(Normal(snap._plane), snap._delta));
      if (cost < best) {
        best = cost;
        winner = &snap;
      }
    }
  }
  if (!winner) return false;
  winner->_valid = true;
  // winner points into the list, which holds because nothing is inserted after the scan began.
  winner->_box = UnionAABB(ToAABB(winner->_entity->getDimensionBox()), ToAABB(projectBox));
  flag(winner->_entity.get());
  found.sdEntity = winner->_entity;
  found.sdPlane = winner->_plane;
  found.sdKind = winner->_kind;
  found.sdBox = winner->_box;
  return true;
}

// ---- CFakeDimensionSnaps -------------------------------------------------------------------------

void CFakeDimensionSnaps::visualizePlane(INProject* project, INEntity* entity, const float3& modifiers,
                                         const float4& plane) {
  reset(modifiers, 0);
  // Using the plane as both target and moving plane gives a zero delta, which passes the radius of
  // 0. A plane with a zero normal is refused, and then nothing is shown.
  if (!entity || !tryAdd(entity, skMin, plane, plane)) return;
  TSnapRec& snap = _snaps->front();
  snap._valid = true;
  snap._box = project ? ToAABB(project->getDimensionBox()) : TAABB{};
  flag(entity);
}

// ---- CSnapPlaneIterator --------------------------------------------------------------------------

TSnapPlaneView CSnapPlaneIterator::getCurrent() {
  // Valid only after moveNext has returned true; the index is not checked here.
  const TSnapRec& snap = (*_snaps)[std::size_t(_current)];
  return {snap._plane, snap._box};
}

// Steps first and tests afterwards, passing over records that were candidates but were not chosen.
bool CSnapPlaneIterator::moveNext() {
  const auto count = std::int32_t(_snaps->size());
  do {
    ++_current;
  } while (_current < count && !(*_snaps)[std::size_t(_current)]._valid);
  return _current < count;
}

}  // namespace quorix
