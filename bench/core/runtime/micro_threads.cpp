// The cost of cooperative switching: one scheduler step into a micro-thread and back, one yield
// that finds its budget not used up, and, measured in the same run for comparison, the bare
// Boost.Context resume (into a fiber and back) that a step is built on.
#include "core/runtime/micro_threads.h"

#include <benchmark/benchmark.h>

#include <boost/context/fiber.hpp>
#include <cstdint>
#include <functional>
#include <limits>

#include "tests/support/micro_thread_work.h"

namespace quorix {
namespace {

void BareFiberResume(benchmark::State& state) {
  namespace context = boost::context;
  context::fiber fiber([](context::fiber&& caller) {
    for (;;) caller = std::move(caller).resume();
    return std::move(caller);
  });
  for (auto _ : state) fiber = std::move(fiber).resume();
}
BENCHMARK(BareFiberResume);

// The same resume behind one call that is not inlined, on either side: the least that any yield
// point reached through a call adds, since every return after a switch is mispredicted.
[[gnu::noinline]] void ResumeThroughCall(boost::context::fiber& fiber) {
  fiber = std::move(fiber).resume();
  benchmark::ClobberMemory();
}

void BareFiberResumeThroughCall(benchmark::State& state) {
  namespace context = boost::context;
  context::fiber fiber([](context::fiber&& caller) {
    for (;;) ResumeThroughCall(caller);
    return std::move(caller);
  });
  for (auto _ : state) ResumeThroughCall(fiber);
}
BENCHMARK(BareFiberResumeThroughCall);

void MicroThreadStep(benchmark::State& state) {
  // Budget 0: every yield switches back to the main fiber.
  const IPtr<IMicroThread> thread = testing::StartFunctionWork(
      [](IYield* yield) {
        for (;;) yield->yield(nullptr);
      },
      0, false, "bench");
  const IPtr<IMicroThreadQueue> queue = GetMicroThreadQueue();
  for (auto _ : state) benchmark::DoNotOptimize(queue->step());
}
BENCHMARK(MicroThreadStep);

void YieldWithoutSwitch(benchmark::State& state) {
  // The loop runs inside the micro-thread, whose budget is never used up.
  const IPtr<IMicroThread> thread = testing::StartFunctionWork(
      [&state](IYield* yield) {
        for (auto _ : state) benchmark::DoNotOptimize(yield->yield(nullptr));
      },
      std::numeric_limits<std::uint32_t>::max(), true, "bench");
}
BENCHMARK(YieldWithoutSwitch);

}  // namespace
}  // namespace quorix
