// Reading and writing a class stream of about 50 MB in memory: a project header, then small
// objects of mixed fields (integers, floats of the version, texts of both kinds, a GUID, a
// reference to the object before). Writing is measured against a flat writer of the same bytes;
// reading is measured without a yield, with a yield object that
// never switches, inside a micro-thread whose time budget lasts (compared with the second), and
// from a file (compared with the first).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/code_page.h"
#include "core/runtime/micro_threads.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"

namespace quorix {
namespace {

constexpr std::int64_t kStreamBytes = 50 * 1000 * 1000;

class TBenchItem : public Streamable<TBenchItem, TStreamable, "TBenchItem"> {
 public:
  std::int32_t id = 0;
  std::uint8_t flags = 0;
  float weight = 0;
  double position[3] = {};
  TGUID revision;
  std::string name;
  TRawString material;
  TRawString notes;
  TStreamable* previous = nullptr;

  void read(IClassReader& reader) override {
    const Version100& version = *AsVersion(reader.getVersionInfo());
    id = reader.readInteger();
    flags = reader.readByte();
    weight = reader.readSingle();
    version.readFloats(reader, position);
    revision = reader.readGUID();
    name = reader.readWideString();
    material = reader.readString();
    notes = version.readRawString(reader);
    previous = reader.readObjectRef();
  }
  void write(IClassWriter& writer) override {
    const Version100& version = *AsVersion(writer.getVersionInfo());
    writer.writeInteger(id);
    writer.writeByte(flags);
    writer.writeSingle(weight);
    version.writeFloats(writer, position);
    writer.writeGUID(revision);
    writer.writeWideString(name);
    writer.writeString(material);
    version.writeRawString(writer, notes);
    writer.writeObjectRef(previous);
  }
};

const bool Registered =
    (RegisterVersionClasses(), GetStreamableRegistry().registerClass(&TBenchItem::classInfo), true);

using TItems = std::vector<TStreamablePtr<TStreamable>>;

TItems MakeItems(std::int32_t count) {
  TItems items;
  items.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto* item = new TBenchItem();
    item->id = i;
    item->flags = static_cast<std::uint8_t>(i);
    item->weight = static_cast<float>(i) * 0.5f;
    item->position[0] = i * 0.1;
    item->position[1] = -i * 0.2;
    item->position[2] = 18.0;
    item->revision = "{7CF88FA2-6CE2-4E4A-99C5-40959C3BA77C}"_guid;
    item->name = "Панель " + std::to_string(i);
    item->material = TRawString::ansi("Board 16 mm");
    item->notes = TRawString::utf8("Кромка 2 мм");
    item->previous = items.empty() ? nullptr : items.back().get();
    items.emplace_back(item);
  }
  return items;
}

void WriteItems(TStream& stream, const TItems& items) {
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  writer->writeHeader();
  writer->writeInteger(static_cast<std::int32_t>(items.size()));
  for (const auto& item : items) writer->writeVersionInfo(item.get());
  writer->complete();
}

TItems ReadItems(TStream& stream, IYield* yield) {
  const IPtr<IClassReader> reader =
      CreateClassReader(stream, &Version100::classInfo, ProjectSignature, yield);
  reader->readHeader();
  TItems items;
  const std::int32_t count = reader->readCount(4);
  items.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) items.push_back(reader->createObject());
  reader->complete();
  return items;
}

// As many items as make a stream of about 50 MB.
std::int32_t ItemCount() {
  TMemoryStream probe;
  WriteItems(probe, MakeItems(1000));
  return static_cast<std::int32_t>(kStreamBytes * 1000 / probe.getSize());
}

class CNoSwitchYield : public Implements<TSafeInterfacedObject, IYield> {
 public:
  bool yield(IYieldFrame*) override { return false; }
};

// Into a stream that already has the memory (only the writer is measured), and into a new stream
// each time, which grows as it is written.
void BM_Write(benchmark::State& state) {
  const TItems items = MakeItems(ItemCount());
  TMemoryStream stream;
  WriteItems(stream, items);
  for (auto _ : state) {
    stream.setPosition(0);
    WriteItems(stream, items);
  }
  state.SetBytesProcessed(stream.getSize() * static_cast<std::int64_t>(state.iterations()));
}

// For comparison: the same bytes put one field after the other into memory that is already there,
// without tables, lookups or calls through an interface.
class TFlatWriter {
 public:
  explicit TFlatWriter(std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}

  template <class T>
  void put(const T& value) {
    put(&value, sizeof value);
  }
  void put(const void* data, std::size_t count) {
    const auto* first = static_cast<const std::uint8_t*>(data);
    _bytes.insert(_bytes.end(), first, first + count);
  }
  void putAnsi(std::string_view bytes) {
    put(static_cast<std::int32_t>(bytes.size()));
    put(bytes.data(), bytes.size());
  }

 private:
  std::vector<std::uint8_t>& _bytes;
};

void WriteItemsFlat(std::vector<std::uint8_t>& bytes, const TItems& items) {
  bytes.clear();
  TFlatWriter flat(bytes);
  flat.put(ProjectSignature);
  flat.putAnsi("Version615");
  flat.put(static_cast<std::int32_t>(items.size()));
  std::u16string units;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = static_cast<const TBenchItem&>(*items[i]);
    flat.putAnsi("TBenchItem");
    flat.put(item.id);
    flat.put(item.flags);
    flat.put(item.weight);
    for (const double value : item.position) flat.put(value);
    flat.put(item.revision);
    Utf8ToUtf16(item.name, units);
    flat.put(static_cast<std::int32_t>(units.size()));
    flat.put(units.data(), 2 * units.size());
    flat.putAnsi(item.material.toAnsi());
    flat.putAnsi(item.notes.bytes);
    flat.put(static_cast<std::uint8_t>(item.notes.isUtf8() ? 1 : 0));
    // The header's version object is object 0.
    flat.put(i == 0 ? std::int32_t{-1} : static_cast<std::int32_t>(i));
  }
}

void BM_WriteFlat(benchmark::State& state) {
  const TItems items = MakeItems(ItemCount());
  TMemoryStream stream;
  WriteItems(stream, items);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(stream.getBytes().size());
  WriteItemsFlat(bytes, items);
  if (bytes != stream.getBytes())
    state.SkipWithError("the flat writer's bytes differ from the class writer's");
  for (auto _ : state) {
    WriteItemsFlat(bytes, items);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes.size()) *
                          static_cast<std::int64_t>(state.iterations()));
}

void BM_WriteNewStream(benchmark::State& state) {
  const TItems items = MakeItems(ItemCount());
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream stream;
    WriteItems(stream, items);
    bytes += stream.getSize();
  }
  state.SetBytesProcessed(bytes);
}

void Read(benchmark::State& state, IYield* yield) {
  TMemoryStream stream;
  WriteItems(stream, MakeItems(ItemCount()));
  for (auto _ : state) {
    stream.setPosition(0);
    TItems items = ReadItems(stream, yield);
    state.PauseTiming();
    items.clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(stream.getSize() * static_cast<std::int64_t>(state.iterations()));
}

void BM_Read(benchmark::State& state) {
  Read(state, nullptr);
}

void BM_ReadWithYield(benchmark::State& state) {
  const IPtr<IYield> yield = make<CNoSwitchYield>();
  Read(state, yield.get());
}

// The same bytes from a file (in the disk cache after the first pass), against BM_Read from memory.
void BM_ReadFromFile(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorix-bench-" + std::to_string(::getpid()) + ".sto"))
          .string();
  std::int64_t size = 0;
  {
    TFileStream file(path, TFileMode::fmCreate);
    WriteItems(file, MakeItems(ItemCount()));
    size = file.getSize();
  }
  for (auto _ : state) {
    TFileStream file(path, TFileMode::fmOpenRead);
    TItems items = ReadItems(file, nullptr);
    state.PauseTiming();
    items.clear();
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(size * static_cast<std::int64_t>(state.iterations()));
}

class TReadWork : public Implements<TSafeInterfacedObject, IExecutable> {
 public:
  explicit TReadWork(benchmark::State& state) : _state(state) {}
  void execute(IYield* yield) override { Read(_state, yield); }

 private:
  benchmark::State& _state;
};

// The same read inside a micro-thread whose budget is never used up: what its yield costs over
// the one that does nothing.
void BM_ReadInMicroThread(benchmark::State& state) {
  const IPtr<IExecutable> work = make<TReadWork>(state);
  const IPtr<IMicroThread> thread =
      CreateMicroThread(work.get(), "bench", std::numeric_limits<std::uint32_t>::max(), true);
}

BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteFlat)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WriteNewStream)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadWithYield)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadInMicroThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadFromFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quorix
