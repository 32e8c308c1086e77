// The renderers' accumulation of a 3840 x 2160 frame: widening, saturating addition and the two
// resolves back into pixels.
#include <benchmark/benchmark.h>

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

}  // namespace
}  // namespace quorix
