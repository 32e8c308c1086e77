// The project container on a large project (large_project.h): opening it from a project file and
// from memory, the undo
// snapshot taken after each command (saveState), and an undo step (a whole re-read of a snapshot).
// Each is measured against a bare class-stream read of the same bytes in the same run (the bytes
// read as doubles through the reader, making no objects); the figures are both times and the ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scene/container/large_project.h"
#include "bench/support/references.h"
#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"

namespace quorix {
namespace {

using bench::BuildLargeProject;

std::vector<std::uint8_t> Stored(TContainer& container, std::uint32_t flags) {
  TMemoryStream stream;
  container.saveToStream(stream, &Version615::classInfo, flags);
  return stream.getBytes();
}

template <class Measured>
void Measure(benchmark::State& state, const std::vector<std::uint8_t>& bytes, Measured&& measured) {
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    measured();
    timer.startReference();
    benchmark::DoNotOptimize(bench::ReadBare(bytes));
    timer.stop(state);
  }
  timer.report(state, "ms", "bare_ms");
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The classes are registered before the container is made: its first snapshot stores them.
struct TRegistered {
  TRegistered() { bench::RegisterLargeProjectClasses(); }
};

struct TLargeProject : TRegistered {
  TStreamablePtr<TContainer> container{make<TContainer>(true)};
  TLargeProject() { BuildLargeProject(*container); }
};

void BM_OpenFromMemory(benchmark::State& state) {
  TLargeProject project;
  const std::vector<std::uint8_t> bytes = Stored(*project.container, 0);
  TStreamablePtr<TContainer> opened(make<TContainer>(true));
  Measure(state, bytes, [&] {
    TMemoryStream stream(bytes);
    opened->loadFromStream(stream, &Version100::classInfo, 0, nullptr);
  });
  if (opened->getEntities()->getCount() != bench::kElements + 2 * bench::kGroups)
    state.SkipWithError("elements missing");
}
BENCHMARK(BM_OpenFromMemory)->UseManualTime()->Unit(benchmark::kMillisecond);

// The project file as saving writes it, through the default stored layer; the reference stays the
// bare read of the uncompressed bytes.
void BM_OpenFromFile(benchmark::State& state) {
  TLargeProject project;
  const std::vector<std::uint8_t> bytes = Stored(*project.container, 0);
  const std::string file =
      (std::filesystem::temp_directory_path() / ("quorix-bench-" + std::to_string(getpid()) + ".prj"))
          .string();
  project.container->saveToFile(file, false, true);
  TStreamablePtr<TContainer> opened(make<TContainer>(true));
  Measure(state, bytes, [&] { opened->loadFromFile(file, nullptr, nullptr); });
  std::filesystem::remove(file);
  if (opened->getEntities()->getCount() != bench::kElements + 2 * bench::kGroups)
    state.SkipWithError("elements missing");
}
BENCHMARK(BM_OpenFromFile)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveState(benchmark::State& state) {
  TLargeProject project;
  const std::vector<std::uint8_t> bytes = Stored(*project.container, UndoSnapshotFlag);
  Measure(state, bytes, [&] {
    TMemoryStream stream;
    project.container->saveToStream(stream, &Version615::classInfo, UndoSnapshotFlag);
    benchmark::DoNotOptimize(stream.getSize());
  });
}
BENCHMARK(BM_SaveState)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UndoStep(benchmark::State& state) {
  TLargeProject project;
  IUndoBuffer* undo = project.container->getUndoBuffer();
  undo->clear();
  undo->changed(1);
  project.container->getChild(0)->moveBy(10, 0, 0);
  undo->changed(1);
  const std::vector<std::uint8_t> bytes = Stored(*project.container, UndoSnapshotFlag);
  bool back = true;
  Measure(state, bytes, [&] {
    if (!(back ? undo->undo() : undo->redo())) state.SkipWithError("the undo step failed");
    back = !back;
  });
}
BENCHMARK(BM_UndoStep)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
