// The two per-event costs of dimensions: drawing the plan's dimensions into strips and labels
// every frame (1,000 dimensions on 100 lines, half of their ends tied to entities; a steady frame
// and the frame after a change of display format), budget 2 ms, and one drag step of a line among
// 200 lines of the view, budget 1 ms. Each reports its time per event, the budget and their ratio;
// the reference projects and clips the same segments without the model, the floor any drawing of
// them pays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

#include "core/config/format_settings.h"
#include "core/geometry/clip3d.h"
#include "core/geometry/dumb3d.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/entities/figures.h"
#include "tests/scene/dimensions/dimension_fixtures.h"

namespace quorix {
namespace {

using dimensions_test::SetPlanView;
using dimensions_test::TBoxPart;

// Strips that keep their storage from frame to frame, as the renderers' do.
class TStrips final : public IPolylineStrips {
 public:
  struct TStrip final : IPolylineStrip {
    std::vector<TLine> lines;
    TLine& next() override { return lines.emplace_back(); }
    void rollback() override { lines.pop_back(); }
  };
  IPolylineStrip& nextPolyline(const TSingleRGBA&, std::int32_t, bool) override {
    if (_used == _strips.size()) _strips.emplace_back();
    TStrip& strip = _strips[_used++];
    strip.lines.clear();
    return strip;
  }
  void clear() { _used = 0; }
  std::size_t segments() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < _used; ++i) n += _strips[i].lines.size();
    return n;
  }

 private:
  std::deque<TStrip> _strips;
  std::size_t _used = 0;
};

void Report(benchmark::State& state, double seconds, double budgetMs) {
  const double ms = 1000 * seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_event"] = ms;
  state.counters["budget_ms"] = budgetMs;
  state.counters["ratio"] = ms / budgetMs;
}

struct TScene {
  TScene() {
    CreateDefaultFormatSettings();
    root->setOrientation(voPlan);
    CDimensionView& plan = *root->view(voPlan);
    for (int i = 0; i < 100; ++i) {
      parts.push_back(
          make<TBoxPart>(TBox{i * 1000.0, 0, i * 1000.0, i * 1000.0 + 800, 1000, i * 1000.0 + 800}));
    }
    for (int l = 0; l < 100; ++l) {
      CDimensionLine* line = plan.add(true, -9 + 0.18 * l);
      for (int d = 0; d < 10; ++d) {
        CDimension* dimension = line->addDimension();
        if (d % 2 == 0) {
          dimension->start()->do_tie(parts[static_cast<std::size_t>((l + d) % 100)]->getNEntity(), dtFirst);
        } else {
          dimension->start()->do_tie(-9 + 1.7 * d);
        }
        dimension->stop()->do_tie(-9 + 1.7 * d + 1.2);
      }
    }
  }
  ~TScene() {
    hold = nullptr;
    for (TBoxPart* part : parts) part->free();
    ReleaseDefaultFormatSettings();
  }

  std::vector<TBoxPart*> parts;
  CDimensions* root = make<CDimensions>(nullptr);
  IPtr<IInterface> hold = root->getIdentity();
};

// newFormat: the display format changes before every frame, so every value text is written anew.
void ScanPlan(benchmark::State& state, bool newFormat) {
  TScene scene;
  TViewInfo view;
  SetPlanView(view);
  auto& plan = dynamic_cast<CInternalDimensionView&>(*scene.root->view(voPlan));
  const IPtr<CList<TTextLabelRec>> labels = make<CList<TTextLabelRec>>();
  TStrips strips;
  double seconds = 0;
  std::int32_t precision = 0;
  for (auto _ : state) {
    if (newFormat) {
      precision = 1 - precision;
      DisplayFormatSettings->setPrecision(precision);
    }
    const auto start = std::chrono::steady_clock::now();
    labels->truncate();
    strips.clear();
    plan.scan(view, *labels, strips);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(labels->getCount());
  }
  state.counters["segments"] = static_cast<double>(strips.segments());
  state.counters["labels"] = labels->getCount();
  Report(state, seconds, 2);
}

void BM_ScanPlan(benchmark::State& state) {
  ScanPlan(state, false);
}
BENCHMARK(BM_ScanPlan)->Unit(benchmark::kMillisecond);

void BM_ScanPlanAfterFormatChange(benchmark::State& state) {
  ScanPlan(state, true);
}
BENCHMARK(BM_ScanPlanAfterFormatChange)->Unit(benchmark::kMillisecond);

// The reference: the scan's segments projected and clipped alone.
void BM_ScanReference(benchmark::State& state) {
  TViewInfo view;
  SetPlanView(view);
  constexpr int kSegments = 7000;
  std::vector<TLine> out(kSegments);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSegments; ++i) {
      const double u = -9 + 0.0025 * i;
      TVector_4 a = TransformVector(view.obsViewMtx, TVector_4{{u, 0, 1, 1}});
      TVector_4 b = TransformVector(view.obsViewMtx, TVector_4{{u + 1, 0, 1.1, 1}});
      if (!ClipLine(a, b)) continue;
      const TVector_4 sa = TransformVector(view.scaleMtx, Dehomogenize(a));
      const TVector_4 sb = TransformVector(view.scaleMtx, Dehomogenize(b));
      out[static_cast<std::size_t>(i)] = TLine{
          static_cast<std::int32_t>(std::nearbyint(sa.x)), static_cast<std::int32_t>(std::nearbyint(sa.y)),
          static_cast<std::int32_t>(std::nearbyint(sb.x)), static_cast<std::int32_t>(std::nearbyint(sb.y))};
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, seconds, 2);
}
BENCHMARK(BM_ScanReference)->Unit(benchmark::kMillisecond);

// One mouse step of a line dragged among 200 overlapping lines 0.12 apart, there and back.
void BM_MoveLevelStep(benchmark::State& state) {
  CDimensions* root = make<CDimensions>(nullptr);
  const IPtr<IInterface> hold = root->getIdentity();
  root->setOrientation(voPlan);
  CDimensionView& plan = *root->view(voPlan);
  for (int l = 0; l < 200; ++l) {
    CDimensionLine* line = plan.add(true, 0.12 * l);
    CDimension* d = line->addDimension();
    d->start()->do_tie(0.0 + 0.01 * l);
    d->stop()->do_tie(3.0);
  }
  plan.ru_select({100, -1});
  double level = 12;
  double seconds = 0;
  for (auto _ : state) {
    level = level == 12 ? 12.3 : 12;
    const auto start = std::chrono::steady_clock::now();
    plan.move_level({0, level}, false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  plan.move_end(false);
  Report(state, seconds, 1);
}
BENCHMARK(BM_MoveLevelStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
