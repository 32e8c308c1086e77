// The move step of 500 selected boards on the large project, shared by its benchmarks with either
// renderer: the selection and its room, the drag's start and the timed loop beside its reference, a
// bare TContainer::moveSelectsBy of the same delta with the same checks.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/editor/quiet_host.h"
#include "bench/scene/container/large_project.h"
#include "editor/partsed.h"
#include "editor/partsed_states.h"
#include "scene/container/figures_container.h"

namespace quorix::bench {

inline constexpr int kSelected = 500;
// The working box holds the project with this margin on each side, so no step meets the room's limit.
inline constexpr double kMargin = 20000;
// Pixels of each step along x, alternately there and back.
inline constexpr std::int32_t kStepPixels = 10;

// Builds the large project, gives it room and selects its first kSelected top-level boards: five
// rows of the project's grid.
inline void BuildSelectedLargeProject(TContainer& container) {
  BuildLargeProject(container);
  TBox box = container.getBox();
  box.xMin -= kMargin;
  box.yMin -= kMargin;
  box.zMin -= kMargin;
  box.xMax += kMargin;
  box.yMax += kMargin;
  box.zMax += kMargin;
  container.setWorkingBox(box);
  // One change of the selection: the editor refreshes once, not once per board.
  ISelectedEntityList* selection = container.getSelection();
  selection->beginUpdate();
  container.clearSelects();
  for (int i = kGroups; i < kGroups + kSelected; ++i) container.addToSelection(container.getChild(i));
  selection->endUpdate(true);
}

inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

inline double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Drags the selection through the editor's state machine: the pointer's press(x, y), move(x, y) and
// release(x, y) reach the editor as the program's control hands them on, its settle() runs what the
// main thread does between two pointer events (untimed). The drag starts at start, the steps go
// kStepPixels along x and back. A pointer that also has sliceAlone() (milliseconds) times, after each
// reference, the renderer's part of a step alone: the same refresh request with nothing moved. The
// first step must move the selection along x by expected model
// units within tolerance (a zero or a clamped move measures nothing); every step after it moves the
// same delta, there or back, and its reference moves the selection back by what the step made.
template <class Pointer>
void MeasureMoveSteps(benchmark::State& state, TPartsEditor& editor, TPoint start, double expected,
                      double tolerance, Pointer& pointer) {
  TContainer& container = *editor.getContainer();
  CStateManager& manager = *editor.getStateManager();
  const auto move = [&pointer](std::int32_t x, std::int32_t y) { pointer.move(x, y); };
  const auto settle = [&pointer] { pointer.settle(); };
  manager.setState(&SelectState);
  pointer.press(start.X, start.Y);
  move(start.X + 6, start.Y);
  if (manager.state() != &MoveState || container.getSelection()->getCount() != kSelected) {
    state.SkipWithError("the press did not start a move of the selection");
    pointer.release(start.X + 6, start.Y);
    return;
  }
  // The move that started the drag only changed the state: the selection catches up first.
  move(start.X + 6, start.Y);
  settle();

  std::int32_t x = start.X + 6;
  std::vector<double> steps, bares, slices;
  std::int64_t full = 0;
  double sign = 1;
  const float3 modifiers{1, 0, 1};
  // The same checks as the step: collisions and the room.
  const auto bareMove = [&](double dx) {
    float3 delta{dx, 0, 0};
    container.moveSelectsBy(delta, true, true, false, modifiers, 0);
  };
  const auto made = [&](double before) { return container.getSelectionBox().xMin - before; };
  // One step there and back first: there by the expected delta, back by the same.
  double delta = 0;
  for (double there : {1.0, -1.0}) {
    const double before = container.getSelectionBox().xMin;
    x += static_cast<std::int32_t>(kStepPixels * there);
    move(x, start.Y);
    settle();
    if (there > 0) delta = made(before);
    if (!(std::abs(delta - expected) <= tolerance) || std::abs(made(before) - delta * there) > 1e-6) {
      state.SkipWithError("a step did not move the selection by the expected delta");
      pointer.release(x, start.Y);
      return;
    }
  }
  for (auto _ : state) {
    const double before = container.getSelectionBox().xMin;
    x += static_cast<std::int32_t>(kStepPixels * sign);
    const auto t0 = std::chrono::steady_clock::now();
    move(x, start.Y);
    const auto t1 = std::chrono::steady_clock::now();
    const double moved = made(before);
    if (std::abs(moved - delta * sign) < 1e-6) ++full;
    settle();
    // The bare move of the same delta, the other way: the selection comes back, and the pointer
    // stays where the step left it, so the next step starts there.
    const auto t2 = std::chrono::steady_clock::now();
    bareMove(-moved);
    const auto t3 = std::chrono::steady_clock::now();
    if constexpr (requires { pointer.sliceAlone(); }) slices.push_back(pointer.sliceAlone());
    sign = -sign;
    steps.push_back(Milliseconds(t1 - t0));
    bares.push_back(Milliseconds(t3 - t2));
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  pointer.release(x, start.Y);
  settle();
  const double stepP99 = Percentile(steps, 0.99);
  const double bareP99 = Percentile(bares, 0.99);
  state.counters["step_p99_ms"] = stepP99;
  state.counters["step_median_ms"] = Percentile(steps, 0.5);
  state.counters["bare_p99_ms"] = bareP99;
  state.counters["bare_median_ms"] = Percentile(bares, 0.5);
  state.counters["ratio_p99"] = bareP99 > 0 ? stepP99 / bareP99 : 0;
  state.counters["moved_fraction"] = steps.empty() ? 0 : double(full) / double(steps.size());
  state.counters["delta_units"] = delta;
  if (!slices.empty()) {
    state.counters["slice_p99_ms"] = Percentile(slices, 0.99);
    state.counters["slice_median_ms"] = Percentile(slices, 0.5);
  }
}

}  // namespace quorix::bench
