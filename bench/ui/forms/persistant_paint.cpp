// A picture box painting a 4096 x 4096 picture proportionally into 800 x 600, against a bare
// drawImage of the same scaling.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "ui/forms/clr_sbox.h"

namespace quorix {
namespace {

void BM_ProportionalPicture(benchmark::State& state) {
  bench::EnsureApplication();
  QImage picture(4096, 4096, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // The channels follow x, y and x ^ y modulo 256, so neighbouring pixels differ and the scaling
    // has no flat areas to work on. Format_RGB32 stores 4 bytes per pixel, which is what lets the
    // line be written as QRgb.
    for (int x = 0; x < picture.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
  }
  TPersistantScrollbox box;
  box.setBorderStyle(TBorderStyle::bsNone);
  box.resize(800, 600);
  box.setProportional(true);
  box.setCenter(true);
  box.setPicture({picture, TGraphicKind::gkBitmap});
  box.show();
  QImage target(800, 600, QImage::Format_RGB32);
  // Asked for after the size, the fitting flags and the picture are set, so the reference scales
  // into the very rectangle the box reports.
  const QRect dest = box.destRect();
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    box.surface()->render(&target);
    timer.startReference();
    {
      // The inner block ends the painter before timer.stop, so finishing the drawing counts in the
      // reference's time.
      QPainter painter(&target);
      painter.drawImage(dest, picture);
    }
    timer.stop(state);
  }
  timer.report(state, "box_ms", "draw_image_ms");
}
BENCHMARK(BM_ProportionalPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
