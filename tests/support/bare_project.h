// A project that records nothing and has no undo buffer, room or working box: enough for walking
// and measuring an entity tree (benchmarks build trees of thousands of entities on it).
#pragma once

#include "scene/entities/figures.h"

namespace quorix::scene_test {

class TBareProject final : public TEntityOwner {
 public:
  void registerEntity(TEntity*) override {}
  void unregisterEntity(TEntity*) override {}
  void newRevision(TGUID&) override {}
  void scaleGroupBy(TGroup*, double, double, double) override {}
  bool getCollideHidden() override { return false; }
  IUndoBuffer* getUndoBuffer() override { return nullptr; }
  TBox getWorkingBox() override { return {}; }
  TRoom* getRoom() override { return nullptr; }
  void setOwner(TEntityOwner*) override {}
};

}  // namespace quorix::scene_test
