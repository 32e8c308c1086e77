// The console report of the benchmarks that print their figures beside their references.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace quorix::bench {

// The console report, keeping each benchmark's time per iteration, in its own unit, for the ratios.
// A benchmark is named by its function and arguments, without its run options (minimum time,
// warm-up, iterations).
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter() : ConsoleReporter(OO_None) {}

  // Under repetitions a benchmark's aggregates follow its runs, all under the benchmark's name:
  // its figure is then the median, and the other aggregates (a mean, a deviation, a percentage)
  // are passed over. A run that failed has no figure.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      _times[NameOf(run)] = {run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit),
                             benchmark::GetTimeUnitMultiplier(run.time_unit)};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // "what: figure / reference = ratio", when both ran; a budget in milliseconds is added to the
  // reference.
  void printRatio(const char* what, const std::string& figure, const std::string& reference,
                  double referenceBudgetMs = 0) const {
    const auto x = _times.find(figure);
    const auto y = _times.find(reference);
    if (x == _times.end() || y == _times.end()) return;
    const double referenceValue = y->second.value + referenceBudgetMs / 1000 * y->second.perSecond;
    std::printf("%s: %.2f %s / %.2f %s = %.2f\n", what, x->second.value, x->second.unit, referenceValue,
                y->second.unit, x->second.seconds() / (referenceValue / y->second.perSecond));
  }

  // "what: time", when it ran.
  void printTime(const char* what, const std::string& name) const {
    const auto x = _times.find(name);
    if (x != _times.end()) std::printf("%s: %.2f %s\n", what, x->second.value, x->second.unit);
  }

 private:
  static std::string NameOf(const Run& run) {
    const benchmark::BenchmarkName& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
  }

  struct TTime {
    double value;
    const char* unit;
    double perSecond;

    double seconds() const { return value / perSecond; }
  };

  std::map<std::string, TTime> _times;
};

}  // namespace quorix::bench
