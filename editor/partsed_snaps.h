// The snap finders of the scene editor. Snapping works on axis-aligned box faces: while the
// selection moves or is resized its faces are pulled onto the parallel faces (or middles) of other
// elements within a radius, and a dimension end is tied to the nearest face of an element or of the
// project. Each gesture installs the finder that suits it as the scene model's snap hook; the
// finder keeps its last candidates so that the renderer goes on drawing the chosen planes. All
// values are in view units (metres).
#pragma once

#include <memory>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/geometry/math_aabb.h"
#include "core/geometry/papi_structure.h"
#include "scene/entities/figures_hooks.h"

namespace quorix {

// One candidate: the movement that brings a moving plane onto a target plane.
struct TSnapRec {
  float3 _delta;
  IPtr<INEntity> _entity;  // the target, an entity or the project
  float4 _plane;           // the target plane, as it was offered
  TSnapKind _kind = skMin;
  bool _valid = false;  // chosen; only chosen candidates are drawn
  TAABB _box;           // the extent over which a chosen plane is drawn
};

using TSnapRecs = std::vector<TSnapRec>;

// The common part of the finders; each finder answers ISnapHook beside its own interface.
class CSnaps : public TSafeInterfacedObject, public virtual ISnapHook {
 public:
  IPtr<IIterator<TSnapPlaneView>> getSnapPlanes() override;
  float3 getModifiers() override { return _modifiers; }
  void collectSnaps(INProject* project) override;

  const TSnapRecs& snaps() const { return *_snaps; }

 protected:
  // A query starts: no candidates, the gesture's weights and radius, the keys as they are now.
  void reset(const float3& modifiers, double radius);
  // Adds the candidate when the planes are parallel and the movement is within the radius.
  bool tryAdd(INEntity* entity, TSnapKind kind, const float4& targetPlane, const float4& movingPlane);
  // Every face of the entity's dimension box (and its middles with "C") against the moving plane.
  void addEntityFaces(INEntity* entity, const float4& movingPlane);
  // The same with the box already taken.
  void addBoxFaces(INEntity* entity, const TBox& box, const float4& movingPlane);
  // Sets the entity's snap flag, which the next collectSnaps clears.
  void flag(INEntity* entity);
  // Walks the targets below the entity: the entity itself, or with Ctrl the members of an
  // unlocked group in its place.
  template <class Visit>
  void forTargets(INEntity* entity, Visit&& visit);

  // Shared with the plane iterators handed out, which must not see the next query's changes.
  std::shared_ptr<TSnapRecs> _snaps = std::make_shared<TSnapRecs>();
  float3 _modifiers;
  double _radius = 0;
  bool _halfs = false;     // "C": middles take part
  bool _insides = false;   // Ctrl: members of groups instead of the groups
  bool _outsides = false;  // Alt

 private:
  void insert(TSnapRec snap);

  // Some entity's snap flag was set since the last collectSnaps. Only the finders set snap flags,
  // so without one the project's walk to clear them is skipped: the editor clears the snaps on
  // every refresh of a drag without snapping.
  bool _flagged = false;
};

// Snaps moves and resizes of the selection.
class CElementSnaps : public Implements<CSnaps, IElementSnapHook, ISnapHook> {
 public:
  float3 snapDelta(INProject* project, const float3& vector, const float3& modifiers, double radius) override;

 protected:
  // The selection's moving faces against the entity's faces.
  virtual void collectFaces(INEntity* entity) = 0;
  // Whether a face of the entity lies within the radius of a moving face, so that it can offer one.
  virtual bool reaches(INEntity* entity) = 0;
  TAABB _selection_box;
};

// A move: both faces of every acting axis (and the middles with "C") snap.
class CMoveSnaps final : public CElementSnaps {
 protected:
  void collectFaces(INEntity* entity) override;
  bool reaches(INEntity* entity) override;
};

// A resize: only the face the resize moves snaps.
class CSizeSnaps final : public CElementSnaps {
 protected:
  void collectFaces(INEntity* entity) override;
  bool reaches(INEntity* entity) override;
};

// Ties a dimension end to the nearest face near the cursor.
class CDimensionSnaps final : public Implements<CSnaps, IDimensionSnapHook, ISnapHook> {
 public:
  bool findDimensionEnd(INProject* project, IInterface* ignoredLine, IInterface* ignoredDimension,
                        IInterface* forcedEnd, const float3& cursor, const float3& imodifiers,
                        const float3& emodifiers, double radius, TSnapDimensionRec& found) override;

 private:
  float3 _cursor;
  IPtr<INProject> _project;
  float3 _imodifiers;
};

// Shows the plane a dimension end is tied to.
class CFakeDimensionSnaps final : public Implements<CSnaps, IDimensionPlaneHook, ISnapHook> {
 public:
  void visualizePlane(INProject* project, INEntity* entity, const float3& modifiers,
                      const float4& plane) override;
};

// The chosen planes of a candidate list, in its order.
class CSnapPlaneIterator final : public Implements<TSafeInterfacedObject, IIterator<TSnapPlaneView>> {
 public:
  explicit CSnapPlaneIterator(std::shared_ptr<const TSnapRecs> snaps) : _snaps(std::move(snaps)) {}
  IPtr<IIterator<TSnapPlaneView>> getEnumerator() override { return this; }
  TSnapPlaneView getCurrent() override;
  bool moveNext() override;

 private:
  std::shared_ptr<const TSnapRecs> _snaps;
  std::int32_t _current = -1;
};

}  // namespace quorix
