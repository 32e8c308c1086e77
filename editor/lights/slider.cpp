/*
 * Draws the slider and converts between values and pixels. GetSliderThumbRect and GetSliderValue
 * both measure along Track, so a press at the thumb's centre gives back the position it was drawn
 * for, to within a pixel. CSliderDrawer::draw copies the record into fInfo first, because
 * drawGradient and drawThumb read their colours, state and bounds from there.
 */
#include "editor/lights/slider.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

#include "core/raster/blend_colors.h"
#include "editor/lights/qt_colors.h"

namespace quorix {

namespace {

float Clamped(float value) {
  // NaN is tested first because std::clamp would pass it on and lround has no defined result for
  // it.
  return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

QRect Track(const TDrawSliderRec& rec) {
  return rec.dsBounds.adjusted(8, 0, -8, 0);
}

}  // namespace

QRect GetSliderBarRect(const TDrawSliderRec& rec) {
  const int dy = rec.dsFocused ? 4 : 3;
  return rec.dsBounds.adjusted(6, dy, -6, -dy);
}

QRect GetSliderThumbRect(const TDrawSliderRec& rec) {
  const QRect track = Track(rec);
  // For bounds 100 by 20 at the origin the track starts at 8 and is 84 wide, so position 0.5 gives
  // x = 8 + 42 = 50. With a = 20 / 3 = 6 the thumb covers 44 to 55.
  const int x = track.left() + static_cast<int>(std::lround(track.width() * Clamped(rec.dsPosition)));
  const int a = track.height() / 3;
  return QRect(QPoint(x - a, track.top()), QSize(2 * a, track.height()));
}

float GetSliderValue(const TDrawSliderRec& rec, QPoint point) {
  const QRect track = Track(rec);
  // Avoids dividing by zero or a negative width when the bounds are 16 pixels wide or less.
  if (track.width() <= 0) return rec.dsPosition;
  return std::clamp(static_cast<float>(point.x() - track.left()) / static_cast<float>(track.width()), 0.0f,
                    1.0f);
}

void CSliderDrawer::draw(const TDrawSliderRec& rec, bool direct) {
  fInfo = rec;
  if (fInfo.dsBounds.isEmpty()) return;
  QPainter* canvas = fInfo.dsCanvas;
  QPainter buffer;
  if (!direct) {
    // The buffer has its own origin, so the copy's bounds move to 0,0 while rec keeps the place on
    // the real canvas for the final drawImage.
    fInfo.dsBounds.moveTopLeft(QPoint(0, 0));
    if (fDrawBitmap.size() != fInfo.dsBounds.size()) {
      fDrawBitmap = QImage(fInfo.dsBounds.size(), QImage::Format_ARGB32_Premultiplied);
    }
    fDrawBitmap.fill(ToQColor(fInfo.dsBackroundColor));
    buffer.begin(&fDrawBitmap);
    canvas = &buffer;
  }

  QRect bar = GetSliderBarRect(fInfo);
  if (!bar.isEmpty()) {
    canvas->save();
    canvas->setBrush(Qt::NoBrush);
    canvas->setPen(QPen(ToQColor(fInfo.dsFrameColor), 0));
    // A one-pixel pen draws the right and bottom edges just outside the rectangle's size, hence
    // the shrink by one to stay within the bar.
    canvas->drawRect(bar.adjusted(0, 0, -1, -1));
    canvas->restore();
    bar.adjust(1, 1, -1, -1);
    // The first column of the right part. An interior 86 wide starting at 7 with fill 0.5 splits
    // at 50: left 7 to 49, right 50 to 92. Fill 0 leaves the left part empty and fill 1 the right,
    // which the isEmpty tests skip.
    const int split = bar.left() + static_cast<int>(std::lround(bar.width() * Clamped(fInfo.dsFill)));
    const QRect left(QPoint(bar.left(), bar.top()), QPoint(split - 1, bar.bottom()));
    const QRect right(QPoint(split, bar.top()), bar.bottomRight());
    if (!left.isEmpty()) {
      if (fInfo.dsFocused) {
        drawGradient(*canvas, left);
      } else {
        fillPart(*canvas, left, fInfo.dsLeftColor);
      }
    }
    if (!right.isEmpty()) fillPart(*canvas, right, fInfo.dsRightColor);
  }
  drawThumb(*canvas);

  if (!direct) {
    // Painting into the image must end before the image is drawn. The opacity applies on this
    // buffered path only and fades the background along with the slider.
    buffer.end();
    rec.dsCanvas->save();
    rec.dsCanvas->setOpacity(rec.dsOpacity / 255.0);
    rec.dsCanvas->drawImage(rec.dsBounds.topLeft(), fDrawBitmap);
    rec.dsCanvas->restore();
  }
}

void CSliderDrawer::fillPart(QPainter& canvas, const QRect& part, TColor color) {
  canvas.fillRect(part, ToQColor(color));
}

// Near white at the top, near the left colour at the bottom: one colour per row.
void CSliderDrawer::drawGradient(QPainter& canvas, const QRect& part) {
  if (fRectBitmap.size() != part.size()) fRectBitmap = QImage(part.size(), QImage::Format_RGB32);
  const int h = part.height();
  for (int y = 0; y < h; ++y) {
    // t stays below 1. With ten rows the weights of white and the left colour run from 1 and 0.1
    // at the top to 0.1 and 1 at the bottom.
    const double t = static_cast<double>(y) / h;
    const QRgb row = ToQColor(BlendColorsF(clWhite, fInfo.dsLeftColor, 1 - t, t + 0.1)).rgb();
    auto* line = reinterpret_cast<QRgb*>(fRectBitmap.scanLine(y));
    std::fill(line, line + part.width(), row);
  }
  canvas.drawImage(part.topLeft(), fRectBitmap);
}

// The style's own slider handle, stretched over the thumb rectangle.
void CSliderDrawer::drawThumb(QPainter& canvas) {
  const QRect thumb = GetSliderThumbRect(fInfo);
  if (thumb.isEmpty()) return;
  QStyle* style = QApplication::style();
  QStyleOptionSlider option;
  option.orientation = Qt::Horizontal;
  // An empty range puts the handle at the start of the groove; where it appears is decided by the
  // transform below.
  option.minimum = 0;
  option.maximum = 0;
  option.subControls = QStyle::SC_SliderHandle;
  option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
  if (fInfo.dsState != sliderNormal) {
    option.activeSubControls = QStyle::SC_SliderHandle;
    option.state |= fInfo.dsState == sliderDown ? QStyle::State_Sunken : QStyle::State_MouseOver;
  }
  if (fInfo.dsFlat) option.state &= ~QStyle::State_Raised;
  const int length = style->pixelMetric(QStyle::PM_SliderLength, &option);
  const int thickness = style->pixelMetric(QStyle::PM_SliderThickness, &option);
  option.rect = QRect(0, 0, std::max(length, 1), std::max(thickness, 1));
  const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle);
  if (handle.isEmpty()) return;
  canvas.save();
  // The clip is set before the transform, while coordinates are still those of the thumb.
  canvas.setClipRect(thumb);
  canvas.translate(thumb.topLeft());
  canvas.scale(static_cast<double>(thumb.width()) / handle.width(),
               static_cast<double>(thumb.height()) / handle.height());
  // Transforms apply to the drawing in reverse order: the handle's corner moves to the origin, is
  // scaled, then moves to the thumb. A handle 10 wide on a thumb 12 wide is stretched by 1.2.
  canvas.translate(-handle.topLeft());
  style->drawComplexControl(QStyle::CC_Slider, &option, &canvas);
  canvas.restore();
}

IPtr<ISliderDrawer> CreateSliderDrawer() {
  return IPtr<ISliderDrawer>(make<CSliderDrawer>());
}

}  // namespace quorix
