// Pictures of the 10,000-board project, each beside its reference in the same run: a 4000 x 3000
// export drawn in interleaved tiles against the same tile frames drawn alone (no reading back, no
// assembling), and the first image of a window's non-lazy request against one whole frame drawn
// straight into a picture of the window's size. Run it under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_frame_pictures
#include <memory>

#include "bench/render/gl/frame/bench_project.h"
#include "bench/support/gl_bench_main.h"
#include "core/runtime/micro_threads.h"
#include "render/gl/frame/gl_renderer.h"

namespace quorix {
namespace {

constexpr TPoint kPicture{4000, 3000};
constexpr TPoint kWindow{800, 600};

class TOpenImageRenderer final : public CImageRenderer {
 public:
  TPoint limit() const { return tileLimit(); }
};

void BM_TileFramesAlone(benchmark::State& state) {
  bench::TBenchProject& p = bench::Project();
  const IPtr<TOpenImageRenderer> images(make<TOpenImageRenderer>());
  const std::int32_t d = TileDivider(kPicture.X, kPicture.Y, images->limit());
  const TPoint tile{(kPicture.X + d - 1) / d, (kPicture.Y + d - 1) / d};
  const std::unique_ptr<TViewInfo> view = images->makeTileView(*p.view, tile, 0, false);
  // The geometry cache is warm for every figure.
  GetOpenGLRendererFactory()->createExportRenderer()->render(p.container, p.view, p.settings, 64, 48, false,
                                                             0, nullptr);
  for (auto _ : state) {
    const IPtr<IGLSurface> surface = NewPBufferSurface(tile.X, tile.Y);
    const IPtr<IInternalRenderer> internal = NewInternalRenderer(surface.get(), p.container, true);
    TRenderRec rec{p.settings, {ufGeometry, ufLazy}};
    for (std::int32_t k = 0; k < d * d; ++k) {
      internal->render(*view, rec, nullptr, k % d, k / d, d, 0);
      rec.rrUpdateFlags = {};
    }
    glFinish();
  }
  state.counters["tiles"] = d * d;
}
BENCHMARK(BM_TileFramesAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TiledPicture(benchmark::State& state) {
  bench::TBenchProject& p = bench::Project();
  const IPtr<IImageRenderer> images = GetOpenGLRendererFactory()->createExportRenderer();
  for (auto _ : state) {
    const TDIBHolder dib =
        images->render(p.container, p.view, p.settings, kPicture.X, kPicture.Y, false, 0, nullptr);
    benchmark::DoNotOptimize(dib->dibData);
  }
}
BENCHMARK(BM_TiledPicture)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OneWholeFrame(benchmark::State& state) {
  bench::TBenchProject& p = bench::Project();
  p.view->setSize(kWindow);
  const IPtr<IGLSurface> surface = NewPBufferSurface(kWindow.X, kWindow.Y);
  const IPtr<IInternalRenderer> internal = NewInternalRenderer(surface.get(), p.container, true);
  for (auto _ : state) {
    internal->render(*p.view, {p.settings, {ufGeometry}}, nullptr, 0, 0, 1, 0);
    glFinish();
  }
}
BENCHMARK(BM_OneWholeFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstImageOfARequest(benchmark::State& state) {
  bench::TBenchWindow view(kWindow);
  IControlRenderer* renderer = view.renderer.get();
  renderer->render(true, false, false, false, false);
  while (renderer->isBusy()) GetMicroThreadQueue()->step();
  for (auto _ : state) {
    renderer->render(true, false, false, false, false);  // the first slice runs inside
    glFinish();
    state.PauseTiming();
    renderer->stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstImageOfARequest)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks<QApplication>(argc, argv, [](const quorix::bench::TRatioReporter& r) {
    r.printRatio("4000 x 3000 tiled picture / its tile frames alone (target <= 1.2)", "BM_TiledPicture",
                 "BM_TileFramesAlone");
    r.printRatio("first image of a non-lazy request / one whole frame + 10 ms (target <= 1)",
                 "BM_FirstImageOfARequest", "BM_OneWholeFrame", 10);
  });
}
