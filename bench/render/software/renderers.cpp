// The editor's renderer on the container's large project (1,000, 10,000 and 50,000 elements) at
// 1280 x 1024, its idle tasks run back to back as the editor asks after a change: an antialiased
// redraw, which shows the wireframe at once, then the quick picture, then the 4 x 4 oversampled
// one. Measured: the first refresh, which grows the triangle list, and the refresh after it; the
// time to the first shaded picture and to the antialiased one, counted from the render call; and
// every idle slice (p99, the longest and how many took over 10 ms). References in the same run:
// the refresh against reading and transforming the same boards' geometry; the first picture
// against that reading plus a plain scanline fill of the same triangles; the antialiased picture
// against both plus the plain fill at 4 x 4 samples. Budgets at 10,000 elements: refresh 100 ms,
// first picture 400 ms, antialiased 3 s; idle slices 10 ms at every size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/render/software/reference_work.h"
#include "bench/scene/container/large_project.h"
#include "render/data/scan_helpers.h"
#include "render/software/idle_task_queue.h"
#include "render/software/software_renderers.h"

namespace quorix {
namespace {

using TClock = std::chrono::steady_clock;

double Milliseconds(TClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void BM_EditorRendererOnALargeProject(benchmark::State& state) {
  bench::RegisterLargeProjectClasses();
  WallHidingDistance = 0;
  TContainer* container = make<TContainer>(false);
  bench::BuildLargeProject(*container, static_cast<int>(state.range(0)));
  container->setWorkingBox(container->getBox());
  TViewInfo& camera = *query<INViewEx>(container->getCameras()->getCurrent().get())->getViewInfo();
  camera.setBox(container->getWorkingBox());
  camera.setOrientation(voAxonometry);
  camera.update();

  const IPtr<IRenderSettings> settings = new_render_settings();
  settings->setSettings(init_render_settings_rec(rqColors, {renderShaded, renderLines, renderAntialias}));
  IPtr<IControlRenderer> control =
      GetSoftwareRendererFactory()->createControlRenderer(container, nullptr, settings.get());
  auto& renderer = dynamic_cast<TControlRenderer&>(*control);
  control->setSize(1280, 1024);

  std::vector<TClock::time_point> presents;
  SetControlPaintSlot([&](QWidget*, const QImage&, const TRect&) { presents.push_back(TClock::now()); });
  std::vector<double> slices;
  std::vector<std::uint32_t> pixels;
  double refresh = 0, read = 0, first = 0, antialiased = 0, fill = 0, fill16 = 0;
  // The first refresh also grows the triangle list, which later ones reuse.
  const auto cold = TClock::now();
  renderer.refresh(true, false);
  state.counters["refresh_cold_ms"] = Milliseconds(TClock::now() - cold);
  for (auto _ : state) {
    auto t0 = TClock::now();
    renderer.refresh(true, false);
    auto t1 = TClock::now();
    benchmark::DoNotOptimize(bench::ReadGeometry(container, camera));
    auto t2 = TClock::now();
    refresh += Milliseconds(t1 - t0);
    read += Milliseconds(t2 - t1);

    presents.clear();
    const auto start = TClock::now();
    control->render(true, true, true, false, false);
    while (control->isBusy()) {
      const auto before = TClock::now();
      RunNextIdleTask();
      slices.push_back(Milliseconds(TClock::now() - before));
    }
    if (presents.size() != 3) {
      state.SkipWithError("the redraw did not present wireframe, quick and antialiased pictures");
      break;
    }
    first += Milliseconds(presents[1] - start);
    antialiased += Milliseconds(presents[2] - start);
    state.SetIterationTime(std::chrono::duration<double>(presents[2] - start).count());

    std::vector<bench::TFlat> flats;
    const TTriangleList& triangles = renderer.getTriangles();
    for (std::int32_t i = 0; i < triangles.getCount(); ++i) {
      bench::TFlat f;
      for (std::size_t k = 0; k < 3; ++k) {
        f.x[k] = triangles[i].vertices[k].point.x;
        f.y[k] = triangles[i].vertices[k].point.y;
        f.z[k] = triangles[i].vertices[k].OoZ;
      }
      f.color = triangles[i].color;
      flats.push_back(f);
    }
    t0 = TClock::now();
    bench::PlainFill(flats, 1280, 1024, 1, pixels);
    t1 = TClock::now();
    bench::PlainFill(flats, 1280, 1024, 4, pixels);
    t2 = TClock::now();
    benchmark::DoNotOptimize(pixels.data());
    fill += Milliseconds(t1 - t0);
    fill16 += Milliseconds(t2 - t1);
  }
  SetControlPaintSlot(nullptr);
  control = nullptr;
  container->free();
  WallHidingDistance = 0.5;

  const double n = static_cast<double>(state.iterations());
  state.counters["refresh_ms"] = refresh / n;
  state.counters["refresh_ref_ms"] = read / n;
  state.counters["refresh_ratio"] = refresh / read;
  state.counters["first_ms"] = first / n;
  state.counters["first_ref_ms"] = (read + fill) / n;
  state.counters["first_ratio"] = first / (read + fill);
  state.counters["aa_ms"] = antialiased / n;
  state.counters["aa_ref_ms"] = (read + fill + fill16) / n;
  state.counters["aa_ratio"] = antialiased / (read + fill + fill16);
  if (!slices.empty()) {
    std::sort(slices.begin(), slices.end());
    state.counters["slice_p99_ms"] =
        slices[static_cast<std::size_t>(0.99 * static_cast<double>(slices.size() - 1))];
    state.counters["slice_max_ms"] = slices.back();
    state.counters["slices"] = static_cast<double>(slices.size());
    state.counters["slices_over_10ms"] =
        static_cast<double>(slices.end() - std::upper_bound(slices.begin(), slices.end(), 10.0));
  }
}
BENCHMARK(BM_EditorRendererOnALargeProject)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace quorix
