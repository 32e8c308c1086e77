// The memory that opening a hostile 1 MB project costs: a zlib-layer file whose first text claims
// 500 million characters while the layer holds about a megabyte of them. Readers check the claim
// against what the layer can still give, which without inflating is a bound of up to 1032 times
// the compressed bytes, and grow the text as its bytes arrive. Each open runs in a child process,
// whose peak resident memory is compared with that of a child that opens an honest project of the
// same size (a text of the bytes it really holds) in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streamfactory_presentation.h"
#include "core/stream/versions.h"
#include "core/stream/zlib_stream.h"

namespace quorix {
namespace {

constexpr std::int32_t kTextBytes = 1 << 20;

// A project in the zlib layer: the header, a wide-string length, then kTextBytes of random text
// bytes, which do not compress.
std::string WriteProject(const std::string& name, std::int32_t claimedLength) {
  RegisterVersionClasses();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorix-bench-" + std::to_string(::getpid()) + "-" + name))
          .string();
  TEncompressionStream layer(ZlibLayerSignature, std::make_unique<TFileStream>(path, TFileMode::fmCreate));
  {
    const IPtr<IClassWriter> writer = CreateClassWriter(layer, &Version615::classInfo, ProjectSignature);
    writer->writeHeader();
    writer->writeInteger(claimedLength);
    std::mt19937 random(5);
    std::vector<std::uint8_t> text(kTextBytes);
    for (auto& byte : text) byte = static_cast<std::uint8_t>(random());
    writer->writeBuffer(text.data(), kTextBytes);
    writer->complete();
  }
  layer.finish();
  return path;
}

// Opens the project as the program does and reads its text; the peak resident memory of the
// child that did, in bytes.
std::int64_t PeakOfOpening(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      CStreamFactory::register_(StreamFactoryClass<CStreamFactory_Presentation>(), {TStreamKind::skGeometry});
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(path, TStreamKind::skGeometry);
      const IPtr<IClassReader> reader =
          CreateClassReader(*stream, &Version100::classInfo, ProjectSignature, nullptr);
      reader->readHeader();
      benchmark::DoNotOptimize(reader->readWideString());
    } catch (const Exception&) {
      // refused: what counts is what it cost
    }
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return -1;
  return static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
}

void Open(benchmark::State& state, std::int32_t claimedLength) {
  const std::string path = WriteProject(std::to_string(claimedLength), claimedLength);
  std::int64_t peak = 0;
  for (auto _ : state) peak = std::max(peak, PeakOfOpening(path));
  std::filesystem::remove(path);
  if (peak < 0) state.SkipWithError("the child process failed");
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

void BM_OpenHonestProject(benchmark::State& state) {
  Open(state, kTextBytes / 2);
}
BENCHMARK(BM_OpenHonestProject)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenHostileProject(benchmark::State& state) {
  Open(state, 500'000'000);
}
BENCHMARK(BM_OpenHostileProject)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorix
