// The project of the frame renderers' benchmarks: 10,000 boards on the floor of a room in a grid of
// 100 x 100, seen in an axonometry; and a reporter that prints each figure beside its reference.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QOpenGLWidget>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/geometry/papi_structure.h"
#include "core/view/view3d.h"
#include "platform/gl/gl_platform.h"
#include "render/data/renderer_settings.h"
#include "render/data/scan_helpers.h"
#include "render/gl/frame/gl_renderer.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"

namespace quorix::bench {

constexpr int kBoards = 10000;

struct TBenchProject {
  TContainer* container = nullptr;
  TViewInfo* view = nullptr;  // the current camera's
  TRenderSettingsRec settings;
};

// Made once for the run.
inline TBenchProject& Project() {
  static TBenchProject project = [] {
    RegisterRoomClass();
    RegisterViewFactory();
    RegisterDimensionFactories();
    RegisterFlatShapeClass();
    WallHidingDistance = 0;
    TBenchProject p;
    p.container = make<TContainer>(false);
    for (int i = 0; i < kBoards; ++i) {
      auto* part = static_cast<TFlatShape*>(
          TFlatShape::classInfo.createAt((i % 100) * 1200.0, 0, (i / 100) * 1200.0, TFace::Bottom));
      part->setOwner(p.container);
      part->setParent(p.container);
    }
    p.container->setWorkingBox(MakeBox(-1000, 0, -1000, 121000, 4000, 121000));
    p.view = QueryViewEx(p.container->getCameras()->getCurrent().get())->getViewInfo();
    p.view->setBox(p.container->getWorkingBox());
    p.view->setOrientation(voAxonometry);
    p.view->update();
    p.settings.rsQuality = rqColors;
    p.settings.rsFlags.include(renderShaded);
    return p;
  }();
  return project;
}

// A window renderer over a shown view of the size, with the project's settings.
struct TBenchWindow {
  explicit TBenchWindow(TPoint size) {
    window.resize(size.X, size.Y);
    window.show();
    while (!window.isValid()) QApplication::processEvents();
    settings->setSettings(Project().settings);
    renderer =
        GetOpenGLRendererFactory()->createControlRenderer(Project().container, &window, settings.get());
    renderer->setSize(size.X, size.Y);
  }

  QOpenGLWidget window;
  IPtr<IRenderSettings> settings = new_render_settings();
  IPtr<IControlRenderer> renderer;
};

// One line per figure: its time, its reference's, their ratio and the target.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  struct TLine {
    std::string text;
    std::string figure, reference;
    double referenceOffsetMs = 0;  // added to the reference (a budget on top of it)
  };

  explicit TRatioReporter(std::vector<TLine> lines) : ConsoleReporter(OO_None), _lines(std::move(lines)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) _ms[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    for (const TLine& line : _lines) {
      const double figure = ms(line.figure), reference = ms(line.reference) + line.referenceOffsetMs;
      std::printf("%s: %.2f ms / %.2f ms = %.2f\n", line.text.c_str(), figure, reference,
                  reference > 0 ? figure / reference : 0.0);
    }
  }

 private:
  double ms(const std::string& name) const {
    const auto it = _ms.find(name);
    return it == _ms.end() ? 0.0 : it->second;
  }

  std::vector<TLine> _lines;
  std::map<std::string, double> _ms;
};

// The main of the benchmarks: an application object for the views, then the figures and their
// ratios.
inline int RunBenchmarks(int argc, char** argv, std::vector<TRatioReporter::TLine> lines) {
  PrepareOpenGL();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(std::move(lines));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  FinalizeOpenGL();
  return 0;
}

}  // namespace quorix::bench
