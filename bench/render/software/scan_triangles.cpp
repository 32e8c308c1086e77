// 100,000 seeded triangles of about 20 pixels at 1280 x 1024, scanned coloured and shaded with edge
// lines, once without and once with 4 x 4 oversampling. The reference in the same run is a plain
// scanline fill of the same triangles at the same sample count: flat colour, a depth row, spans
// from per-row edge interpolation. The figures are both times and their ratio (targets: within 3x
// without and 4x with oversampling).
#include "render/software/scan_triangles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "bench/support/references.h"

namespace quorix {
namespace {

constexpr std::int32_t kWidth = 1280, kHeight = 1024, kTriangles = 100000;

// Coordinates are in unscaled picture pixels. PlainFill applies the sample scale itself, so one
// list serves both sample counts.
struct TFlat {
  std::array<double, 3> x, y, z;
  TBGRA color;
};

// The fixed seed repeats the same triangles on each call, so the runs with and without
// oversampling work on equal input. Each corner lies within 14 pixels of a centre inside the
// picture, so corners can fall outside it and a fill has to clip.
std::vector<TFlat> Triangles() {
  std::mt19937 random(20261226);
  std::uniform_real_distribution<double> px(0, kWidth), py(0, kHeight), d(-14, 14), depth(0, 1);
  std::vector<TFlat> list;
  for (int i = 0; i < kTriangles; ++i) {
    const double cx = px(random), cy = py(random);
    TFlat t;
    for (std::size_t k = 0; k < 3; ++k) {
      t.x[k] = cx + d(random);
      t.y[k] = cy + d(random);
      t.z[k] = depth(random);
    }
    // Braced initialisers are evaluated left to right, which fixes the order of the three draws.
    // Each cast keeps the low 8 bits.
    t.color = TBGRA{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                    static_cast<std::uint8_t>(random()), 0};
    list.push_back(t);
  }
  return list;
}

void Fill(TTriangleList& list, const std::vector<TFlat>& flats) {
  list.clear();
  std::uint32_t area = 0;
  for (const TFlat& f : flats) {
    std::array<TPointInfo, 3> p;
    for (std::size_t k = 0; k < 3; ++k) {
      p[k].point.x = f.x[k];
      p[k].point.y = f.y[k];
      p[k].OoZ = f.z[k];
      p[k].OoW = 1;
      // Corners 0, 1 and 2 get 0.5, 0.75 and 1.0, so the shading varies across each triangle.
      p[k].shading = 0.5 + 0.5 * static_cast<double>(k) / 2;
      p[k].edgeVisible = true;
    }
    TTriangle& t = list.next();
    FillTriangle(t, p[0], p[1], p[2], 2, false, false, 0, false, false, false, false, nullptr, 0, ++area,
                 nullptr, 0, true, true, true);
    // The colour is not among FillTriangle's arguments, so it is written to the list entry
    // directly.
    t.color = f.color;
  }
}

// The reference: rows top to bottom, every triangle covering the row filled by interpolating its
// edges, with a depth row.
void PlainFill(const std::vector<TFlat>& flats, std::int32_t scale, std::vector<std::uint32_t>& pixels) {
  const std::int32_t w = kWidth * scale, h = kHeight * scale;
  pixels.assign(static_cast<std::size_t>(w) * h, 0);
  struct TRow {
    double top, bottom;
    std::int32_t index;
  };
  std::vector<TRow> order;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(flats.size()); ++i) {
    const TFlat& f = flats[static_cast<std::size_t>(i)];
    order.push_back({*std::min_element(f.y.begin(), f.y.end()) * scale,
                     *std::max_element(f.y.begin(), f.y.end()) * scale, i});
  }
  // Sorting by top edge lets next only move forward: a triangle joins active once, at the first
  // row that reaches it.
  std::sort(order.begin(), order.end(), [](const TRow& a, const TRow& b) { return a.top < b.top; });
  std::vector<double> depth(static_cast<std::size_t>(w));
  std::vector<TRow> active;
  std::size_t next = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    while (next < order.size() && order[next].top <= y) active.push_back(order[next++]);
    std::erase_if(active, [y](const TRow& r) { return r.bottom < y; });
    // One row of depths is enough because all triangles of a row are drawn before the next row
    // begins.
    std::fill(depth.begin(), depth.end(), 1e30);
    std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * w;
    for (const TRow& r : active) {
      const TFlat& f = flats[static_cast<std::size_t>(r.index)];
      double lo = 1e30, hi = -1e30;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t m = (k + 1) % 3;
        const double y0 = f.y[k] * scale, y1 = f.y[m] * scale;
        // The half-open test counts a corner between a descending pair of edges once and rejects
        // horizontal edges, so the division below never sees y1 equal to y0.
        if ((y0 <= y && y < y1) || (y1 <= y && y < y0)) {
          // At scale 1, an edge from (10, 4) to (18, 8) crosses row 5 at 10 + 1/4 * 8 = 12.
          const double x = f.x[k] * scale + (y - y0) / (y1 - y0) * (f.x[m] - f.x[k]) * scale;
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
      }
      const auto x0 = static_cast<std::int32_t>(std::max(0.0, std::ceil(lo)));
      // Rounding both ends up covers the samples with lo <= x < hi: 12.3 to 15.0 fills 13 and 14.
      // The clamps keep the span inside the row.
      const auto x1 = static_cast<std::int32_t>(std::min<double>(w, std::ceil(hi)));
      // The first corner's depth stands for the whole triangle. On equal depths the one drawn
      // later wins.
      const double z = f.z[0];
      for (std::int32_t x = x0; x < x1; ++x)
        if (z <= depth[static_cast<std::size_t>(x)]) {
          depth[static_cast<std::size_t>(x)] = z;
          row[x] = f.color.value();
        }
    }
  }
}

void BM_ScanTriangles(benchmark::State& state) {
  const bool oversample = state.range(0) != 0;
  ScanSettings.oversampleColors = 4;
  ScanSettings.subsampleColors = 4;
  const std::vector<TFlat> flats = Triangles();
  TTriangleList list;
  Fill(list, flats);
  TDIBHolder dib = CreateDIB(kWidth, kHeight, 3);
  TScanProcess process;
  // Kept outside the loop so later iterations reuse its storage.
  std::vector<std::uint32_t> reference;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    FillDIB(*dib, 0x808080);
    timer.startFigure();
    process.Scan(&list, nullptr, dib.get(), nullptr, nullptr, false, smColors, false, true, false, true,
                 oversample);
    timer.startReference();
    // Scale 4 matches the oversampling set above, 16 samples per pixel.
    PlainFill(flats, oversample ? 4 : 1, reference);
    timer.stop(state);
    benchmark::DoNotOptimize(reference.data());
  }
  timer.report(state, "scan_ms", "reference_ms");
}

// Manual time is needed because each iteration also clears the picture and runs the reference.
BENCHMARK(BM_ScanTriangles)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorix
