// The project's selection as plug-ins walk and remember it: an iterator that reads an entity list
// live, and a saved selection that forgets the entities that go away and the project too.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/geometry/papi_structure.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures_entity_list.h"

namespace quorix {

// A selection a plug-in keeps to restore later.
struct ISavedSelection : virtual IInterface {
  static constexpr TGUID iid = "{7948E9DA-8A25-49CC-8007-B41E59A267D6}"_guid;
  virtual IPtr<IIterator<INEntity>> getEnumerator() = 0;
  // Raises ERangeError outside 0 .. getCount() - 1.
  virtual IPtr<INEntity> getItem(std::int32_t index) = 0;
  // The remembered entities still alive.
  virtual std::int32_t getCount() = 0;
  // The selection becomes the remembered entities, in their order; nothing once the project went.
  virtual void restore() = 0;
};

// Walks the list as it is at every step, so that changes made meanwhile are seen.
class CSelectionIterator final : public Implements<TSafeInterfacedObject, IIterator<INEntity>> {
 public:
  explicit CSelectionIterator(IEntityList* list) : _list(list) {}

  IPtr<IIterator<INEntity>> getEnumerator() override { return this; }
  // nullptr off the list.
  IPtr<INEntity> getCurrent() override;
  bool moveNext() override;

 private:
  std::int32_t _current = -1;
  IPtr<IEntityList> _list;
};

class CSavedSelection final : public Implements<TSafeInterfacedObject, IEntityEvents, ISavedSelection> {
 public:
  // Remembers the container's selection, guarding each of its entities and the container.
  explicit CSavedSelection(TContainer* container);

  IPtr<IIterator<INEntity>> getEnumerator() override;
  IPtr<INEntity> getItem(std::int32_t index) override;
  std::int32_t getCount() override { return _entities->getCount(); }
  void restore() override;
  void entityDetached(TEntity* entity) override;

 protected:
  ~CSavedSelection() override;

 private:
  IPtr<IEntityList> _entities;
  TContainer* _container;  // guarded
};

}  // namespace quorix
