// A timer of a benchmark's figure and its reference within one iteration, so that both are measured
// in the same run and reported as a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace quorix::bench {

// Times the figure's work and then the reference's in each iteration. The iteration's time is the
// figure's alone (the benchmark is registered with UseManualTime); the counters give both times per
// iteration in milliseconds and the ratio figure / reference.
class TRatioTimer {
 public:
  void startFigure() { _figureStart = Clock::now(); }
  void startReference() { _referenceStart = Clock::now(); }
  void stop(benchmark::State& state) {
    const Clock::time_point end = Clock::now();
    const double figure = std::chrono::duration<double>(_referenceStart - _figureStart).count();
    _figureSeconds += figure;
    _referenceSeconds += std::chrono::duration<double>(end - _referenceStart).count();
    state.SetIterationTime(figure);
  }

  void report(benchmark::State& state, const char* figureCounter, const char* referenceCounter) const {
    const double n = static_cast<double>(state.iterations());
    state.counters[figureCounter] = _figureSeconds / n * 1000;
    state.counters[referenceCounter] = _referenceSeconds / n * 1000;
    state.counters["ratio"] = _figureSeconds / _referenceSeconds;
  }

 private:
  using Clock = std::chrono::steady_clock;

  Clock::time_point _figureStart, _referenceStart;
  double _figureSeconds = 0, _referenceSeconds = 0;
};

}  // namespace quorix::bench
