// The project's selection as plug-ins see it: the selection service over the container's selection,
// an iterator that reads an entity list live, and a saved selection that forgets the entities that
// go away and the project too.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "core/base/exception_log.h"
#include "core/base/interfaced_objects.h"
#include "core/geometry/papi_structure.h"
#include "core/runtime/generators.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures_entity_list.h"

namespace quorix {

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

// The project's INSelection: it has no state of its own and finds the container through its
// controller, whose counting it shares.
class CSelection final : public Implements<TSafeContainedObject, INSelection, IStructureUpdate> {
 public:
  using Implements::Implements;

  IPtr<IIterator<INEntity>> getEnumerator() override;
  IPtr<INEntity> getItem(std::int32_t index) override;
  std::int32_t getCount() override;
  TBox getBox() override;
  TBox getDimensionBox() override;
  void setBox(const TBox& box) override;
  void clear() override;
  void delete_() override;
  void add(INEntity* entity) override;
  void remove(INEntity* entity) override;
  IPtr<INEntity> load(std::string_view fileName) override;
  void save(std::string_view fileName) override;
  void moveTo(const float3& point) override;
  void rotate(const float3& angles) override;
  void unrotate(const float3& angles) override;
  IPtr<ISavedSelection> remember() override;

  // A change bracket of the container's selection; its end tells the selection's listeners.
  void beginUpdate() override;
  void endUpdate() override;
  void changed(TNUpdateFlags) override {}

 private:
  TContainer& container();
  // About the centre of the selection box.
  void turn(const float3& angles, bool fwd);
};

// The selection service of the container, as its own identity: the container keeps it through this
// reference, which does not count the container.
IPtr<IInterface> create_selection_service(TContainer* container);

// Calls every registered plug-in of the hook with the selection, in registration order, each in its
// own guard: an error of one goes to the exception log and the next one runs. Only a stop request
// goes on. Nothing runs without a plug-in host.
template <Interface Hook>
void FireSelectionHooks(INSelection* selection) {
  for (const IPtr<Hook>& hook : CPlugins<Hook>::plugins()) {
    try {
      hook->execute(selection);
    } catch (const EStopFiber&) {
      throw;
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  }
}

}  // namespace quorix
