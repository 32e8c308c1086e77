// The renderers' accumulation of a 3840 x 2160 frame: widening, saturating addition and the two
// resolves back into pixels; the resolve by the largest word against its first form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/raster/gamma_table.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {
namespace {

constexpr std::int32_t kWidth = 3840, kHeight = 2160;

struct TFrames {
  TDIBHolder frame{CreateDIB(kWidth, kHeight, 3)};
  TDIBHolder target{CreateDIB(kWidth, kHeight, 3)};
  TDIBHolder acc{CreateDIB(kWidth, kHeight, 6)};
  TFrames() {
    for (std::int32_t i = 0; i < frame->dibSize; ++i)
      frame->dibData[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    LoadAccumulator(*acc, *frame);
    for (int i = 0; i < 7; ++i) AccumulateDIB(*acc, *frame);
  }
};

TFrames& Frames() {
  static TFrames frames;
  return frames;
}

void BM_LoadAccumulator(benchmark::State& state) {
  TFrames& f = Frames();
  for (auto _ : state) {
    LoadAccumulator(*f.acc, *f.frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LoadAccumulator)->Unit(benchmark::kMillisecond);

void BM_AccumulateDIB(benchmark::State& state) {
  TFrames& f = Frames();
  for (auto _ : state) {
    AccumulateDIB(*f.acc, *f.frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AccumulateDIB)->Unit(benchmark::kMillisecond);

void BM_ResolveAccumulator(benchmark::State& state) {
  TFrames& f = Frames();
  for (auto _ : state) {
    ResolveAccumulator(*f.target, *f.acc, 1, 8);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ResolveAccumulator)->Unit(benchmark::kMillisecond);

void BM_ResolveAccumulatorByMax(benchmark::State& state) {
  TFrames& f = Frames();
  for (auto _ : state) {
    ResolveAccumulatorByMax(*f.target, *f.acc, *f.frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ResolveAccumulatorByMax)->Unit(benchmark::kMillisecond);

// For comparison, the resolve by the largest word in its first form: a search that branches on
// every word and a table over all 65535 words.
void ResolveByMaxReference(TDIB& dst, const TDIB& acc, const TDIB& src) {
  const std::int32_t channels = dst.dibByteCount;
  std::uint32_t largest = 255;
  for (std::int32_t y = acc.dibHeight - 1; y >= 0; --y) {
    const auto* words = reinterpret_cast<const std::uint16_t*>(acc.scanLine(y));
    for (std::int32_t i = 0; i < acc.dibWidth * channels; ++i)
      if (words[i] != 65535 && words[i] > largest) largest = words[i];
  }
  std::vector<std::uint8_t> brightness(65535);
  const TGammaTable& gamma = GammaTable();
  for (std::uint32_t word = 0; word < 65535; ++word)
    brightness[word] = gamma[std::min<std::uint32_t>(255, word * 255 / largest)];
  for (std::int32_t y = dst.dibHeight - 1; y >= 0; --y) {
    const auto* words = reinterpret_cast<const std::uint16_t*>(acc.scanLine(y));
    const std::uint8_t* from = src.scanLine(y);
    std::uint8_t* to = dst.scanLine(y);
    for (std::int32_t i = 0; i < dst.dibWidth * channels; ++i)
      if (words[i] != 65535) to[i] = static_cast<std::uint8_t>(from[i] * brightness[words[i]] / 255);
  }
}

void BM_ResolveAccumulatorByMaxReference(benchmark::State& state) {
  TFrames& f = Frames();
  // Both start from the same picture: a saturated word leaves its pixel as it was.
  TDIBHolder expected{CloneDIB(*f.target)};
  ResolveByMaxReference(*expected, *f.acc, *f.frame);
  ResolveAccumulatorByMax(*f.target, *f.acc, *f.frame);
  if (!std::equal(expected->dibData, expected->dibData + expected->dibSize, f.target->dibData))
    state.SkipWithError("the resolve differs from its first form");
  for (auto _ : state) {
    ResolveByMaxReference(*f.target, *f.acc, *f.frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ResolveAccumulatorByMaxReference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
