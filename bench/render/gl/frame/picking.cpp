// Picking in the 10,000-board project (see bench_project.h for the other sizes), beside its reference in the
// same run: the window renderer's pickAt at the middle of an 800 x 600 view against the same two selection
// stages in bare OpenGL (every board's box, then the boards the boxes hit), with the same projection. Run it
// under a display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_frame_picking
#include <array>
#include <chrono>
#include <vector>

#include "bench/render/gl/frame/bench_project.h"
#include "bench/support/gl_bench_main.h"
#include "bench/support/gl_errors.h"
#include "core/runtime/micro_threads.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {
namespace {

constexpr TPoint kWindow{800, 600};

// The window point over the middle of the board in the middle of the grid.
TPoint PickPoint() {
  bench::TBenchProject& p = bench::Project();
  p.view->setSize(kWindow);
  const TBox box = p.container->getEntities()->getItem(bench::BenchBoards() / 2 + 50)->getBox();
  const TVector_4 centre = ScaleVector(BoxCenter(box), 0.0001);
  const TVector_4 screen =
      TransformVector(p.view->scaleMtx, Dehomogenize(TransformVector(p.view->obsViewMtx, centre)));
  return {static_cast<std::int32_t>(screen.x), static_cast<std::int32_t>(screen.y)};
}

// The six faces of a box (view units) as quads.
void DrawBox(const TBox& box) {
  const double x0 = box.xMin * 0.0001, y0 = box.yMin * 0.0001, z0 = box.zMin * 0.0001;
  const double x1 = box.xMax * 0.0001, y1 = box.yMax * 0.0001, z1 = box.zMax * 0.0001;
  const double faces[6][4][3] = {{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},
                                 {{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}},
                                 {{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}},
                                 {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
                                 {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
                                 {{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}}};
  glBegin(GL_QUADS);
  for (const auto& face : faces)
    for (const auto& v : face) glVertex3dv(v);
  glEnd();
}

void BM_BareTwoStageSelect(benchmark::State& state) {
  bench::TBenchProject& p = bench::Project();
  p.view->setSize(kWindow);
  std::vector<TBox> boxes;
  for (TEntity* entity : *p.container->getEntities()) boxes.push_back(entity->getBox());
  const IPtr<IGLSurface> surface = NewPBufferSurface(kWindow.X, kWindow.Y);
  surface->getContext()->makeCurrent();
  static std::array<GLuint, 65536> buffer;
  const TPoint point = PickPoint();
  std::size_t hits = 0;
  for (auto _ : state) {
    glViewport(0, 0, kWindow.X, kWindow.Y);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    PickMatrix({point.X - 2, point.Y - 2, point.X + 2, point.Y + 2});
    MultProjection(p.view->obsViewMtx);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    std::vector<GLuint> candidates;
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      glPushName(static_cast<GLuint>(i + 1));
      DrawBox(boxes[i]);
      glPopName();
    }
    GLint records = glRenderMode(GL_RENDER);
    for (GLint r = 0, at = 0; r < records; ++r) {
      candidates.push_back(buffer[at + 3]);
      at += 3 + static_cast<GLint>(buffer[at]);
    }
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    for (const GLuint name : candidates) {
      glPushName(name);
      DrawBox(boxes[name - 1]);
      glPopName();
    }
    records = glRenderMode(GL_RENDER);
    hits = static_cast<std::size_t>(records);
  }
  bench::ExpectNoGLError("the bare two-stage select");
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_BareTwoStageSelect)->Unit(benchmark::kMillisecond);

void BM_PickAt(benchmark::State& state) {
  bench::TBenchWindow view(kWindow);
  IControlRenderer* renderer = view.renderer.get();
  const TPoint point = PickPoint();
  renderer->render(true, false, false, false, false);
  while (renderer->isBusy()) GetMicroThreadQueue()->step();
  bool found = false;
  for (auto _ : state) {
    found = renderer->pickAt(point, false, false).entity != nullptr;
    glFinish();
  }
  bench::ExpectNoGLError("pickAt");
  state.counters["entity"] = found;
}
BENCHMARK(BM_PickAt)->Unit(benchmark::kMillisecond);

// The first pick after a frame, which also finds where every box reaches in the frame's view;
// only the pick is timed.
void BM_FirstPickAfterFrame(benchmark::State& state) {
  bench::TBenchWindow view(kWindow);
  IControlRenderer* renderer = view.renderer.get();
  const TPoint point = PickPoint();
  bool found = false;
  for (auto _ : state) {
    renderer->render(true, false, false, false, false);
    while (renderer->isBusy()) GetMicroThreadQueue()->step();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    found = renderer->pickAt(point, false, false).entity != nullptr;
    glFinish();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  bench::ExpectNoGLError("the first pick");
  state.counters["entity"] = found;
}
BENCHMARK(BM_FirstPickAfterFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks<QApplication>(argc, argv, [](const quorix::bench::TRatioReporter& r) {
    r.printRatio("pickAt / bare two-stage GL_SELECT (target under 3 ms, about 0.15)", "BM_PickAt",
                 "BM_BareTwoStageSelect");
    r.printRatio("first pick after a frame / bare two-stage GL_SELECT (target under 3 ms)",
                 "BM_FirstPickAfterFrame", "BM_BareTwoStageSelect");
  });
}
