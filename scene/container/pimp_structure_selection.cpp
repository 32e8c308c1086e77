/*
 * Gives plug-ins the project's selection as a service that checks their input, converts boxes and
 * points to internal units and leaves the work to the container. Enumerators walk a list by
 * position and yield each entity's plug-in face. A saved selection copies the selected entities
 * into its own list and guards them and the container, so that whatever goes away is dropped
 * before a later restore.
 */
#include "scene/container/pimp_structure_selection.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "core/base/exceptions.h"

namespace quorix {

namespace {

// Multiplies a plug-in coordinate into internal units: 0.5 becomes 5000. Angles are passed on
// unscaled.
constexpr double ToModel = 10000;

// Plug-in numbers must be finite: refused before anything changes.
void CheckFinite(std::initializer_list<double> values) {
  // NaN and both infinities raise EInvalidOp; one bad value among several refuses the whole call.
  for (double v : values) {
    if (!std::isfinite(v)) throw EInvalidOp();
  }
}

}  // namespace

// ---- The selection service ---------------------------------------------------------------------

IPtr<IInterface> create_selection_service(TContainer* container) {
  // The container is passed as the owner, which is how container() finds it again.
  CSelection* service = make<CSelection>(static_cast<IInterface*>(container));
  // The object's own identity counts on the object alone.
  return query<IInterface>(static_cast<INSelection*>(service));
}

TContainer& CSelection::container() {
  return *getOwner<TContainer>();
}

IPtr<IIterator<INEntity>> CSelection::getEnumerator() {
  // The iterator walks the live selection list, not a copy, so selecting or unselecting during the
  // walk affects what it yields.
  return make<CSelectionIterator>(container().getSelection());
}

IPtr<INEntity> CSelection::getItem(std::int32_t index) {
  ISelectedEntityList* selection = container().getSelection();
  if (index < 0 || index >= selection->getCount()) throw ERangeError();
  return IPtr<INEntity>(selection->getItem(index)->getNEntity());
}

std::int32_t CSelection::getCount() {
  return container().getSelection()->getCount();
}

TBox CSelection::getBox() {
  return BoxFromModelUnits(container().getSelectionBox());
}

TBox CSelection::getDimensionBox() {
  return BoxFromModelUnits(container().getSelectionDimensionBox());
}

// Works in two steps, a move and then a resize. For a current range of 1000 to 3000 and a target
// of 2000 to 5000, the move is 1000, giving 2000 to 4000, and the resize adds the missing 1000.
void CSelection::setBox(const TBox& box) {
  CheckFinite({box.xMin, box.yMin, box.zMin, box.xMax, box.yMax, box.zMax});
  TContainer& c = container();
  const TBox target = BoxToModelUnits(box);
  const TBox current = c.getSelectionBox();
  const float3 ones{1, 1, 1};
  float3 move{target.xMin - current.xMin, target.yMin - current.yMin, target.zMin - current.zMin};
  c.moveSelectsBy(move, false, false, false, ones, 0);
  // The minimum sides stay where the move put them; the maximum sides take the box's.
  const TBox moved = c.getSelectionBox();
  float3 size;
  // Measured against the box after the move. The modifiers are all 1, so a positive size pushes
  // the maximum side outwards.
  for (TAxis axis : {xAxis, yAxis, zAxis}) size[axis] = BoxExtent(target, axis) - BoxExtent(moved, axis);
  c.scaleSelectsBy(size, false, false, false, ones, 0);
}

void CSelection::clear() {
  container().clearSelects();
}

void CSelection::delete_() {
  container().deleteSelects();
}

void CSelection::add(INEntity* entity) {
  TEntity* object = EntityOf(entity);
  TContainer& c = container();
  // Only an entity of this project may join its selection, which it leaves when it leaves the project.
  if (!object || object == &c || object->getOwner() != &c) throw EInvalidCast();
  c.selectEntity(object);
}

void CSelection::remove(INEntity* entity) {
  // An interface without an entity behind it is ignored here, whereas add raises an error.
  if (TEntity* object = EntityOf(entity)) container().unselectEntity(object);
}

IPtr<INEntity> CSelection::load(std::string_view fileName) {
  TContainer& c = container();
  c.loadSelectsFromFile(std::string(fileName), nullptr, nullptr);
  ISelectedEntityList* selection = c.getSelection();
  // Returns only the first entity selected after loading; the rest are reached through the
  // selection. Nil means the selection is empty.
  return selection->getCount() > 0 ? IPtr<INEntity>(selection->getItem(0)->getNEntity()) : nullptr;
}

void CSelection::save(std::string_view fileName) {
  container().saveSelectsToFile(std::string(fileName), true);
}

void CSelection::moveTo(const float3& point) {
  CheckFinite({point.x, point.y, point.z});
  // The point becomes the centre of the selection's box, not its minimum corner.
  container().moveSelectsTo(point.x * ToModel, point.y * ToModel, point.z * ToModel);
}

void CSelection::rotate(const float3& angles) {
  turn(angles, true);
}

void CSelection::unrotate(const float3& angles) {
  turn(angles, false);
}

void CSelection::turn(const float3& angles, bool fwd) {
  CheckFinite({angles.x, angles.y, angles.z});
  TContainer& c = container();
  // The pivot is the selection's present centre, so the selection turns in place.
  const TVector_4 center = BoxCenter(c.getSelectionBox());
  c.rotateSelects(angles.x, angles.y, angles.z, float3{center.x, center.y, center.z}, fwd);
}

IPtr<ISavedSelection> CSelection::remember() {
  return make<CSavedSelection>(&container());
}

void CSelection::beginUpdate() {
  container().getSelection()->beginUpdate();
}

void CSelection::endUpdate() {
  // Each beginUpdate needs its endUpdate, as restore shows by closing the update on failure too.
  container().getSelection()->endUpdate(true);
}

// ---- Iterating and saved selections ------------------------------------------------------------

IPtr<INEntity> CSelectionIterator::getCurrent() {
  // A position before the start or past the end gives nil rather than an error.
  if (!_list || _current < 0 || _current >= _list->getCount()) return nullptr;
  return IPtr<INEntity>(_list->getItem(_current)->getNEntity());
}

bool CSelectionIterator::moveNext() {
  if (!_list) return false;
  ++_current;
  // The count is read again on every step, so the walk follows a list that grows or shrinks.
  return _current < _list->getCount();
}

CSavedSelection::CSavedSelection(TContainer* container)
    : _entities(CreateEntityList()), _container(container) {
  ISelectedEntityList* selection = container->getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) {
    TEntity* entity = selection->getItem(i);
    _entities->add(entity);
    // The guard brings a call to entityDetached when the entity goes, which keeps the saved list
    // free of dead pointers.
    entity->add_guard(this);
  }
  container->add_guard(this);
}

CSavedSelection::~CSavedSelection() {
  // Guards must come off here, or the entities would later call a destroyed object. Those already
  // detached are no longer in the list.
  for (std::int32_t i = 0; i < _entities->getCount(); ++i) _entities->getItem(i)->remove_guard(this);
  if (_container) _container->remove_guard(this);
}

IPtr<IIterator<INEntity>> CSavedSelection::getEnumerator() {
  return make<CSelectionIterator>(_entities.get());
}

IPtr<INEntity> CSavedSelection::getItem(std::int32_t index) {
  if (index < 0 || index >= _entities->getCount()) throw ERangeError();
  return IPtr<INEntity>(_entities->getItem(index)->getNEntity());
}

void CSavedSelection::restore() {
  // Once the project has gone there is nothing to select in, and the call does nothing.
  if (!_container) return;
  ISelectedEntityList* selection = _container->getSelection();
  // Clearing and reselecting form one update of the list, closed on both the normal and the
  // failing path.
  selection->beginUpdate();
  try {
    _container->clearSelects();
    for (std::int32_t i = 0; i < _entities->getCount(); ++i) _container->selectEntity(_entities->getItem(i));
  } catch (...) {
    selection->endUpdate(true);
    throw;
  }
  selection->endUpdate(true);
}

void CSavedSelection::entityDetached(TEntity* entity) {
  entity->remove_guard(this);
  // The container is guarded like the entities but is not in the list. Clearing the pointer turns
  // restore into a no-op and keeps the destructor from touching it.
  if (entity == _container) {
    _container = nullptr;
    return;
  }
  _entities->remove(entity);
}

}  // namespace quorix
