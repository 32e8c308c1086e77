// What the benchmarks measure their figures against in the same run: a timer of a figure and its
// reference within one iteration, and the bare class-stream read of a project's bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"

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

// The least a reader of a stored project can do: the header, then every remaining 8 bytes read as
// a double through the class reader, making no objects.
inline double ReadBare(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  double sum = 0;
  for (std::int64_t left = stream.getSize() - stream.seek(0, TSeekOrigin::soCurrent); left >= 8; left -= 8)
    sum += reader->readDouble();
  return sum;
}

}  // namespace quorix::bench
