// The entity tree of a project. TEntity is the base of every object of a project: names and free
// text, the place in the tree (the project it belongs to and its parent group), locks and flags,
// identity and revision, rotation angles, the selected state, a property set and a link set. Its
// virtual operations are how the editor, the container's commands, the renderers and plug-ins
// move, turn, resize, hide, test and store every kind of entity. TGroup holds entities; its box is
// the union of its children's, and moving, turning, mirroring, hiding, testing and storing it act on
// its children in turn.
//
// Coordinates are model units, 10 000 to the metre; y is the vertical axis.
//
// Ownership: a group owns its children and frees them; the project, itself a group, owns the
// top-level entities. Interface references (plug-ins, automation objects, dimension ends) only
// postpone the destruction of an entity that was freed: it leaves the tree at once and goes when
// the last reference does.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/guid.h"
#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "core/stream/class_io.h"
#include "core/undo/undo_buffer.h"
#include "scene/entities/figures_entity_list.h"
#include "scene/entities/figures_links.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/entities/property_list.h"

namespace quorix {

class CZoneList;
class TCollisionIndex;
class TEntityOwner;
class TGroup;
class TEntity;
class TRoom;

enum TEntityIncarnation : std::uint8_t {
  ei_normal,      // alive; references only postpone a destruction that free asks for
  ei_pending,     // freed while references were held: out of the tree, goes with the last one
  ei_destroying,  // being destroyed
};

// The axes along which an entity keeps its size when a group around it is resized.
using TLocks = TEnumSet<TAxis>;

// Told when an entity leaves its project or is destroyed (dimension ends drop their tie, a saved
// selection forgets the entity).
struct IEntityEvents : virtual IInterface {
  static constexpr TGUID iid = "{EE34118A-C737-482C-938B-51185CD39731}"_guid;
  virtual void entityDetached(TEntity* entity) = 0;
};

// Keys of the entity's property set that act as flags (set while their text is not empty) and as
// sizes.
inline constexpr std::string_view HiddenKey = ".entity.hidden";
inline constexpr std::string_view MutedKey = ".entity.muted";
inline constexpr std::string_view VolatileKey = ".entity.volatile";
inline constexpr std::string_view NoCollisionsPassiveKey = ".entity.nocollisions.passive";
inline constexpr std::string_view NoCollisionsActiveKey = ".entity.nocollisions.active";
inline constexpr std::string_view LengthKey = ".entity.length";
inline constexpr std::string_view WidthKey = ".entity.width";
inline constexpr std::string_view DepthKey = ".entity.depth";

// The name an entity has when it has none of its own: it then takes the title of its origin file.
inline constexpr std::string_view InheritedName = "inherited";

// The box an entity starts with.
inline constexpr TBox DefaultEntityBox{0, 0, 0, 10000000, 10000000, 10000000};

// A position in a group's children that the group does not have.
class EChildIndex : public Exception {
 public:
  using Exception::Exception;
};

// A parent that would put a group inside itself, or groups deeper than MaxGroupNesting.
class EInvalidParent : public Exception {
 public:
  using Exception::Exception;
};

// What an entity may nest inside its own record: its property set, a part's meshes and shapes.
inline constexpr int EntityRecordNesting = 16;
// Groups nest no deeper than this (a group of plain entities is one level, the project none): every
// stream holds such a tree, what the entities nest inside themselves included, and every walk of
// it fits a micro-thread's stack.
inline constexpr int MaxGroupNesting = MaxRecordNesting - EntityRecordNesting;

// The face through which plug-ins see an entity: I is INEntity or one of its descendants. Its
// counting and queries are the entity's. The plug-in view speaks metres where the entity speaks
// model units, under the same names, so it is an object of its own beside the entity.
template <class I>
class TEntityFace final : public virtual I, public TEntityView {
 public:
  explicit TEntityFace(TEntity& entity) : TEntityView(entity) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;
};

// Makes the automation object of an entity (a group, part or other entity wrapper by class). The
// automation layer installs it at start-up; without it no automation object exists, and the hooks
// that take one are not called.
using TEntityWrapperOf = IPtr<IInterface> (*)(TEntity* entity);
extern TEntityWrapperOf EntityWrapperFactory;

class TEntity : public Implements<TStreamable, ILinkEvents, IPropertyEvents> {
 public:
  TEntity();

  // Destroys the entity at once when no interface reference is held; otherwise the entity leaves
  // its parent, project and links now and goes with the last reference. A second free does
  // nothing.
  void free() noexcept override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  // The entity part of the class stream, version by version. Reading makes the reader's root (nullptr
  // or a project) the entity's owner first.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  // The links, from Version502.
  void readTrailer(IClassReader& reader) override;
  void writeTrailer(IClassWriter& writer) override;

  // Whether the entity may read a record of its own class again in place of a new entity
  // (IClassReader::readObjectAgain, after prepareReadAgain), as a project's undo step does with
  // its snapshots: its class says its read of them sets every field a new entity could differ in
  // and makes anew what the entity holds, it is no group, and nobody holds or guards it.
  bool canReadAgain();
  // Forgets what a new entity does not have and a read does not set: its own links (the trailer
  // reads them), the flags and level of detail the renderers and plug-ins set, what only old
  // streams set; a class that reads again adds what it computes from what it reads.
  virtual void prepareReadAgain();
  // The entity's own links go, each through setLink, as they go when it is freed: reading its
  // trailer then gives it those of the record read and no others.
  void dropOwnLinks();

  // The link hooks of the plug-ins, each call guarded.
  void linkDeleted(IEntityLinks* links, std::string_view name) override;
  void linkChanged(IEntityLinks* links, std::string_view name) override;
  void propertiesChanged(IPropertySet* properties) override;

  // ---- Virtual operations ----------------------------------------------------------------------

  // Tells the guards, then leaves the parent and the project and drops every link.
  virtual void detach();
  virtual void setOwner(TEntityOwner* owner);
  // Moves the entity into the group's children (nullptr takes it out of the tree). A group cannot
  // become a child of itself or of one of its descendants (EInvalidParent).
  virtual void setParent(TGroup* group);
  virtual TBox getTransformedBox(const TMatrix_4x4& matrix) = 0;
  virtual TBox getBox() = 0;
  // The box, or with use_dimension off a point at its centre.
  virtual TBox getDimensionBox();
  virtual void fitToBox(const TBox& box);
  // Whether the boxes intersect; never for the entity itself or while this entity is inside the
  // selection.
  virtual bool overlapsBoxOf(TEntity* other);
  virtual bool collidesWith(TEntity* other);
  // Shortens the mover's move so that its box stops at this entity's; true when it cut the move.
  // Nothing when this entity collides with the selection, is the mover or is inside the selection.
  // Every override keeps this: nothing is cut unless this entity's box cuts the move.
  virtual bool limitMove(TEntity* mover, double& dx, double& dy, double& dz);
  virtual void clear();
  // Shortens the move to what the top-level entities of the project allow; false when any of them
  // cut it (a position-locked entity gets no move at all).
  virtual bool canMoveBy(double& dx, double& dy, double& dz);
  virtual void getZones(TAxis axis, CZoneList& zoneList);
  // newRevision gives the entity a new revision; the call climbs to the root of the tree.
  virtual void changed(bool newRevision, bool update);
  virtual void resourceChanged(IInterface* resource);
  virtual void rotateAround(double cX, double cY, double cZ, double aX, double aY, double aZ);
  // The box the entity would have with the rotation by the angles about the centre undone (not
  // get_unrotated_box, which undoes the entity's own rotation).
  virtual TBox getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) = 0;
  virtual void getSizes(double& length, double& width, double& depth);
  // The box's extents, largest first.
  virtual void computeSizes(double& length, double& width, double& depth);
  virtual void renewRevision(TGUID& revision);
  virtual void moveBy(double dx, double dy, double dz);
  virtual void mirror(const TBox& MBox);
  virtual double getLODSize();
  virtual TVector_4 getDimensions();
  virtual void setDimensions(const TVector_4& size);
  virtual TMatrix_4x4 getUnrotatedMatrix();
  // Not getUnrotatedBox: this one undoes the entity's own rotation about its box centre.
  virtual TBox get_unrotated_box();
  virtual TMatrix_4x4 getBoxMatrix();
  virtual void rotateLocks(TAxis axis);
  // The children in order; nothing for a plain entity.
  virtual IPtr<IIterator<TEntity*>> getEnumerator();
  virtual bool getHidden();
  virtual bool getNonvisual();
  virtual void doAccept(INVisitor* visitor);
  // Asks the project's undo buffer for a step.
  virtual void noteModified();
  // The entity as plug-ins see it, uncounted (counting on it counts on the entity).
  virtual INEntity* getNEntity() noexcept;
  // The entity as a group, or nullptr: reading and tearing down a project ask this of every
  // entity, where a cast across the interfaces' virtual bases costs more than the rest.
  virtual TGroup* asGroup() noexcept { return nullptr; }
  const TGroup* asGroup() const noexcept { return const_cast<TEntity*>(this)->asGroup(); }

  // ---- Other operations ------------------------------------------------------------------------

  void add_guard(IEntityEvents* guard);
  void remove_guard(IEntityEvents* guard);
  void moveTo(double aX, double aY, double aZ);
  // Forward: about y, then x, then z; backward: z, x, y with the angles negated, so that a backward
  // turn undoes a forward one.
  void rotate(double cX, double cY, double cZ, double dx, double dy, double dz, bool fwd);
  void rotate(double dx, double dy, double dz, bool fwd);
  void rotateTo(double cX, double cY, double cZ, double aX, double aY, double aZ);
  void rotateTo(double aX, double aY, double aZ);
  void hide();
  void unhide();
  void unhideAll();
  void accept(INVisitor* visitor);
  // An undo step and a change, then the plug-ins' INHook_after_entity_invalidate, each guarded.
  void invalidate();

  // ---- Properties ------------------------------------------------------------------------------

  // "inherited" stands for the title of the origin file.
  std::string getName();
  void setName(std::string_view name);
  std::string getExtras();
  void setExtras(std::string_view extras);
  // Read with the library folders folded into their placeholders, stored with real folders.
  std::string getOriginName();
  void setOriginName(std::string_view originName);
  TEntityOwner* getOwner() const noexcept { return _owner; }
  TGroup* getParent() const noexcept { return _parent; }
  void setBox(const TBox& box) { fitToBox(box); }
  TBox getCorrectedDimensionBox();

  TLocks getLocks() const noexcept { return _locks; }
  void setLocks(TLocks locks) noexcept {
    _locks = locks;
    noteStoredChange();
  }
  bool getUseDimension() const noexcept { return _use_dimension; }
  void setUseDimension(bool value) noexcept {
    _use_dimension = value;
    noteStoredChange();
  }
  bool getLockPosition() const noexcept { return _lock_position; }
  void setLockPosition(bool value) noexcept {
    _lock_position = value;
    noteStoredChange();
  }
  bool getPartList() const noexcept { return _part_list; }
  void setPartList(bool value);
  bool getLocked() const noexcept { return _locked; }
  void setLocked(bool value) noexcept {
    _locked = value;
    noteStoredChange();
  }
  bool getMirrored() const noexcept { return _mirrored; }
  void setMirrored(bool value) noexcept {
    _mirrored = value;
    noteStoredChange();
  }
  std::int32_t getPriceID() const noexcept { return _price_id; }
  void setPriceID(std::int32_t value) noexcept {
    _price_id = value;
    noteStoredChange();
  }
  std::int32_t getTag() const noexcept { return _tag; }
  void setTag(std::int32_t value) noexcept {
    _tag = value;
    noteStoredChange();
  }
  // A number no other entity made in this run has: set when the entity is made, never stored. Viewers
  // that rebuild their view of the tree find the same entity by it.
  std::uint32_t getIdentity() const noexcept { return _identity; }
  const TGUID& getUID() const noexcept { return _uid; }
  void setUID(const TGUID& value) noexcept {
    _uid = value;
    noteStoredChange();
  }
  const TGUID& getRevision() const noexcept { return _revision; }
  void setRevision(const TGUID& value) noexcept {
    _revision = value;
    noteStoredChange();
  }
  const TBox& getObsoleteMinMax() const noexcept { return _obsolete_minmax; }
  const TVector_4& getObsoletePosition() const noexcept { return _obsolete_position; }
  TEntityIncarnation getIncarnation() const noexcept { return _pending; }
  // What the entity's record holds changed: it and every group above it take a new stamp from one
  // process-wide count. Every change of a field the record stores, of a group's children and of a
  // field a subclass stores tells it; changes of property sets and outlines are counted apart
  // (PropertySetChanges, ShapePointChanges). A record written at a stamp is the entity's while the
  // stamp and those counts stay.
  void noteStoredChange() noexcept;
  std::uint64_t getStoredStamp() const noexcept { return _storedStamp; }
  std::int32_t getReferences() const noexcept { return _references.load(std::memory_order_relaxed); }

  // In metres: the sizes, or the numbers under ".entity.length", ".entity.width", ".entity.depth".
  double getLength();
  double getWidth();
  double getDepth();
  double getArea();
  double getVolume();
  // The minimum corner of the box.
  TVector_4 getPosition();
  void setPosition(const TVector_4& position);
  const TVector_4& getRotation() const noexcept { return _rotation; }
  // Turns to the angles about the centre of the box.
  void setRotation(const TVector_4& rotation);
  // The minimum corner of the unrotated box, carried through the rotation about the box centre.
  TVector_4 getReference();

  // The position in the parent's children; -1 without parent.
  std::int32_t getChildIndex();
  // Moves the entity within its parent's children; a negative index moves it to the end, one at or
  // above the number of children raises EChildIndex. Nothing without parent; nothing is told.
  void setChildIndex(std::int32_t index);

  bool getSelected() const noexcept { return _selected; }
  // Kept by the selection list, and by commands that take the selection out of their own way for a
  // moment; it tells nothing.
  void setSelected(bool value) noexcept { _selected = value; }
  // The entity or one of its ancestors is selected.
  bool getInsideSelection();

  IPropertySet* getProperties() const noexcept { return _properties; }
  IEntityLinks* getLinks() const noexcept { return _links; }

  bool getMute();
  void setMute(bool value);
  bool getVolatile();
  void setVolatile(bool value);
  // Other entities do not collide with it.
  bool getUncollidable();
  void setUncollidable(bool value);
  // It does not collide with other entities.
  bool getUncollides();
  void setUncollides(bool value);
  void setHidden(bool value);
  bool getUnselectable();
  bool getInsideHidden();
  bool getSnappable();
  bool getSomethingHidden();

  // Set by the renderers, the project and plug-ins; never stored.
  TNEntityFlags flags;
  // The level of detail the last frame computed for the entity.
  double LOD = 0;

 protected:
  ~TEntity() override;

  bool getInterface(const TGUID& iid, void** obj) override;

  // The angles as stored by old files, which turn nothing.
  void storeRotation(const TVector_4& rotation) noexcept {
    _rotation = rotation;
    noteStoredChange();
  }

  bool getFlagProperty(std::string_view key);
  void setFlagProperty(std::string_view key, bool value);

  // See canReadAgain; a class answers true only when its read and its bases' set every field.
  virtual bool readsAgain() const noexcept { return false; }

 private:
  friend class TGroup;
  friend class TEntityView;  // resetRotation forgets the angles as old files store them

  void destroy() noexcept;
  // The owner's collide_hidden, off without owner.
  bool collideHidden();

  std::atomic<std::int32_t> _references{0};
  TEntityIncarnation _pending = ei_normal;
  TRawString _origin_name;
  TRawString _name = TRawString::utf8(std::string(InheritedName));
  TRawString _extras;
  TEntityOwner* _owner = nullptr;
  TGroup* _parent = nullptr;
  TLocks _locks;
  bool _use_dimension = true;
  bool _lock_position = false;
  bool _part_list = false;
  bool _locked = false;
  bool _mirrored = false;
  std::int32_t _price_id = -1;
  std::int32_t _tag = 0;
  std::uint32_t _identity;
  std::uint64_t _storedStamp;
  TGUID _uid;
  TGUID _revision;
  // Read from old files only.
  TBox _obsolete_minmax = DefaultEntityBox;
  TVector_4 _obsolete_position;
  TVector_4 _rotation;
  bool _selected = false;
  // The parts of the aggregate, held by their own identities; their faces count on the entity, so
  // the entity keeps them uncounted.
  IPtr<IInterface> _propertySet;
  IPtr<IInterface> _linkSet;
  IPropertySet* _properties = nullptr;
  IEntityLinks* _links = nullptr;
  TEntityFace<INEntity> _nentity{*this};
};

template <class I>
HRESULT TEntityFace<I>::QueryInterface(const TGUID& iid, void** obj) {
  return _entity.QueryInterface(iid, obj);
}
template <class I>
std::int32_t TEntityFace<I>::_AddRef() {
  return _entity._AddRef();
}
template <class I>
std::int32_t TEntityFace<I>::_Release() {
  return _entity._Release();
}

// Asked before an owned group that lost its last child frees itself; may keep it.
using TGroupBecameEmptyEvent = std::function<void(TGroup* sender, bool& canFree)>;

// While true, the boxes of groups leave out their selected children (the editor's snap search
// sets it for one computation).
extern bool ExcludeSelectedFromGroupBoxes;

class TGroup : public Streamable<TGroup, TEntity, "TGroup"> {
 public:
  TGroup();

  // After the entity part: the number of children that are not volatile, those children as
  // objects, and in Version107 to Version109 the locked byte.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  void detach() override;
  void setOwner(TEntityOwner* owner) override;
  TBox getTransformedBox(const TMatrix_4x4& matrix) override;
  TBox getBox() override;
  TBox getDimensionBox() override;
  // Asks the project to spread the size change over the children; a group without project keeps
  // its size.
  void fitToBox(const TBox& box) override;
  bool overlapsBoxOf(TEntity* other) override;
  bool collidesWith(TEntity* other) override;
  bool limitMove(TEntity* mover, double& dx, double& dy, double& dz) override;
  // Frees every child.
  void clear() override;
  bool canMoveBy(double& dx, double& dy, double& dz) override;
  void getZones(TAxis axis, CZoneList& zoneList) override;
  void rotateAround(double cX, double cY, double cZ, double aX, double aY, double aZ) override;
  TBox getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) override;
  // The sizes of the box, each replaced by the largest size of the first child whose free text
  // carries "{GroupLength}", "{GroupWidth}" or "{GroupDepth}".
  void computeSizes(double& length, double& width, double& depth) override;
  void moveBy(double dx, double dy, double dz) override;
  void mirror(const TBox& MBox) override;
  void rotateLocks(TAxis axis) override;
  IPtr<IIterator<TEntity*>> getEnumerator() override;
  // Its own flag, or every child hidden (so an empty group counts as hidden).
  bool getHidden() override;
  bool getNonvisual() override;
  void doAccept(INVisitor* visitor) override;

  // The bookkeeping of setParent.
  void addChild(TEntity* entity);
  // An owned group left without children frees itself, unless mayFreeWhenEmpty says no.
  void removeChild(TEntity* entity);
  // Takes the children in leaving off the group in one pass, for a caller that frees them next:
  // it spares each its own search of the list. The group's bookkeeping is removeChild's, once.
  void releaseChildren(const std::unordered_set<TEntity*>& leaving);
  bool mayFreeWhenEmpty();

  INEntity* getNEntity() noexcept override;
  INGroup* getNGroup() noexcept { return &_ngroup; }
  TGroup* asGroup() noexcept override { return this; }
  using TEntity::asGroup;
  // True for the project, the root of the tree.
  virtual bool isOwner() const noexcept { return false; }

  IEntityList* getChildren() const noexcept { return _children.get(); }
  std::int32_t getChildCount() const { return _children->getCount(); }
  TEntity* getChild(std::int32_t index) const { return _children->at(index); }
  const TGroupBecameEmptyEvent& getOnBecameEmpty() const noexcept { return _onBecameEmpty; }
  void setOnBecameEmpty(TGroupBecameEmptyEvent handler) { _onBecameEmpty = std::move(handler); }

 protected:
  ~TGroup() override;

  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  IPtr<CEntityList> _children;
  TGroupBecameEmptyEvent _onBecameEmpty;
  TEntityFace<INGroup> _ngroup{*this};
};

// The project as the entities of its tree see it: the root group, with the services entities call
// on. The project container implements it.
class TEntityOwner : public TGroup {
 public:
  // Every entity that joins or leaves the project.
  virtual void registerEntity(TEntity* entity) = 0;
  virtual void unregisterEntity(TEntity* entity) = 0;
  // A new revision unless the revision lock is held.
  virtual void newRevision(TGUID& revision) = 0;
  // Spreads a size change of the group over its children outside their fixed zones.
  virtual void scaleGroupBy(TGroup* group, double dx, double dy, double dz) = 0;
  // Hidden entities still take part in collisions and snapping.
  virtual bool getCollideHidden() = 0;
  virtual IUndoBuffer* getUndoBuffer() = 0;
  // The box parts made through the plug-in interface are placed in, at its minimum corner.
  virtual TBox getWorkingBox() = 0;
  // The room's surfaces and the project's light switches; nullptr while the project has none.
  virtual TRoom* getRoom() = 0;

  bool isOwner() const noexcept override { return true; }

  // Every change of the tree climbs to here.
  void changed(bool newRevision, bool update) override;
  // Changes seen since the project was made; work that lets other code run in between compares
  // it to know that the entities it holds are still there.
  std::uint64_t getChangeCount() const noexcept { return _changes; }

  // Visits, in their order, the top-level entities whose boxes may reach into the region: while a
  // collision scope is open those the scope finds near it, otherwise every one.
  void forEachChildNear(const TBox& region, const std::function<void(TEntity*)>& visit);
  // The index of the open collision scope, brought up to date; nullptr while none is open.
  TCollisionIndex* getCollisionIndex();
  // A top-level entity is about to report a change: the kept index takes that entity's box again.
  void childChanged(TEntity* child);
  // changed, for a command whose every change to the tree came through its top-level entities (each
  // reported): the kept index takes only their boxes again, not every one.
  void changedAfterChildren(bool newRevision, bool update);

  TEntityOwner();
  ~TEntityOwner() override;

 private:
  friend class TCollisionScope;

  // Changes seen since the project was made; a collision index is good while it stays the same.
  std::uint64_t _changes = 0;
  // Made by the first collision scope and kept for the next ones.
  std::unique_ptr<TCollisionIndex> _collisionIndex;
  std::int32_t _collisionScopes = 0;
};

// A move or resize on all three axes.
float3 AllAxesModifiers();
// All three axes but the face's own.
float3 FacePlaneModifiers(TFace face);
// The group is the entity's parent, grandparent, and so on.
bool IsDescendantOf(const TEntity* entity, const TGroup* group);
// Counts, over the process, the changes that can change what getHidden and getSomethingHidden
// answer anywhere: those of every property set, of the set an entity holds and of the members of
// every group. An answer kept against it stays right while it stands.
std::uint64_t HiddenStateRevision() noexcept;
// The last stamp noteStoredChange gave (or a new entity took).
std::uint64_t StoredStampCount() noexcept;
// The levels of groups the entity's subtree holds: none for a plain entity, one for a group of
// plain entities.
int GroupHeight(const TEntity* entity);
// The levels of groups at which a child of the group lies: the group and those above it, the
// project not counted.
int GroupNesting(const TGroup* group);
// Raises EInvalidParent when the entity, put at the nesting, would take groups deeper than
// MaxGroupNesting.
void CheckGroupNesting(int nesting, const TEntity* entity);
// Reads an entity object and makes it a child of the group; an object that fails to read or is no
// entity is freed and the error goes on.
TEntity* ReadEntityInto(IClassReader& reader, TGroup* group);
// The entity's canMoveBy with d on the axis and nothing on the other two.
bool CanMoveAlongAxis(TEntity* entity, double& d, TAxis axis);
// Turns about y by angles.y, then about x by angles.x, then about z by angles.z.
TMatrix_4x4 RotationMatrix(const TVector_4& angles);

// Registers the streamable class TGroup; start-up calls it (again does nothing).
void RegisterGroupClass();

}  // namespace quorix
