// The editor's host for its benchmarks: a main window that takes what the editor tells it and does
// nothing with it, counting the command updates.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "editor/partsed.h"

namespace quorix::bench {

class TQuietHost final : public Implements<TSafeUncountedObject, IEditorHost> {
 public:
  TEditorMode acceptMode(TEditorMode mode) override { return mode; }
  void setMode(TEditorMode) override {}
  void setFlags(TEditorFlags) override {}
  bool canCloseProject() override { return true; }
  void setStatusTexts(const std::string& origin, const std::string& extent) override {
    benchmark::DoNotOptimize(origin.size() + extent.size());
  }
  void clearStatusTexts() override {}
  void updateCommands(TValidCommands commands) override {
    ++updates;
    benchmark::DoNotOptimize(commands);
  }
  void recreateRenderer() override {}
  TPartsEditor* getEditor() override { return nullptr; }

  std::int64_t updates = 0;
};

}  // namespace quorix::bench
