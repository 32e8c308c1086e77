// The project of the frame renderers' benchmarks: 10,000 boards (or as many as QUORIX_BENCH_BOARDS
// says, for the 1,000 and 50,000 figures) on the floor of a room in rows of 100, seen in an
// axonometry.
#pragma once

#include <QApplication>
#include <QOpenGLWidget>
#include <cstdlib>

#include "core/geometry/papi_structure.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "render/data/renderer_settings.h"
#include "render/data/scan_helpers.h"
#include "render/gl/frame/gl_renderer.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

namespace quorix::bench {

// The boards of the run's project.
inline int BenchBoards() {
  static const int boards = [] {
    const char* text = std::getenv("QUORIX_BENCH_BOARDS");
    const int value = text ? std::atoi(text) : 0;
    return value >= 100 ? value : 10000;
  }();
  return boards;
}

struct TBenchProject {
  TContainer* container = nullptr;
  TViewInfo* view = nullptr;  // the current camera's
  TRenderSettingsRec settings;
};

// Made once for the run.
inline TBenchProject& Project() {
  static TBenchProject project = [] {
    RegisterVersionClasses();
    RegisterViewClasses();
    RegisterPropertySetFactory();
    RegisterGroupClass();
    RegisterShapeClasses();
    RegisterRoomClass();
    RegisterViewFactory();
    RegisterDimensionFactories();
    RegisterFlatShapeClass();
    WallHidingDistance = 0;
    TBenchProject p;
    p.container = make<TContainer>(false);
    const int boards = BenchBoards();
    for (int i = 0; i < boards; ++i) {
      auto* part = static_cast<TFlatShape*>(
          TFlatShape::classInfo.createAt((i % 100) * 1200.0, 0, (i / 100) * 1200.0, TFace::Bottom));
      part->setOwner(p.container);
      part->setParent(p.container);
    }
    p.container->setWorkingBox(MakeBox(-1000, 0, -1000, 121000, 4000, (boards + 99) / 100 * 1200.0 + 1000));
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

}  // namespace quorix::bench
