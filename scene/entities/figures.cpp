/*
 * Keeps the tree of scene entities: it links them to parent groups and to the owner at the root,
 * stores and loads them, and moves, turns, measures and collides them. Base methods of TEntity
 * handle the entity's own state, and TGroup repeats most operations on its children. A change
 * climbs from the entity through its groups to the owner, whose counter tells the collision index
 * what is out of date. Entities belong to the tree rather than to their reference count, so free
 * is the way to end one, and it may be put off while references remain.
 */
#include "scene/entities/figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/rtl_math.h"
#include "core/config/paths.h"
#include "core/runtime/generators.h"
#include "core/stream/versions.h"
#include "scene/entities/collision_index.h"
#include "scene/entities/entity_tags.h"
#include "scene/entities/figures_zones.h"

namespace quorix {

// While this is null, queries for automation interfaces fail and the automation hooks for links
// are skipped; the native hooks still run.
TEntityWrapperOf EntityWrapperFactory = nullptr;
// While set, a group's box, transformed box and dimension box leave out its selected children.
bool ExcludeSelectedFromGroupBoxes = false;

namespace {

// Calls every registered plug-in of the hook in turn, each in its own guard: an error of one goes
// to the exception log and the next one runs. Only a stop request goes on.
template <Interface Hook, class Call>
void CallHooks(const Call& call) {
  for (const IPtr<Hook>& hook : CPlugins<Hook>::plugins()) {
    try {
      call(*hook);
    } catch (const EStopFiber&) {
      throw;
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  }
}

// The face I of an aggregate's part, held by the part's own identity: the pointer stays good as
// long as that identity is held, and holding it counts nothing.
template <Interface I>
I* FaceOf(IInterface* part) {
  return query<I>(part).get();
}

bool ReadBoolean(IClassReader& reader) {
  return reader.readByte() != 0;
}

void WriteBoolean(IClassWriter& writer, bool value) {
  writer.writeByte(value ? 1 : 0);
}

// The file name without folder and extension; stored names may separate folders with "\".
std::string FileTitle(std::string_view path) {
  // The name starts after the last separator and ends before its last dot: "C:\parts\door.v2.obj"
  // gives "door.v2".
  const std::size_t folder = path.find_last_of("/\\:");
  std::string_view name = folder == std::string_view::npos ? path : path.substr(folder + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

// A stored angle that is no finite number is taken as no turn at all.
double ReadAngle(const Version100& version, IClassReader& reader) {
  const double angle = version.readFloat(reader);
  return std::isfinite(angle) ? angle : 0;
}

TBox PointBox(const TVector_4& point) {
  return TBox{point.x, point.y, point.z, point.x, point.y, point.z};
}

// The box swept by moving it by (dx, dy, dz): every box that can stop the move reaches into it.
TBox SweptBox(TBox box, double dx, double dy, double dz) {
  // A box from 0 to 10 on x becomes -5 to 10 for dx = -5, and 0 to 15 for dx = 5. The start
  // position stays covered in both cases.
  const double d[3] = {dx, dy, dz};
  for (TAxis axis : {xAxis, yAxis, zAxis}) {
    if (d[axis] > 0) {
      box.maxima(axis) += d[axis];
    } else {
      box.minima(axis) += d[axis];
    }
  }
  return box;
}

// Counts the entities made; 0 is never given out.
std::uint32_t NextEntityIdentity() noexcept {
  static std::atomic<std::uint32_t> counter{0};
  std::uint32_t identity = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  while (identity == 0) identity = counter.fetch_add(1, std::memory_order_relaxed) + 1;
  return identity;
}

// Counts the changes of the members of every group and of the property set an entity holds.
std::atomic<std::uint64_t> TreeChanges{0};

// HiddenStateRevision includes this count, because whether a group is hidden can depend on its
// children. Code that alters a child list or exchanges a property set has to call it.
void CountTreeChange() noexcept {
  TreeChanges.fetch_add(1, std::memory_order_relaxed);
}

// The stamps of noteStoredChange; a new entity takes one too, so that no record kept for another
// entity at the same address can pass for its own.
std::atomic<std::uint64_t> StoredStamps{0};

// The new stamp equals the count after the increment, so the first is 1 and StoredStampCount
// returns the latest one handed out.
std::uint64_t NextStoredStamp() noexcept {
  return StoredStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// ---- TEntity ------------------------------------------------------------------------------------

TEntity::TEntity() : _identity(NextEntityIdentity()), _storedStamp(NextStoredStamp()), _uid(CreateGUID()) {
  // Both sets get the entity as their controlling object. The entity holds each through its
  // identity and keeps a plain face pointer beside it for direct calls.
  IInterface* controller = this;
  _propertySet = CreatePropertySet(controller);
  _properties = FaceOf<IPropertySet>(_propertySet.get());
  _linkSet = newEntityLinks(controller, this);
  _links = FaceOf<IEntityLinks>(_linkSet.get());
}

TEntity::~TEntity() {
  // No event table may keep the address of an entity that is gone.
  DisconnectEventSource(this);
  // The face pointers hold nothing themselves, so they are cleared before the identities that keep
  // their objects alive.
  _links = nullptr;
  _linkSet = nullptr;
  _properties = nullptr;
  _propertySet = nullptr;
}

// Without references the entity is destroyed at once. Otherwise it leaves the tree now, and the
// last _Release destroys it. A second call does nothing, because the state is no longer ei_normal.
void TEntity::free() noexcept {
  if (_pending != ei_normal) return;
  if (_references.load(std::memory_order_acquire) <= 0) {
    destroy();
    return;
  }
  // Held while it leaves the tree: a reference let go meanwhile must not end it half way.
  _AddRef();
  detach();
  // Set after detach, so that releases during it destroy nothing. The _Release below then destroys
  // the entity if no other reference is left.
  _pending = ei_pending;
  _Release();
}

// Ends in delete this, so no caller may touch the entity afterwards. For an entity that was
// pending, detach runs a second time and finds parent and owner already null.
void TEntity::destroy() noexcept {
  _pending = ei_destroying;
  // References taken and dropped while it is destroyed must not destroy it a second time.
  _references.fetch_add(1, std::memory_order_relaxed);
  detach();
  _links->clear();
  delete this;
}

std::int32_t TEntity::_AddRef() {
  return _references.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A count of zero does not end an entity in the normal state, which lives on in the tree without
// references. Only one that free has marked as pending is destroyed here.
std::int32_t TEntity::_Release() {
  const std::int32_t left = _references.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0 && _pending == ei_pending) destroy();
  return left;
}

bool TEntity::getInterface(const TGUID& iid, void** obj) {
  if (IsAutomationEntityIID(iid)) {
    // A new automation object per query: nothing is cached on the entity.
    const IPtr<IInterface> wrapper = EntityWrapperFactory ? EntityWrapperFactory(this) : nullptr;
    return wrapper && wrapper->QueryInterface(iid, obj) == S_OK;
  }
  return AnswerFace(getNEntity(), iid, obj) || Implements::getInterface(iid, obj);
}

INEntity* TEntity::getNEntity() noexcept {
  return &_nentity;
}

// The stored form.

void TEntity::read(IClassReader& reader) {
  // The stream's root becomes the owner before any field is read. A root of another class is
  // refused, while no root at all leaves the entity without owner.
  TStreamable* root = reader.getRoot();
  auto* owner = dynamic_cast<TEntityOwner*>(root);
  if (root && !owner) throw EInvalidCast();
  setOwner(owner);

  const Version100& version = StreamVersion(reader);
  _name = version.readRawString(reader);
  std::uint8_t locks = 0;
  reader.readBuffer(&locks, 1);
  // Bit n stands for axis n: a byte of 5 (binary 101) locks x and z.
  _locks = {};
  for (TAxis axis : {xAxis, yAxis, zAxis}) {
    if (locks & (1u << axis)) _locks.include(axis);
  }
  // The defaults of streams older than the fields.
  if (!getName().empty() && static_cast<TEntity*>(_parent) == static_cast<TEntity*>(_owner))
    _part_list = true;
  _lock_position = false;

  // The stream holds no field names, so these tests must match those in write in order and
  // condition. A field too new for the stream keeps the value it had before.
  if (IsAtLeast<Version102>(reader)) _use_dimension = ReadBoolean(reader);
  if (IsAtLeast<Version105>(reader)) _price_id = reader.readInteger();
  if (IsAtLeast<Version106>(reader)) _part_list = ReadBoolean(reader);
  if (IsAtLeast<Version110>(reader)) _locked = ReadBoolean(reader);
  if (IsAtLeast<Version112>(reader)) {
    double box[6];
    version.readFixeds(reader, box);
    _obsolete_minmax = TBox{box[0], box[1], box[2], box[3], box[4], box[5]};
    // The six numbers are read in any case to keep the stream position right, but from Version430
    // on they give way to the default box.
    if (IsAtLeast<Version430>(reader)) _obsolete_minmax = DefaultEntityBox;
  }
  if (IsAtLeast<Version326>(reader)) _extras = version.readRawString(reader);
  if (IsAtLeast<Version370>(reader)) _origin_name = version.readRawString(reader);
  if (IsAtLeast<Version419_c>(reader)) _lock_position = ReadBoolean(reader);
  if (IsAtLeast<Version430>(reader)) {
    _uid = reader.readGUID();
    _revision = reader.readGUID();
  }
  if (IsAtLeast<Version433>(reader)) {
    const double x = ReadAngle(version, reader);
    const double y = ReadAngle(version, reader);
    const double z = ReadAngle(version, reader);
    _rotation = TVector_4{{x, y, z, 0}};
    // Just the streams from Version433 up to, but not including, Version435 carry a position here.
    // Skipping these three numbers would shift everything read after them.
    if (!IsAtLeast<Version435>(reader)) {
      const double px = version.readFloat(reader);
      const double py = version.readFloat(reader);
      const double pz = version.readFloat(reader);
      _obsolete_position = MakeVector(px, py, pz);
    }
  }
  if (IsAtLeast<Version449>(reader)) {
    IPtr<IInterface> set = reader.readNewInterface(this);
    // The face is checked before either member is replaced, so an object of the wrong kind leaves
    // the old set and its pointer intact.
    IPropertySet* properties = FaceOf<IPropertySet>(set.get());
    if (!properties) throw EInvalidCast();
    _propertySet = std::move(set);
    _properties = properties;
    // The hidden flag is a property, so exchanging the whole set may change what is visible.
    CountTreeChange();
  }
  if (IsAtLeast<Version600>(reader)) _mirrored = ReadBoolean(reader);
  if (reader.getFlags() & UndoSnapshotFlag) _tag = reader.readInteger();
  noteStoredChange();
}

// An existing object may be filled from a stream again only if nobody can notice: it is no group,
// is not on its way out, and has neither references nor guards.
bool TEntity::canReadAgain() {
  if (!readsAgain() || asGroup() || _pending != ei_normal || _references.load(std::memory_order_acquire) != 0)
    return false;
  const TEventTargets<IEntityEvents> guards = EventTargets<IEntityEvents>(this);
  return guards.begin() == guards.end();
}

// The names are collected first, so that the set is not walked by index while setLink changes it.
void TEntity::dropOwnLinks() {
  if (_links->getCount() == 0) return;
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < _links->getCount(); ++i) names.push_back(_links->getName(i));
  for (const std::string& name : names) _links->setLink(name, nullptr);
}

// Resets what read leaves alone, or sets for some stream versions only, so that no value of the
// earlier content remains. The two obsolete fields are of the second kind.
void TEntity::prepareReadAgain() {
  dropOwnLinks();
  flags = {};
  LOD = 0;
  _obsolete_minmax = DefaultEntityBox;
  _obsolete_position = {};
  // No record kept from before may stand for what it reads.
  noteStoredChange();
}

void TEntity::write(IClassWriter& writer) {
  const Version100& version = StreamVersion(writer);
  // Streams before Version387 get an empty name in place of the InheritedName marker.
  const bool nameless = !IsAtLeast<Version387>(writer) && _name.toUtf8() == InheritedName;
  version.writeRawString(writer, nameless ? TRawString() : _name);
  const auto locks = static_cast<std::uint8_t>(_locks.bits());
  writer.writeBuffer(&locks, 1);
  if (IsAtLeast<Version102>(writer)) WriteBoolean(writer, _use_dimension);
  if (IsAtLeast<Version105>(writer)) writer.writeInteger(_price_id);
  if (IsAtLeast<Version106>(writer)) WriteBoolean(writer, _part_list);
  if (IsAtLeast<Version110>(writer)) WriteBoolean(writer, _locked);
  if (IsAtLeast<Version112>(writer)) {
    const TBox& b = _obsolete_minmax;
    const double box[6] = {b.xMin, b.yMin, b.zMin, b.xMax, b.yMax, b.zMax};
    version.writeFixeds(writer, box);
  }
  if (IsAtLeast<Version326>(writer)) version.writeRawString(writer, _extras);
  if (IsAtLeast<Version370>(writer)) version.writeRawString(writer, _origin_name);
  if (IsAtLeast<Version419_c>(writer)) WriteBoolean(writer, _lock_position);
  if (IsAtLeast<Version430>(writer)) {
    writer.writeGUID(_uid);
    writer.writeGUID(_revision);
  }
  if (IsAtLeast<Version433>(writer)) {
    version.writeFloat(writer, _rotation.x);
    version.writeFloat(writer, _rotation.y);
    version.writeFloat(writer, _rotation.z);
    if (!IsAtLeast<Version435>(writer)) {
      // The corner written here is the box minimum; read puts it into _obsolete_position.
      const TBox box = getBox();
      version.writeFloat(writer, box.xMin);
      version.writeFloat(writer, box.yMin);
      version.writeFloat(writer, box.zMin);
    }
  }
  if (IsAtLeast<Version449>(writer)) writer.writeNewInterface(_propertySet.get());
  if (IsAtLeast<Version600>(writer)) WriteBoolean(writer, _mirrored);
  if (writer.getFlags() & UndoSnapshotFlag) writer.writeInteger(_tag);
}

void TEntity::readTrailer(IClassReader& reader) {
  TStreamable::readTrailer(reader);
  if (IsAtLeast<Version502>(reader)) query<IStreamable>(_linkSet.get())->read(reader);
}

void TEntity::writeTrailer(IClassWriter& writer) {
  TStreamable::writeTrailer(writer);
  if (IsAtLeast<Version502>(writer)) query<IStreamable>(_linkSet.get())->write(writer);
}

// Events of the parts.

void TEntity::linkDeleted(IEntityLinks*, std::string_view name) {
  // Each hook is given a wrapper of its own, which the temporary pointer holds until the call
  // returns.
  if (EntityWrapperFactory) {
    CallHooks<IDeleteLinkHook>(
        [&](IDeleteLinkHook& hook) { hook.execute(EntityWrapperFactory(this).get(), name); });
  }
  CallHooks<INHook_after_link_deleted>(
      [&](INHook_after_link_deleted& hook) { hook.execute(getNEntity(), name); });
}

void TEntity::linkChanged(IEntityLinks*, std::string_view name) {
  if (EntityWrapperFactory) {
    CallHooks<IChangeLinkHook>(
        [&](IChangeLinkHook& hook) { hook.execute(EntityWrapperFactory(this).get(), name); });
  }
  CallHooks<INHook_after_link_changed>(
      [&](INHook_after_link_changed& hook) { hook.execute(getNEntity(), name); });
}

void TEntity::propertiesChanged(IPropertySet*) {
  changed(true, true);
}

// The tree.

void TEntity::detach() {
  // The entity leaves whatever its guards do: one that fails is logged and the others are told.
  for (const IPtr<IEntityEvents>& guard : EventTargets<IEntityEvents>(this)) {
    try {
      guard->entityDetached(this);
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  }
  // The parent goes first, while the owner is still known: the change that setParent reports
  // renews the revision through the owner.
  setParent(nullptr);
  setOwner(nullptr);
  _links->clear();
}

void TEntity::setOwner(TEntityOwner* owner) {
  if (owner == _owner) return;
  if (_owner) _owner->unregisterEntity(this);
  _owner = owner;
  if (_owner) _owner->registerEntity(this);
}

void TEntity::setParent(TGroup* group) {
  if (group == _parent) return;
  if (group && (group == this || IsDescendantOf(group, asGroup()))) {
    throw EInvalidParent("A group cannot be put inside itself");
  }
  // This check and the one above run before anything is altered, so a refused move leaves the tree
  // as it was.
  if (group) CheckGroupNesting(GroupNesting(group), this);
  // The new parent must not free itself for being empty while the entity is on its way; a flag
  // set by a move into it that is still under way stays set.
  const bool guarded = group && !group->flags.contains(entityNoSepuku);
  if (guarded) group->flags.include(entityNoSepuku);
  try {
    if (_parent) _parent->removeChild(this);  // may free the old parent
    // Set before addChild, since the change reported from there may lead to code that asks for the
    // parent.
    _parent = group;
    if (group) group->addChild(this);
  } catch (...) {
    if (guarded) group->flags.exclude(entityNoSepuku);
    throw;
  }
  if (guarded) group->flags.exclude(entityNoSepuku);
  changed(true, true);
}

// An entity that takes no part in dimensions shrinks to the centre of its box. It still has a
// place, but no extent to measure.
TBox TEntity::getDimensionBox() {
  const TBox box = getBox();
  return _use_dimension ? box : PointBox(BoxCenter(box));
}

void TEntity::fitToBox(const TBox&) {
  changed(true, true);
}

bool TEntity::overlapsBoxOf(TEntity* other) {
  if (other == this || getInsideSelection()) return false;
  return BoxesIntersect(getBox(), other->getBox());
}

// The roles are swapped so that the other entity's test decides: a group there goes on to its
// members, while this entity stands for its whole box.
bool TEntity::collidesWith(TEntity* other) {
  return other->overlapsBoxOf(this);
}

// Entities flagged entityCollides, the mover itself and everything inside the selection are no
// obstacle. Otherwise the three distances are cut in place, and true means that this entity
// limited the move.
bool TEntity::limitMove(TEntity* mover, double& dx, double& dy, double& dz) {
  if (flags.contains(entityCollides) || mover == this || getInsideSelection()) return false;
  return ClipBoxMovement(mover->getBox(), getBox(), dx, dy, dz);
}

void TEntity::clear() {
  _properties->clear();
  _links->clear();
}

// The distances go in as wanted and come out as allowed. Each obstacle works on what the previous
// ones left, so the order of the tests can matter; the index visits in child order, like the plain
// loop. The swept region is computed from the full move, before the first obstacle cuts it.
bool TEntity::canMoveBy(double& dx, double& dy, double& dz) {
  if (_lock_position) {
    dx = dy = dz = 0;
    return false;
  }
  if (getUncollides() || !_owner) return true;
  bool result = true;
  const auto test = [&](TEntity* other) {
    if (other->getUnselectable() || other->getUncollidable()) return;
    if (other->limitMove(this, dx, dy, dz)) result = false;
  };
  if (TCollisionIndex* index = _owner->getCollisionIndex()) {
    index->forEachNear(SweptBox(getBox(), dx, dy, dz), test);
  } else {
    for (std::int32_t i = 0; i < _owner->getChildCount(); ++i) test(_owner->getChild(i));
  }
  return result;
}

void TEntity::getZones(TAxis axis, CZoneList& zoneList) {
  // An entity gives a zone only on the axes it is locked on.
  if (!_locks.contains(axis)) return;
  const TBox box = getBox();
  zoneList.add(box.minima(axis), box.maxima(axis));
}

// Gives the entity and each group above it one common stamp. Unlike changed, it neither renews a
// revision nor raises the owner's change count, so it suits changes that matter to the stored form
// alone.
void TEntity::noteStoredChange() noexcept {
  const std::uint64_t stamp = NextStoredStamp();
  for (TEntity* entity = this; entity; entity = entity->_parent) entity->_storedStamp = stamp;
}

void TEntity::changed(bool newRevision, bool update) {
  // Only the entity's own stamp: the change climbs, and each group above takes its own.
  _storedStamp = NextStoredStamp();
  if (newRevision) renewRevision(_revision);
  if (!_parent) return;
  // The top-level entity is noted before the owner counts the change. For an entity inside a group
  // G of the project, G's own changed notes G and the owner then counts one change, which keeps
  // notes and counts equal for the collision index.
  if (_owner && _parent == _owner) _owner->childChanged(this);
  _parent->changed(newRevision, update);
}

void TEntity::resourceChanged(IInterface*) {}

// Only the stored angles are turned here, and the centre has no effect on them. A group also
// passes the same turn and centre on to its children.
void TEntity::rotateAround(double, double, double, double aX, double aY, double aZ) {
  // The quaternions take the angles in the order y, x, z.
  const TQuaternion stored = QuaternionFromEuler(_rotation.y, _rotation.x, _rotation.z);
  const TQuaternion turn = QuaternionFromEuler(aY, aX, aZ);
  double x = 0, y = 0, z = 0;
  QuaternionToEuler(MultiplyQuaternions(stored, turn), y, x, z);
  _rotation = TVector_4{{x, y, z, 0}};
  changed(false, true);
}

void TEntity::getSizes(double& length, double& width, double& depth) {
  computeSizes(length, width, depth);
}

// Three exchanges sort the box extents in falling order. An entity of 18 by 200 by 700 goes
// through 200, 18, 700 and 700, 18, 200 to length 700, width 200 and depth 18.
void TEntity::computeSizes(double& length, double& width, double& depth) {
  const TBox box = getBox();
  length = BoxExtent(box, xAxis);
  width = BoxExtent(box, yAxis);
  depth = BoxExtent(box, zAxis);
  if (length < width) std::swap(length, width);
  if (length < depth) std::swap(length, depth);
  if (width < depth) std::swap(width, depth);
}

// An entity without owner keeps its old revision, since new ones come from the owner.
void TEntity::renewRevision(TGUID& revision) {
  if (_owner) _owner->newRevision(revision);
}

// Reports the change without asking for a new revision, as turning does; nothing is shifted here.
void TEntity::moveBy(double, double, double) {
  changed(false, true);
}

void TEntity::mirror(const TBox&) {
  // A reflection along x reverses turns about y and z but not those about x. Mirroring twice
  // restores both the angles and the flag.
  _rotation.y = -_rotation.y;
  _rotation.z = -_rotation.z;
  _mirrored = !_mirrored;
  changed(true, true);
}

double TEntity::getLODSize() {
  return BoxDiagonal(getBox());
}

TVector_4 TEntity::getDimensions() {
  const TBox box = getBox();
  return MakeDirection(BoxExtent(box, xAxis), BoxExtent(box, yAxis), BoxExtent(box, zAxis));
}

// The size applies along the entity's own axes, so its rotation is undone, the box fitted and the
// rotation applied again. The angles are copied first because each turn alters _rotation. While
// unrotated, the minimum corner is the one the new size is measured from.
void TEntity::setDimensions(const TVector_4& size) {
  const TVector_4 r = _rotation;
  rotate(r.x, r.y, r.z, false);
  const TBox unrotated = getBox();
  fitToBox(TBox{unrotated.xMin, unrotated.yMin, unrotated.zMin, unrotated.xMin + size.x,
                unrotated.yMin + size.y, unrotated.zMin + size.z});
  rotate(r.x, r.y, r.z, true);
}

TMatrix_4x4 TEntity::getUnrotatedMatrix() {
  const TVector_4 c = BoxCenter(getBox());
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  // The turns must go around the box centre, so it is moved to the origin and back again at the
  // end. They run in the order z, x, y with negated angles, the reverse of RotationMatrix.
  TranslateMatrix(m, -c.x, -c.y, -c.z);
  if (!IsZero(_rotation.z)) RotateMatrixZ(m, -_rotation.z);
  if (!IsZero(_rotation.x)) RotateMatrixX(m, -_rotation.x);
  if (!IsZero(_rotation.y)) RotateMatrixY(m, -_rotation.y);
  TranslateMatrix(m, c.x, c.y, c.z);
  return m;
}

TBox TEntity::get_unrotated_box() {
  return getTransformedBox(MultiplyMatrices(getBoxMatrix(), getUnrotatedMatrix()));
}

TMatrix_4x4 TEntity::getBoxMatrix() {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

void TEntity::rotateLocks(TAxis axis) {
  // A quarter turn about one axis exchanges the other two.
  const TAxis a = axis == xAxis ? yAxis : xAxis;
  const TAxis b = axis == zAxis ? yAxis : zAxis;
  // Both states are read before either is written, otherwise the second would copy the first.
  // Around y, a lock on x alone becomes a lock on z alone.
  const bool hasA = _locks.contains(a);
  const bool hasB = _locks.contains(b);
  hasB ? _locks.include(a) : _locks.exclude(a);
  hasA ? _locks.include(b) : _locks.exclude(b);
}

IPtr<IIterator<TEntity*>> TEntity::getEnumerator() {
  return make<CArrayIterator<TEntity*>>(nullptr);
}

bool TEntity::getHidden() {
  return getFlagProperty(HiddenKey);
}

bool TEntity::getNonvisual() {
  return false;
}

void TEntity::doAccept(INVisitor*) {}

void TEntity::noteModified() {
  if (!_owner) return;
  if (IUndoBuffer* undo = _owner->getUndoBuffer()) undo->changed(1);
}

// Other operations.

void TEntity::add_guard(IEntityEvents* guard) {
  ConnectEvents(this, guard, "entity -> guard");
}

void TEntity::remove_guard(IEntityEvents* guard) {
  DisconnectEvents(this, guard);
}

void TEntity::moveTo(double aX, double aY, double aZ) {
  // The target is the place of the box's minimum corner, the same point that getPosition returns.
  const TBox box = getBox();
  moveBy(aX - box.xMin, aY - box.yMin, aZ - box.zMin);
}

// Forward turns run y, x, z; backward ones run z, x, y with negated angles, so a backward call
// undoes a forward one with the same arguments. Angles of zero are skipped and report no change.
void TEntity::rotate(double cX, double cY, double cZ, double dx, double dy, double dz, bool fwd) {
  const auto turn = [&](double aX, double aY, double aZ) { rotateAround(cX, cY, cZ, aX, aY, aZ); };
  if (fwd) {
    if (!IsZero(dy)) turn(0, dy, 0);
    if (!IsZero(dx)) turn(dx, 0, 0);
    if (!IsZero(dz)) turn(0, 0, dz);
  } else {
    if (!IsZero(dz)) turn(0, 0, -dz);
    if (!IsZero(dx)) turn(-dx, 0, 0);
    if (!IsZero(dy)) turn(0, -dy, 0);
  }
}

void TEntity::rotate(double dx, double dy, double dz, bool fwd) {
  // The centre is taken once for all three turns, because the box, and with it its centre, may
  // change after each.
  const TVector_4 c = BoxCenter(getBox());
  rotate(c.x, c.y, c.z, dx, dy, dz, fwd);
}

void TEntity::rotateTo(double cX, double cY, double cZ, double aX, double aY, double aZ) {
  // A copy is needed, since undoing the old rotation alters _rotation while its angles are still
  // in use.
  const TVector_4 current = _rotation;
  rotate(cX, cY, cZ, current.x, current.y, current.z, false);
  rotate(cX, cY, cZ, aX, aY, aZ, true);
}

void TEntity::rotateTo(double aX, double aY, double aZ) {
  const TVector_4 c = BoxCenter(getBox());
  rotateTo(c.x, c.y, c.z, aX, aY, aZ);
}

void TEntity::unhideAll() {
  setHidden(false);
  for (TEntity* child : getEnumerator()) child->unhideAll();
}

// Flags further down are cleared first, so that the entity's own flag alone hides the whole
// branch.
void TEntity::hide() {
  unhideAll();
  setHidden(true);
}

void TEntity::unhide() {
  unhideAll();
  // Shows the way up: where an ancestor is hidden, its other children are hidden one by one instead.
  for (TEntity* entity = this; TGroup* parent = entity->_parent; entity = parent) {
    if (parent->getInsideHidden()) {
      // To show B in a hidden group of A, B and C, this marks A and C hidden and clears B. The
      // group's own flag is cleared in the next round, when the group is the entity, provided it
      // has a parent.
      for (TEntity* child : parent->getEnumerator()) child->setHidden(child != entity);
    } else {
      entity->setHidden(false);
    }
  }
}

void TEntity::accept(INVisitor* visitor) {
  doAccept(visitor);
}

void TEntity::invalidate() {
  noteModified();
  changed(true, true);
  CallHooks<INHook_after_entity_invalidate>(
      [&](INHook_after_entity_invalidate& hook) { hook.execute(getNEntity()); });
}

// Properties.

std::string TEntity::getName() {
  std::string name = _name.toUtf8();
  // The stored name is then a marker, and the title of the origin file is shown in its place.
  if (name == InheritedName) return FileTitle(_origin_name.toUtf8());
  return name;
}

void TEntity::setName(std::string_view name) {
  if (WriteUtf8Field(_name, name)) changed(true, true);
}

std::string TEntity::getExtras() {
  return _extras.toUtf8();
}

void TEntity::setExtras(std::string_view extras) {
  if (WriteUtf8Field(_extras, extras)) changed(true, true);
}

std::string TEntity::getOriginName() {
  return collapse_path_variables(_origin_name.toUtf8());
}

void TEntity::setOriginName(std::string_view originName) {
  // The path is stored with its variables expanded, and getOriginName collapses them again. Only
  // the stored stamp moves; no change is reported up the tree.
  _origin_name = TRawString::utf8(expand_path_variables(std::string(originName)));
  noteStoredChange();
}

TBox TEntity::getCorrectedDimensionBox() {
  const TBox box = getDimensionBox();
  return IsBoxFlat(box) ? getBox() : box;
}

void TEntity::setPartList(bool value) {
  if (value == _part_list) return;
  _part_list = value;
  changed(true, false);
}

// The computed size is scaled by 0.0001, so 7000 becomes 0.7, and handed to getFloat together with
// the key. getWidth and getDepth do the same with the other two sizes.
double TEntity::getLength() {
  double length = 0, width = 0, depth = 0;
  getSizes(length, width, depth);
  return static_cast<double>(_properties->getFloat(LengthKey, length * 0.0001));
}

double TEntity::getWidth() {
  double length = 0, width = 0, depth = 0;
  getSizes(length, width, depth);
  return static_cast<double>(_properties->getFloat(WidthKey, width * 0.0001));
}

double TEntity::getDepth() {
  double length = 0, width = 0, depth = 0;
  getSizes(length, width, depth);
  return static_cast<double>(_properties->getFloat(DepthKey, depth * 0.0001));
}

double TEntity::getArea() {
  return getLength() * getWidth();
}

double TEntity::getVolume() {
  return getLength() * getWidth() * getDepth();
}

TVector_4 TEntity::getPosition() {
  const TBox box = getBox();
  return MakeVector(box.xMin, box.yMin, box.zMin);
}

void TEntity::setPosition(const TVector_4& position) {
  moveTo(position.x, position.y, position.z);
}

void TEntity::setRotation(const TVector_4& rotation) {
  rotateTo(rotation.x, rotation.y, rotation.z);
}

// Finds where the minimum corner of the unrotated box lies once the entity is turned. The vector
// from that corner to the centre is turned by the current angles and then subtracted from the
// centre, around which the box was unrotated.
TVector_4 TEntity::getReference() {
  const TVector_4 c = BoxCenter(getBox());
  const TBox unrotated = getUnrotatedBox(c.x, c.y, c.z, _rotation.x, _rotation.y, _rotation.z);
  const TVector_4 d = MakeDirection(c.x - unrotated.xMin, c.y - unrotated.yMin, c.z - unrotated.zMin);
  const TVector_4 turned = TransformVector(RotationMatrix(_rotation), d);
  return MakeVector(c.x - turned.x, c.y - turned.y, c.z - turned.z);
}

std::int32_t TEntity::getChildIndex() {
  return _parent ? _parent->getChildren()->indexOf(this) : -1;
}

// A negative index means the last place: with 4 children, -1 moves the entity to 3. An index of 4
// or more throws before anything moves. No change is reported from here, which is why an opening
// collision scope compares the order of the children itself.
void TEntity::setChildIndex(std::int32_t index) {
  if (!_parent) return;
  IEntityList* children = _parent->getChildren();
  const std::int32_t count = children->getCount();
  if (index >= count) {
    throw EChildIndex("Child index out of bounds (" + std::to_string(index) + "): the group has " +
                      std::to_string(count) + " children");
  }
  children->move(children->indexOf(this), index < 0 ? count - 1 : index);
  noteStoredChange();
}

bool TEntity::getInsideSelection() {
  for (const TEntity* entity = this; entity; entity = entity->_parent) {
    if (entity->_selected) return true;
  }
  return false;
}

// Any text counts as set, even "0"; only an empty value means off. setFlagProperty writes "1" or
// an empty text accordingly.
bool TEntity::getFlagProperty(std::string_view key) {
  return !_properties->getValue(key).empty();
}

void TEntity::setFlagProperty(std::string_view key, bool value) {
  _properties->setValue(key, value ? "1" : "");
}

bool TEntity::getMute() {
  return getFlagProperty(MutedKey);
}
void TEntity::setMute(bool value) {
  setFlagProperty(MutedKey, value);
}
bool TEntity::getVolatile() {
  return getFlagProperty(VolatileKey);
}
void TEntity::setVolatile(bool value) {
  setFlagProperty(VolatileKey, value);
}
bool TEntity::getUncollidable() {
  return getFlagProperty(NoCollisionsPassiveKey);
}
void TEntity::setUncollidable(bool value) {
  setFlagProperty(NoCollisionsPassiveKey, value);
}
bool TEntity::getUncollides() {
  return getFlagProperty(NoCollisionsActiveKey);
}
void TEntity::setUncollides(bool value) {
  setFlagProperty(NoCollisionsActiveKey, value);
}
void TEntity::setHidden(bool value) {
  setFlagProperty(HiddenKey, value);
}

bool TEntity::collideHidden() {
  return _owner && _owner->getCollideHidden();
}

// canMoveBy passes over such entities, so a hidden one stops a move only if the owner lets hidden
// entities collide.
bool TEntity::getUnselectable() {
  return getMute() || (getHidden() && !collideHidden());
}

bool TEntity::getInsideHidden() {
  for (TEntity* entity = this; entity; entity = entity->_parent) {
    if (entity->getHidden()) return true;
  }
  return false;
}

bool TEntity::getSnappable() {
  return !getInsideHidden() || collideHidden();
}

bool TEntity::getSomethingHidden() {
  if (getHidden()) return true;
  for (TEntity* child : getEnumerator()) {
    if (child->getSomethingHidden()) return true;
  }
  return false;
}

// ---- TGroup -------------------------------------------------------------------------------------

TGroup::TGroup() : _children(make<CEntityList>()) {}

TGroup::~TGroup() = default;

bool TGroup::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<INGroup>(&_ngroup, iid, obj) || TEntity::getInterface(iid, obj);
}

INEntity* TGroup::getNEntity() noexcept {
  return &_ngroup;
}

// The base part comes first because it sets the owner. Each child is then attached to this group
// as soon as it has been read.
void TGroup::read(IClassReader& reader) {
  TEntity::read(reader);
  const std::int32_t count = reader.readCount(4);
  for (std::int32_t i = 0; i < count; ++i) ReadEntityInto(reader, this);
  // Streams from Version107 up to, but not including, Version110 keep the lock after the children;
  // from Version110 on it belongs to the base part.
  if (IsAtLeast<Version107>(reader) && !IsAtLeast<Version110>(reader)) setLocked(ReadBoolean(reader));
}

void TGroup::write(IClassWriter& writer) {
  TEntity::write(writer);
  // Volatile children are not stored. They are sorted out first because the count, which read
  // relies on, is written ahead of the children.
  std::vector<TEntity*> stored;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (!getChild(i)->getVolatile()) stored.push_back(getChild(i));
  }
  writer.writeInteger(static_cast<std::int32_t>(stored.size()));
  for (TEntity* child : stored) writer.writeVersionInfo(child);
  if (IsAtLeast<Version107>(writer) && !IsAtLeast<Version110>(writer)) WriteBoolean(writer, getLocked());
}

// The children are freed while the group is still in the tree; afterwards the group itself leaves.
void TGroup::detach() {
  clear();
  TEntity::detach();
}

void TGroup::setOwner(TEntityOwner* owner) {
  TEntity::setOwner(owner);
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->setOwner(owner);
}

TBox TGroup::getTransformedBox(const TMatrix_4x4& matrix) {
  TBox result;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    TEntity* child = getChild(i);
    if (ExcludeSelectedFromGroupBoxes && child->getSelected()) continue;
    UnionBox(result, child->getTransformedBox(MultiplyMatrices(child->getBoxMatrix(), matrix)));
  }
  return result;
}

// With no children, or with all of them left out, the result is the box as TBox is first
// constructed.
TBox TGroup::getBox() {
  TBox result;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    TEntity* child = getChild(i);
    if (ExcludeSelectedFromGroupBoxes && child->getSelected()) continue;
    UnionBox(result, child->getBox());
  }
  return result;
}

TBox TGroup::getDimensionBox() {
  // Starting from the centre gives the group a place even when it takes no part in dimensions. If
  // it does, the children's boxes extend that point.
  TBox result = PointBox(BoxCenter(getBox()));
  if (!getUseDimension()) return result;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    TEntity* child = getChild(i);
    if (ExcludeSelectedFromGroupBoxes && child->getSelected()) continue;
    UnionBox(result, child->getDimensionBox());
  }
  return result;
}

// The scaling is left to the owner, so a group without one ignores the call. The owner gets the
// differences in extent, not the new sizes: from 5000 to 6000 on x is a change of about 1000.
void TGroup::fitToBox(const TBox& box) {
  TEntityOwner* owner = getOwner();
  if (!owner) return;
  const TBox current = getBox();
  double change[3];
  for (TAxis axis : {xAxis, yAxis, zAxis})
    change[axis] = (BoxExtent(box, axis) * 0.0001 - BoxExtent(current, axis) * 0.0001) * 10000;
  owner->scaleGroupBy(this, change[0], change[1], change[2]);
}

// The box of the whole group is a quick first test. Its members then decide, so an entity standing
// in a gap between them does not overlap.
bool TGroup::overlapsBoxOf(TEntity* other) {
  if (!TEntity::overlapsBoxOf(other)) return false;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (getChild(i)->overlapsBoxOf(other)) return true;
  }
  return false;
}

// Here this group's members are each tested against the other entity, which for a group there
// looks into its members in turn.
bool TGroup::collidesWith(TEntity* other) {
  if (!TEntity::collidesWith(other)) return false;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (getChild(i)->collidesWith(other)) return true;
  }
  return false;
}

bool TGroup::limitMove(TEntity* mover, double& dx, double& dy, double& dz) {
  // The group's box is tried on copies, so that it cannot shorten the real move. Only the members
  // cut dx, dy and dz, and the loop does not stop at the first, since a later one may cut further.
  double x = dx, y = dy, z = dz;
  if (!TEntity::limitMove(mover, x, y, z)) return false;
  bool cut = false;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (getChild(i)->limitMove(mover, dx, dy, dz)) cut = true;
  }
  return cut;
}

void TGroup::clear() {
  TEntity::clear();
  // The list is emptied before the children go, so that nothing they tell on their way out finds
  // children that are already gone.
  std::vector<TEntity*> children;
  children.reserve(static_cast<std::size_t>(getChildCount()));
  for (std::int32_t i = 0; i < getChildCount(); ++i) children.push_back(getChild(i));
  if (!children.empty()) CountTreeChange();
  _children->clear();
  noteStoredChange();
  for (TEntity* child : children) {
    // With the parent already null, the child's way out does not call removeChild, which could
    // free this group for being empty in the middle of the loop.
    child->_parent = nullptr;
    child->free();
  }
}

bool TGroup::canMoveBy(double& dx, double& dy, double& dz) {
  if (getLockPosition()) {
    dx = dy = dz = 0;
    return false;
  }
  // The trial with the group's box works on copies, because a cut against that box may be one that
  // no member needs.
  double x = dx, y = dy, z = dz;
  if (TEntity::canMoveBy(x, y, z)) return true;
  // Something touches the group's box: only its members' own boxes may stop the move.
  bool result = true;
  // The call stands before the && so that each child is asked even after one was stopped; every
  // one of them may shorten the move further.
  for (std::int32_t i = 0; i < getChildCount(); ++i) result = getChild(i)->canMoveBy(dx, dy, dz) && result;
  return result;
}

void TGroup::getZones(TAxis axis, CZoneList& zoneList) {
  TEntity::getZones(axis, zoneList);
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->getZones(axis, zoneList);
}

void TGroup::rotateAround(double cX, double cY, double cZ, double aX, double aY, double aZ) {
  TEntity::rotateAround(cX, cY, cZ, aX, aY, aZ);
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->rotateAround(cX, cY, cZ, aX, aY, aZ);
}

TBox TGroup::getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) {
  TBox result;
  for (std::int32_t i = 0; i < getChildCount(); ++i)
    UnionBox(result, getChild(i)->getUnrotatedBox(cX, cY, cZ, aX, aY, aZ));
  return result;
}

// A child whose text holds a size tag sets that size for the group, with the largest of its own
// three. For each tag the first child that carries it wins, and the loop ends once all three are
// found. A child of 18 by 200 by 700 tagged "{GroupDepth}" makes the depth 700, so the results
// need not be in falling order. "{GroupHeight}" counts as "{GroupLength}" because the text is
// normalised first.
void TGroup::computeSizes(double& length, double& width, double& depth) {
  TEntity::computeSizes(length, width, depth);
  bool haveLength = false, haveWidth = false, haveDepth = false;
  for (std::int32_t i = 0; i < getChildCount() && !(haveLength && haveWidth && haveDepth); ++i) {
    TEntity* child = getChild(i);
    const std::string text = NormalizeSizeTagText(child->getExtras());
    const auto largestOf = [child] {
      double l = 0, w = 0, d = 0;
      child->computeSizes(l, w, d);
      return std::max({l, w, d});
    };
    if (!haveLength && TextHasTag("{GroupLength}", text)) {
      length = largestOf();
      haveLength = true;
    }
    if (!haveWidth && TextHasTag("{GroupWidth}", text)) {
      width = largestOf();
      haveWidth = true;
    }
    if (!haveDepth && TextHasTag("{GroupDepth}", text)) {
      depth = largestOf();
      haveDepth = true;
    }
  }
}

void TGroup::moveBy(double dx, double dy, double dz) {
  TEntity::moveBy(dx, dy, dz);
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->moveBy(dx, dy, dz);
}

void TGroup::mirror(const TBox& MBox) {
  TEntity::mirror(MBox);
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->mirror(MBox);
}

void TGroup::rotateLocks(TAxis axis) {
  TEntity::rotateLocks(axis);
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->rotateLocks(axis);
}

IPtr<IIterator<TEntity*>> TGroup::getEnumerator() {
  return _children->getEnumerator();
}

// Without a flag of its own a group is hidden once all its children are, which also makes an empty
// group hidden. Adding or removing a child can therefore change the answer.
bool TGroup::getHidden() {
  if (getFlagProperty(HiddenKey)) return true;
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (!getChild(i)->getHidden()) return false;
  }
  return true;
}

bool TGroup::getNonvisual() {
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (!getChild(i)->getNonvisual()) return false;
  }
  return true;
}

// leaveGroup follows each visitGroup that returned true, even when a child's visit throws, so a
// visitor can keep a balanced stack. After a false answer neither the children nor leaveGroup are
// called.
void TGroup::doAccept(INVisitor* visitor) {
  if (!visitor->visitGroup(getNGroup())) return;
  try {
    for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->accept(visitor);
  } catch (...) {
    visitor->leaveGroup(getNGroup());
    throw;
  }
  visitor->leaveGroup(getNGroup());
}

// Only the list is changed here. setParent has already set the entity's parent pointer, so calling
// this on its own would leave the two sides in disagreement.
void TGroup::addChild(TEntity* entity) {
  _children->add(entity);
  CountTreeChange();
  changed(true, true);
}

// Called by setParent while the entity still names this group as its parent. Losing the last child
// may end the group, so the caller must not count on it afterwards.
void TGroup::removeChild(TEntity* entity) {
  _children->remove(entity);
  CountTreeChange();
  if (getOwner() && getChildCount() == 0 && mayFreeWhenEmpty()) {
    free();  // nothing of the group may be touched after this
    return;
  }
  changed(true, true);
}

// Takes many children out in one pass and reports a single change. Those that leave lose their
// parent but are not freed, and the rest keep their order. Entities in the set that are not
// children here have no effect.
void TGroup::releaseChildren(const std::unordered_set<TEntity*>& leaving) {
  std::vector<TEntity*> kept;
  kept.reserve(std::size_t(getChildCount()));
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    TEntity* child = getChild(i);
    if (leaving.contains(child)) {
      child->_parent = nullptr;
    } else {
      kept.push_back(child);
    }
  }
  if (std::int32_t(kept.size()) == getChildCount()) return;
  CountTreeChange();
  _children->truncate();
  for (TEntity* child : kept) _children->add(child);
  noteStoredChange();
  if (getOwner() && getChildCount() == 0 && mayFreeWhenEmpty()) {
    free();  // nothing of the group may be touched after this
    return;
  }
  changed(true, true);
}

// The flag forbids freeing outright, and the handler is then not asked. Otherwise the handler can
// keep the group by clearing canFree.
bool TGroup::mayFreeWhenEmpty() {
  if (flags.contains(entityNoSepuku)) return false;
  bool canFree = true;
  if (_onBecameEmpty) {
    // A handler that fails keeps the group: whoever installed it may still refer to it.
    try {
      _onBecameEmpty(this, canFree);
    } catch (...) {
      HandleApplicationException(std::current_exception());
      canFree = false;
    }
  }
  return canFree;
}

// ---- TEntityOwner -------------------------------------------------------------------------------

void TEntityOwner::changed(bool newRevision, bool update) {
  // Changes that climb the tree end here, and the collision index compares this count with the
  // changes noted to it.
  ++_changes;
  TGroup::changed(newRevision, update);
}

TEntityOwner::TEntityOwner() = default;
TEntityOwner::~TEntityOwner() = default;

// Null outside a scope sends callers to the plain loop over all children. Inside one the index
// exists, because the scope's constructor made it, and it is refreshed before each use if anything
// has changed, without comparing the order of the children.
TCollisionIndex* TEntityOwner::getCollisionIndex() {
  if (_collisionScopes == 0) return nullptr;
  if (_collisionIndex->changes() != _changes) _collisionIndex->update(*this, _changes, false);
  return _collisionIndex.get();
}

void TEntityOwner::childChanged(TEntity* child) {
  // Before the first scope there is no index to tell, and the one made then takes all boxes
  // anyway.
  if (_collisionIndex) _collisionIndex->noteChanged(child);
}

void TEntityOwner::changedAfterChildren(bool newRevision, bool update) {
  // Counted as noted: should the notice lead to other changes, the counts differ and the index is
  // built again.
  if (_collisionIndex) _collisionIndex->noteOwnChange();
  changed(newRevision, update);
}

// Visitors must test the region themselves, since without an open scope every child is visited,
// however far away it is.
void TEntityOwner::forEachChildNear(const TBox& region, const std::function<void(TEntity*)>& visit) {
  if (TCollisionIndex* index = getCollisionIndex()) {
    index->forEachNear(region, visit);
  } else {
    for (std::int32_t i = 0; i < getChildCount(); ++i) visit(getChild(i));
  }
}

// ---- Small operations ---------------------------------------------------------------------------

float3 AllAxesModifiers() {
  return {1, 1, 1};
}

float3 FacePlaneModifiers(TFace face) {
  float3 modifiers = AllAxesModifiers();
  // Faces three apart share an axis: 1 and 4 both clear the y component and leave x and z at 1.
  modifiers[int(face) % 3] = 0;
  return modifiers;
}

// An entity does not count as its own descendant, so setParent checks that case separately.
bool IsDescendantOf(const TEntity* entity, const TGroup* group) {
  if (!entity || !group) return false;
  for (const TGroup* parent = entity->getParent(); parent; parent = parent->getParent()) {
    if (parent == group) return true;
  }
  return false;
}

std::uint64_t StoredStampCount() noexcept {
  return StoredStamps.load(std::memory_order_relaxed);
}

std::uint64_t HiddenStateRevision() noexcept {
  // Both counts only grow, so their sum changes whenever either does.
  return PropertySetChanges() + TreeChanges.load(std::memory_order_relaxed);
}

// An entity that is no group has height 0, a group without inner groups 1, and a group holding
// such a group 2.
int GroupHeight(const TEntity* entity) {
  const TGroup* top = entity->asGroup();
  if (!top) return 0;
  // Without recursion: this runs on whatever stack the caller has.
  std::vector<std::pair<const TGroup*, int>> pending{{top, 1}};
  int height = 0;
  while (!pending.empty()) {
    const auto [group, level] = pending.back();
    pending.pop_back();
    height = std::max(height, level);
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) {
      if (const TGroup* child = group->getChild(i)->asGroup()) pending.emplace_back(child, level + 1);
    }
  }
  return height;
}

// Counts the group itself and the groups above it, but not the owner. Directly under the project a
// group has nesting 1.
int GroupNesting(const TGroup* group) {
  int nesting = 0;
  for (; group; group = group->getParent()) {
    if (!group->isOwner()) ++nesting;
  }
  return nesting;
}

// Adds the levels down to the new parent and those the entity brings along: a group of height 3
// put into one of nesting 2 makes 5 levels, which must not exceed MaxGroupNesting.
void CheckGroupNesting(int nesting, const TEntity* entity) {
  if (nesting + GroupHeight(entity) > MaxGroupNesting) {
    throw EInvalidParent("Groups cannot be nested more than " + std::to_string(MaxGroupNesting) +
                         " levels deep");
  }
}

TEntity* ReadEntityInto(IClassReader& reader, TGroup* group) {
  // One cast, in the check: an object it accepts is an entity.
  TStreamablePtr<TStreamable> obj =
      reader.createObject([](TStreamable& o) { return dynamic_cast<TEntity*>(&o) != nullptr; });
  // The holder gives the entity up only after setParent has succeeded; if that throws, for
  // instance because of too deep nesting, the holder still has it.
  TStreamablePtr<TEntity> entity(static_cast<TEntity*>(obj.release()));
  entity->setParent(group);
  return entity.release();
}

// The other two distances are zero, so only d matters: it comes back as the part of the move that
// is free, and false means that something limited it.
bool CanMoveAlongAxis(TEntity* entity, double& d, TAxis axis) {
  double move[3] = {0, 0, 0};
  move[axis] = d;
  const bool result = entity->canMoveBy(move[0], move[1], move[2]);
  d = move[axis];
  return result;
}

// The order y, x, z is the one a forward rotate uses. Changing it here would also break
// getUnrotatedMatrix, which undoes the turns in reverse.
TMatrix_4x4 RotationMatrix(const TVector_4& angles) {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  RotateMatrixY(m, angles.y);
  RotateMatrixX(m, angles.x);
  RotateMatrixZ(m, angles.z);
  return m;
}

void RegisterGroupClass() {
  GetStreamableRegistry().registerClass(&TGroup::classInfo);
}

}  // namespace quorix
