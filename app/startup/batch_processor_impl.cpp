/*
 * Works on a container through linked steps that group the selection or clear position locks. Each
 * subclass does its own step and then calls TBatchProcessor::process, which passes the same
 * container to fNext; a null fNext ends the chain. The outermost processor therefore runs first,
 * and a group it made is unlocked together with its members by a later step.
 */
#include "app/startup/batch_processor_impl.h"

#include <vector>

namespace quorix {

void TBatchProcessor::process(TContainer* container) {
  if (fNext) fNext->process(container);
}

void TGroupBatch::process(TContainer* container) {
  if (container->getSelection()->getCount() > 1) container->group();
  TBatchProcessor::process(container);
}

void TUnlockPositionBatch::unlock(TEntity* entity) {
  // A stack of its own rather than recursion: how deep a read file nests is up to the file.
  std::vector<TEntity*> pending{entity};
  while (!pending.empty()) {
    TEntity* current = pending.back();
    pending.pop_back();
    current->setLockPosition(false);
    std::vector<TEntity*> children;
    for (const IPtr<IIterator<TEntity*>> it = current->getEnumerator(); it && it->moveNext();)
      children.push_back(it->getCurrent());
    // Children go on the stack in reverse so that the first is popped first: A and B are pushed as
    // B, A, and everything below A is done before B.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

void TUnlockPositionImportBatch::process(TContainer* container) {
  ISelectedEntityList* selection = container->getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) unlock(selection->getItem(i));
  TBatchProcessor::process(container);
}

void TUnlockPositionLoadBatch::process(TContainer* container) {
  for (std::int32_t i = 0; i < container->getChildCount(); ++i) unlock(container->getChild(i));
  TBatchProcessor::process(container);
}

IPtr<IBatchProcessor> NewGroupBatch(IBatchProcessor* next) {
  return make<TGroupBatch>(next);
}

IPtr<IBatchProcessor> NewUnlockPositionImportBatch(IBatchProcessor* next) {
  return make<TUnlockPositionImportBatch>(next);
}

IPtr<IBatchProcessor> NewUnlockPositionLoadBatch(IBatchProcessor* next) {
  return make<TUnlockPositionLoadBatch>(next);
}

}  // namespace quorix
