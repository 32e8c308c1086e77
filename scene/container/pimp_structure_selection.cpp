#include "scene/container/pimp_structure_selection.h"

#include "core/base/exceptions.h"

namespace quorix {

IPtr<INEntity> CSelectionIterator::getCurrent() {
  if (!_list || _current < 0 || _current >= _list->getCount()) return nullptr;
  return IPtr<INEntity>(_list->getItem(_current)->getNEntity());
}

bool CSelectionIterator::moveNext() {
  if (!_list) return false;
  ++_current;
  return _current < _list->getCount();
}

CSavedSelection::CSavedSelection(TContainer* container)
    : _entities(CreateEntityList()), _container(container) {
  ISelectedEntityList* selection = container->getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) {
    TEntity* entity = selection->getItem(i);
    _entities->add(entity);
    entity->add_guard(this);
  }
  container->add_guard(this);
}

CSavedSelection::~CSavedSelection() {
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
  if (!_container) return;
  ISelectedEntityList* selection = _container->getSelection();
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
  if (entity == _container) {
    _container = nullptr;
    return;
  }
  _entities->remove(entity);
}

}  // namespace quorix
