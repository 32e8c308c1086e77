// The project container on large projects (large_project.h) of 1,000, 10,000 and 50,000 elements:
// opening one from a project file and from memory, the undo snapshot taken after each command
// (saveState) and an undo step, after a command that touched one element and after one that
// touched every element. Each is measured against two references in the same run: a bare
// class-stream read of the same bytes (the bytes read as doubles through the reader, making no
// objects) and a memcpy of them; the figures are the times and the ratios. Opening from memory
// has a third, from outside: a DOM parse by RapidJSON of a JSON document holding the same
// elements, with their names, identities, materials, matrices and outlines.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/scene/container/large_project.h"
#include "bench/support/references.h"
#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace quorix {
namespace {

using bench::BuildLargeProject;

std::vector<std::uint8_t> Stored(TContainer& container, std::uint32_t flags) {
  TMemoryStream stream;
  container.saveToStream(stream, &Version615::classInfo, flags);
  return stream.getBytes();
}

// An element as JSON: its class, name and identity; a part's material and matrix, a board's
// thickness and outline; a group's children.
template <class Writer>
void WriteJson(Writer& json, TEntity* entity) {
  json.StartObject();
  json.Key("class");
  const std::string_view className = entity->getClass().getClassName();
  json.String(className.data(), rapidjson::SizeType(className.size()));
  json.Key("name");
  json.String(entity->getName().c_str());
  json.Key("uid");
  json.String(GUIDToString(entity->getUID()).c_str());
  if (auto* part = dynamic_cast<TFreeBase*>(entity)) {
    json.Key("material");
    json.String(part->getMaterialName().c_str());
    json.Key("matrix");
    json.StartArray();
    for (int i = 0; i < 16; ++i) json.Double(part->getMatrix().element(i));
    json.EndArray();
  }
  if (auto* board = dynamic_cast<TFlatShape*>(entity)) {
    json.Key("thickness");
    json.Double(board->getThin());
    json.Key("outline");
    json.StartArray();
    const IPtr<IShapeData> outline = query<IShapeData>(board->getShape());
    for (std::int32_t i = 0; i < outline->getCount(); ++i) {
      const TShapePoint point = outline->getPoint(i);
      json.StartArray();
      json.Double(point.X);
      json.Double(point.Y);
      json.EndArray();
    }
    json.EndArray();
  }
  if (TGroup* group = entity->asGroup()) {
    json.Key("children");
    json.StartArray();
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) WriteJson(json, group->getChild(i));
    json.EndArray();
  }
  json.EndObject();
}

std::string ProjectJson(TContainer& container) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
  json.StartArray();
  for (std::int32_t i = 0; i < container.getChildCount(); ++i) WriteJson(json, container.getChild(i));
  json.EndArray();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The figure, then the bare read, then a memcpy of the bytes, then (given a JSON document) its DOM
// parse, in every iteration; what prepare does first is not timed.
template <class Measured, class Prepare = void (*)()>
void Measure(
    benchmark::State& state, const std::vector<std::uint8_t>& bytes, Measured&& measured,
    Prepare&& prepare = [] {}, const std::string* json = nullptr) {
  bench::TRatioTimer timer;
  std::vector<std::uint8_t> copy(bytes.size());
  double copySeconds = 0;
  double jsonSeconds = 0;
  for (auto _ : state) {
    prepare();
    timer.startFigure();
    measured();
    timer.startReference();
    benchmark::DoNotOptimize(bench::ReadBare(bytes));
    timer.stop(state);
    auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
    copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (json) {
      start = std::chrono::steady_clock::now();
      rapidjson::Document document;
      document.Parse(json->data(), json->size());
      if (document.HasParseError() || document.Size() != rapidjson::SizeType(state.range(0)))
        state.SkipWithError("the JSON document did not parse");
      benchmark::DoNotOptimize(document.Size());
      jsonSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  timer.report(state, "ms", "bare_ms");
  const double ms = state.counters["ms"];
  const double copyMs = copySeconds / static_cast<double>(state.iterations()) * 1000;
  state.counters["memcpy_ms"] = copyMs;
  state.counters["memcpy_ratio"] = ms / copyMs;
  if (json) {
    const double jsonMs = jsonSeconds / static_cast<double>(state.iterations()) * 1000;
    state.counters["json_ms"] = jsonMs;
    state.counters["json_ratio"] = ms / jsonMs;
    state.counters["json_bytes"] = static_cast<double>(json->size());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["us_per_element"] = ms * 1000 / static_cast<double>(state.range(0));
}

// The classes are registered before the container is made: its first snapshot stores them.
struct TRegistered {
  TRegistered() { bench::RegisterLargeProjectClasses(); }
};

// The project, built as one command (its one undo snapshot included); the time that took is a
// counter of every benchmark.
struct TLargeProject : TRegistered {
  TStreamablePtr<TContainer> container{make<TContainer>(true)};
  std::int32_t entities;
  explicit TLargeProject(benchmark::State& state)
      : entities(std::int32_t(state.range(0) + 2 * bench::GroupsOf(int(state.range(0))))) {
    const auto start = std::chrono::steady_clock::now();
    BuildLargeProject(*container, int(state.range(0)));
    state.counters["setup_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
};

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void BM_OpenFromMemory(benchmark::State& state) {
  TLargeProject project(state);
  const std::vector<std::uint8_t> bytes = Stored(*project.container, 0);
  const std::string json = ProjectJson(*project.container);
  TStreamablePtr<TContainer> opened(make<TContainer>(true));
  Measure(
      state, bytes,
      [&] {
        TMemoryStream stream(bytes);
        opened->loadFromStream(stream, &Version100::classInfo, 0, nullptr);
      },
      [] {}, &json);
  if (opened->getEntities()->getCount() != project.entities) state.SkipWithError("elements missing");
}
BENCHMARK(BM_OpenFromMemory)->Apply(Sizes);

// The project file as saving writes it, through the default stored layer; the references stay
// those of the uncompressed bytes.
void BM_OpenFromFile(benchmark::State& state) {
  TLargeProject project(state);
  const std::vector<std::uint8_t> bytes = Stored(*project.container, 0);
  const std::string file =
      (std::filesystem::temp_directory_path() / ("quorix-bench-" + std::to_string(getpid()) + ".prj"))
          .string();
  project.container->saveToFile(file, false, true);
  TStreamablePtr<TContainer> opened(make<TContainer>(true));
  Measure(state, bytes, [&] { opened->loadFromFile(file, nullptr, nullptr); });
  std::filesystem::remove(file);
  if (opened->getEntities()->getCount() != project.entities) state.SkipWithError("elements missing");
}
BENCHMARK(BM_OpenFromFile)->Apply(Sizes);

// A command that moves one element (the first), or every top-level element.
void MoveOne(TContainer& container, double dx) {
  container.getChild(0)->moveBy(dx, 0, 0);
}
void MoveAll(TContainer& container, double dx) {
  for (std::int32_t i = 0; i < container.getChildCount(); ++i) container.getChild(i)->moveBy(dx, 0, 0);
}

// The snapshot the undo buffer takes once the command is done (with the notes an undo step reads
// it by).
template <void (*Command)(TContainer&, double)>
void BM_SaveState(benchmark::State& state) {
  TLargeProject project(state);
  const std::vector<std::uint8_t> bytes = Stored(*project.container, UndoSnapshotFlag);
  IUndoBuffer* undo = project.container->getUndoBuffer();
  double dx = 10;
  Measure(
      state, bytes, [&] { undo->changed(1); }, [&] { Command(*project.container, dx = -dx); });
  state.counters["objects_written"] = double(project.container->getSnapshotObjectsWritten());
}
BENCHMARK(BM_SaveState<MoveOne>)->Name("BM_SaveState_OneElement")->Apply(Sizes);
BENCHMARK(BM_SaveState<MoveAll>)->Name("BM_SaveState_EveryElement")->Apply(Sizes);

// Undo and redo in turn across the command.
template <void (*Command)(TContainer&, double)>
void BM_UndoStep(benchmark::State& state) {
  TLargeProject project(state);
  IUndoBuffer* undo = project.container->getUndoBuffer();
  undo->clear();
  undo->changed(1);
  Command(*project.container, 10);
  undo->changed(1);
  const std::vector<std::uint8_t> bytes = Stored(*project.container, UndoSnapshotFlag);
  bool back = true;
  Measure(state, bytes, [&] {
    if (!(back ? undo->undo() : undo->redo())) state.SkipWithError("the undo step failed");
    back = !back;
  });
}
BENCHMARK(BM_UndoStep<MoveOne>)->Name("BM_UndoStep_OneElement")->Apply(Sizes);
BENCHMARK(BM_UndoStep<MoveAll>)->Name("BM_UndoStep_EveryElement")->Apply(Sizes);

}  // namespace
}  // namespace quorix
