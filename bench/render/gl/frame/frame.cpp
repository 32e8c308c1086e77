// Whole frames of 10,000 boards (one pass also of 1,000 and 50,000) at 800 x 600, textured, shaded, with
// edges, the geometry cached, each beside its bare OpenGL reference in the same iteration: one pass against
// drawing the same textured faces and edges with vertex arrays in the same GL state; sixteen antialiasing
// passes against sixteen such draws; the first picture with a cold geometry cache against the scan alone plus
// one bare pass. Every frame scans the project first, so the scan over cached geometry is timed too. Run it
// under a display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_frame_frame
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

#include "bench/support/gl_bench_main.h"
#include "bench/support/gl_errors.h"
#include "bench/support/references.h"
#include "core/stream/versions.h"
#include "platform/gl/gl_platform.h"
#include "render/data/scan_geometry.h"
#include "render/data/scan_helpers.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/frame/gl_renderer_internal.h"
#include "render/gl/platform/gl_tools.h"
#include "scene/container/figures_container.h"
#include "scene/entities/property_list.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace quorix {
namespace {

constexpr std::int32_t kWidth = 800;
constexpr std::int32_t kHeight = 600;
constexpr int kBoards = 10000;

struct TScene {
  TContainer* container = nullptr;
  TViewInfo view;
  IPtr<IGLSurface> surface;
  IPtr<IInternalRenderer> renderer;
};

// boards in a square grid, as many a row as rows (the last row may be short), made once a count.
TScene& Scene(int boards = kBoards) {
  static std::map<int, TScene*> scenes;
  TScene*& scene = scenes[boards];
  if (!scene) {
    static const bool registered = [] {
      RegisterVersionClasses();
      RegisterShapeClasses();
      RegisterFlatShapeClass();
      RegisterPropertySetFactory();
      LoadBuiltinTexturesFromResources();
      return true;
    }();
    (void)registered;
    const int side = static_cast<int>(std::ceil(std::sqrt(boards)));
    auto* s = new TScene;
    s->container = make<TContainer>(false);
    const TBox room{0, 0, 0, side * 1000.0, 30000, side * 1000.0};
    s->container->setWorkingBox(room);
    for (int i = 0; i < boards; ++i) {
      auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Back));
      part->setOwner(s->container);
      part->setParent(s->container);
      const double x = (i % side) * 1000.0, z = (i / side) * 1000.0;
      part->fitToBox({x + 100, 0, z + 100, x + 800, 600.0 + (i % 7) * 100, z + 280});
    }
    s->view.setBox(room);
    s->view.setSize({kWidth, kHeight});
    s->view.setOrientation(voAxonometry);
    s->view.update();
    s->surface = NewPBufferSurface(kWidth, kHeight);
    s->renderer = NewInternalRenderer(s->surface.get(), s->container, true);
    AddOpenGLFinalizer([s] {
      s->renderer = nullptr;
      s->surface = nullptr;
    });
    scene = s;
  }
  return *scene;
}

TRenderRec Record(bool antialias) {
  TRenderRec rec;
  rec.rrSettings.rsQuality = rqTextures;
  rec.rrSettings.rsFlags = {renderShaded, renderLines};
  if (antialias) rec.rrSettings.rsFlags.include(renderAntialias);
  return rec;
}

void Render(TScene& s, bool antialias) {
  s.renderer->render(s.view, Record(antialias), nullptr, 0, 0, 1, 0);
  glFinish();
  bench::ExpectNoGLError("the frame");
}

// The scan as the frame runs it.
void Scan(TScene& s, TDisplayLists& lists) {
  clear_display_lists(lists);
  FlagWallViewEntities(s.container->getWorkingBox(), *s.container, s.view);
  TScanGeometryOptions options;
  options.wallEdges = VisibleBoxFaces(s.container->getWorkingBox(), s.view);
  options.lodFactor = static_cast<float>(SceneLODFactor(Record(false)));
  options.showSelection = false;
  ScanContainerGeometry(lists, *s.container, s.view, options);
}

// One texture of the boards' size for the bare passes' faces, as the frame textures them.
GLuint BareTexture() {
  static const GLuint texture = [] {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const std::vector<GLubyte> texels(256 * 256 * 3, 0xB0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
  }();
  return texture;
}

// The faces and edges of the scanned entries, straight through vertex arrays, in the frame's state.
void BarePass(TScene& s, IDisplayList* geometry) {
  s.surface->getContext()->makeCurrent();
  ResetViewport(kWidth, kHeight);
  FrameProjection(s.view, {0, 0}, 0, 0, 1);
  glClearColor(0.5f, 0.5f, 0.5f, 1);
  glClearDepth(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glMatrixMode(GL_MODELVIEW);
  for (const bool edges : {true, false}) {
    if (edges) {
      glDisable(GL_LIGHTING);
      glDisable(GL_TEXTURE_2D);
      glColor3f(0, 0, 0);
    } else {
      glEnable(GL_LIGHTING);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, BareTexture());
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-0.5f, -1);
    }
    for (TDisplayListRec* entry : *geometry) {
      glPushMatrix();
      const float4x4 columns = TransposeFloat4x4(entry->dlMatrix);
      glMultMatrixd(&columns.rows[0].x);
      for (TGeometryBuffer* buffer : *entry->dlBuffers) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(buffer->_vertices->getData());
        glVertexPointer(3, GL_FLOAT, sizeof(TvbVertex), data);
        glNormalPointer(GL_FLOAT, sizeof(TvbVertex), data + 12);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TvbVertex), data + 24);
        if (edges) {
          if (buffer->_edges && buffer->_edges->getCount() > 0)
            glDrawElements(GL_LINES, buffer->_edges->getCount(), GL_UNSIGNED_INT, buffer->_edges->getData());
        } else {
          glDrawArrays(buffer->_vertices->getKind() == vbQuads ? GL_QUADS : GL_TRIANGLES, 0,
                       buffer->_vertices->getCount());
        }
      }
      glPopMatrix();
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_TEXTURE_2D);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glFinish();
  bench::ExpectNoGLError("the bare pass");
}

struct TLists {
  TDisplayLists lists;
  TLists() { create_display_lists(lists); }
  ~TLists() { release_display_lists(lists); }
};

void DropGeometry(TScene& s) {
  for (std::int32_t i = 0; i < s.container->getChildCount(); ++i)
    query<IGeometryHolder>(s.container->getChild(i))->setGeometry(nullptr);
}

void BM_OnePass(benchmark::State& state) {
  TScene& s = Scene(static_cast<int>(state.range(0)));
  TLists l;
  Render(s, false);  // builds the geometry
  Scan(s, l.lists);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    Render(s, false);
    timer.startReference();
    BarePass(s, l.lists[dlGeometry].get());
    timer.stop(state);
  }
  timer.report(state, "frame_ms", "bare_ms");
}
BENCHMARK(BM_OnePass)
    ->ArgName("boards")
    ->Arg(1000)
    ->Arg(kBoards)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// A frame after the view panned by two pixels, as in a drag of the view: the scan runs again. A
// frame in which nothing changed (BM_OnePass) draws from the kept lists.
void BM_OnePassViewMoved(benchmark::State& state) {
  TScene& s = Scene(static_cast<int>(state.range(0)));
  TLists l;
  Render(s, false);
  Scan(s, l.lists);
  bench::TRatioTimer timer;
  std::int32_t step = 2;
  for (auto _ : state) {
    s.view.rotateWorld({step, 0});
    s.view.update();
    step = -step;
    timer.startFigure();
    Render(s, false);
    timer.startReference();
    BarePass(s, l.lists[dlGeometry].get());
    timer.stop(state);
  }
  timer.report(state, "frame_ms", "bare_ms");
}
BENCHMARK(BM_OnePassViewMoved)
    ->ArgName("boards")
    ->Arg(1000)
    ->Arg(kBoards)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(6);

void BM_SixteenPasses(benchmark::State& state) {
  TScene& s = Scene();
  TLists l;
  Render(s, false);
  Scan(s, l.lists);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    Render(s, true);
    timer.startReference();
    for (int pass = 0; pass < 16; ++pass) BarePass(s, l.lists[dlGeometry].get());
    timer.stop(state);
  }
  timer.report(state, "frame_ms", "bare_ms");
}
BENCHMARK(BM_SixteenPasses)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_ColdFirstPicture(benchmark::State& state) {
  TScene& s = Scene();
  TLists l;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    DropGeometry(s);
    timer.startFigure();
    Render(s, false);
    DropGeometry(s);
    timer.startReference();
    Scan(s, l.lists);
    BarePass(s, l.lists[dlGeometry].get());
    timer.stop(state);
  }
  timer.report(state, "frame_ms", "scan_and_bare_ms");
}
BENCHMARK(BM_ColdFirstPicture)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// What every frame spends before it draws: the scan over cached geometry.
void BM_WarmScan(benchmark::State& state) {
  TScene& s = Scene();
  TLists l;
  Scan(s, l.lists);
  for (auto _ : state) Scan(s, l.lists);
}
BENCHMARK(BM_WarmScan)->Unit(benchmark::kMillisecond);

void PrintFigures(const bench::TRatioReporter& report) {
  std::printf("targets: one pass <= 1.5, 16 passes <= 1.5, cold first picture <= 1.3 (the ratio counters)\n");
  report.printTime("the scan over cached geometry, inside every frame", "BM_WarmScan");
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks(argc, argv, quorix::PrintFigures);
}
