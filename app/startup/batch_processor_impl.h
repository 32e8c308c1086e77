// The chains of batch processors that run over a project after a file was read into it. Start-up
// builds two: the import chain (NewGroupBatch(NewUnlockPositionImportBatch(nullptr))), run after an
// element or selection file was inserted, and the load chain (NewUnlockPositionLoadBatch(nullptr)),
// run after a whole project was loaded. Both make what was read movable again.
#pragma once

#include "core/base/interfaced_objects.h"
#include "scene/container/figures_container.h"

namespace quorix {

// Runs its step, then hands the container to the next processor of the chain.
class TBatchProcessor : public Implements<TSafeInterfacedObject, IBatchProcessor> {
 public:
  explicit TBatchProcessor(IBatchProcessor* next) : fNext(next) {}
  // The base step only hands over.
  void process(TContainer* container) override;

 protected:
  IPtr<IBatchProcessor> fNext;
};

// More than one selected entity becomes one group, which is then the selection.
class TGroupBatch : public TBatchProcessor {
 public:
  using TBatchProcessor::TBatchProcessor;
  void process(TContainer* container) override;
};

class TUnlockPositionBatch : public TBatchProcessor {
 public:
  using TBatchProcessor::TBatchProcessor;

 protected:
  // Clears the position lock of the entity and of everything below it, depth first.
  static void unlock(TEntity* entity);
};

// Unlocks the selected entities with their descendants.
class TUnlockPositionImportBatch : public TUnlockPositionBatch {
 public:
  using TUnlockPositionBatch::TUnlockPositionBatch;
  void process(TContainer* container) override;
};

// Unlocks the project's top-level entities with their descendants.
class TUnlockPositionLoadBatch : public TUnlockPositionBatch {
 public:
  using TUnlockPositionBatch::TUnlockPositionBatch;
  void process(TContainer* container) override;
};

IPtr<IBatchProcessor> NewGroupBatch(IBatchProcessor* next);
IPtr<IBatchProcessor> NewUnlockPositionImportBatch(IBatchProcessor* next);
IPtr<IBatchProcessor> NewUnlockPositionLoadBatch(IBatchProcessor* next);

}  // namespace quorix
