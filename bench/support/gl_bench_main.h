// The main of benchmarks that draw with OpenGL: contexts are prepared before the application object
// as at start-up, and after the runs each benchmark prints its figures beside its references from
// the times the console report kept. Run them under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" <benchmark>
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "bench/support/ratio_reporter.h"
#include "platform/gl/gl_platform.h"
#include "platform/gl/pixel_format.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix::bench {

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
