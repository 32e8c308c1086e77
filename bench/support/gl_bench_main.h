// The main of benchmarks that draw with OpenGL: contexts are prepared before the application object
// as at start-up, and after the runs each benchmark prints its figures beside its references from
// the times the console report kept. Run them under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" <benchmark>
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/gl/gl_platform.h"
#include "platform/gl/pixel_format.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix::bench {

// The console report, keeping each benchmark's time per iteration, in its own unit, for the ratios.
// A benchmark is named by its function and arguments, without its run options (minimum time,
// warm-up, iterations).
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      _times[NameOf(run)] = {run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit),
                             benchmark::GetTimeUnitMultiplier(run.time_unit)};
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

// The benchmark's off-screen surface of width x height, made on the first call and released when
// the GL platform finalizes; its context is made current on every call.
inline IPtr<IGLSurface> CurrentBenchSurface(std::int32_t width, std::int32_t height) {
  static IPtr<IGLSurface> surface = [&] {
    IPtr<IGLSurface> s = NewPBufferSurface(width, height);
    AddOpenGLFinalizer([] { surface = nullptr; });
    return s;
  }();
  surface->getContext()->makeCurrent();
  return surface;
}

// Runs the benchmarks the command line selects, then hands the report to printFigures. Benchmarks
// that show widgets ask for a QApplication.
template <class Application = QGuiApplication, class PrintFigures>
int RunGLBenchmarks(int argc, char** argv, PrintFigures printFigures) {
  PrepareOpenGL();
  Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printFigures(reporter);
  benchmark::Shutdown();
  FinalizeOpenGL();
  return 0;
}

}  // namespace quorix::bench
