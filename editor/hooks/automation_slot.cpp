/*
 * Keeps one record of object-making functions in a function-local static and passes each request
 * on to the matching function. A function that was not set yields nil, so callers may ask before
 * the slot is filled.
 */
#include "editor/hooks/automation_slot.h"

namespace quorix {

namespace {

// Asked and filled on the main thread only.
TAutomationObjects& Slot() {
  static TAutomationObjects slot;
  return slot;
}

}  // namespace

void SetAutomationObjects(TAutomationObjects objects) {
  Slot() = std::move(objects);
}

IPtr<IInterface> ProjectObjectOf(TPartsEditor* editor) {
  const TAutomationObjects& slot = Slot();
  return slot.project ? slot.project(editor) : nullptr;
}

IPtr<IInterface> EntityObjectOf(TEntity* entity) {
  const TAutomationObjects& slot = Slot();
  return entity && slot.entity ? slot.entity(entity) : nullptr;
}

IPtr<IInterface> CurrentSelectionObject() {
  const TAutomationObjects& slot = Slot();
  return slot.currentSelection ? slot.currentSelection() : nullptr;
}

}  // namespace quorix
