/*
 * Edits a pair of cone angles and paints the light they give. Track bars and spin edits call
 * set_inner or set_outer, which settle the other angle and pass the pair to setAngles; that moves
 * the controls, drops the cached preview and raises onchange. The next paint of the box asks
 * preview for the picture, which calls DrawSpotPreview only if the cache is empty.
 */
#include "editor/lights/spot_angle_frame.h"

#include <QGridLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "editor/lights/qt_colors.h"

namespace quorix {

namespace {

QSlider* MakeTrackBar(QWidget* parent, int position) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setRange(0, TSpotAngleFrame::MaxAngle);
  bar->setPageStep(5);
  bar->setSingleStep(1);
  bar->setTickInterval(5);
  bar->setTickPosition(QSlider::NoTicks);
  bar->setValue(position);
  return bar;
}

// No cone is narrower than nothing: a negative angle typed in would reach the renderer.
TIntSpinEdit* MakeSpin(QWidget* parent, int value) {
  auto* spin = new TIntSpinEdit(parent);
  spin->setMinValue(0);
  spin->setUseMinValue(true);
  spin->setMaxValue(TSpotAngleFrame::MaxAngle);
  spin->setUseMaxValue(true);
  spin->setFixedWidth(44);
  spin->setValue(value);
  return spin;
}

std::uint8_t ToByte(float channel) {
  // Colours brighter than 1 saturate at 255 instead of wrapping round in the byte; 0.8 gives 204.
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(channel * 255.0f), 0.0f, 255.0f));
}

}  // namespace

// Treats the picture as a floor seen from above, with the lamp at height h over its centre. Each
// pixel's brightness depends on the angle between the lamp's axis and the ray to that pixel,
// compared by cosine so that no inverse function is needed.
QImage DrawSpotPreview(int width, int height, const TSingleRGB& color, std::int32_t outer,
                       std::int32_t inner) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  // Converts a full cone angle in degrees to half of it in radians: 90 becomes 45 degrees, whose
  // cosine is 0.707.
  constexpr float halfDegree = std::numbers::pi_v<float> / 360;
  const float cx = static_cast<float>(width) / 2 - 0.5f;
  const float cy = static_cast<float>(height) / 2 - 0.5f;
  // At this height a 90 degree cone reaches the floor at radius h, since tan 45 is 1, and so just
  // fits the shorter side.
  const float h = 0.98f * std::min(cx, cy);
  const float co = std::cos(static_cast<float>(outer) * halfDegree);
  const float ci = std::cos(static_cast<float>(inner) * halfDegree);
  // Equal angles would make the difference zero; the floor of 0.03 keeps the division below
  // defined and leaves a narrow soft edge.
  const float spread = std::max(ci - co, 0.03f);
  const float h2 = h * h;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    const float dy = static_cast<float>(y) - cy;
    for (int x = 0; x < image.width(); ++x) {
      const float dx = static_cast<float>(x) - cx;
      // The cosine between the spot's axis and the ray to the pixel, then a smooth step.
      const float c = h / std::sqrt(dx * dx + dy * dy + h2);
      // With outer 90 and inner 45, co is 0.707 and ci 0.924: a ray at 0.707 or less is dark, one
      // at 0.924 or more fully lit, and halfway between u = 0.5 gives s = 0.5.
      const float u = std::clamp((c - co) / spread, 0.0f, 1.0f);
      const float s = u * u * (3 - 2 * u);
      row[x] = qRgb(ToByte(color.r * s), ToByte(color.g * s), ToByte(color.b * s));
    }
  }
  QPainter painter(&image);
  painter.setPen(QPen(ToQColor(clBtnShadow), 1));
  const int right = image.width() - 1;
  const int bottom = image.height() - 1;
  painter.drawPolyline(
      QPolygon({QPoint(0, 0), QPoint(right, 0), QPoint(right, bottom), QPoint(0, bottom), QPoint(0, 0)}));
  return image;
}

// The controls get their starting values in the initialisers, before any handler is connected, so
// building the frame raises no change.
TSpotAngleFrame::TSpotAngleFrame(QWidget* parent)
    : QWidget(parent),
      InnerAngleLabel(new QLabel(QString::fromUtf8(InnerAngleCaption), this)),
      OuterAngleLabel(new QLabel(QString::fromUtf8(OuterAngleCaption), this)),
      InnerTrackBar(MakeTrackBar(this, 45)),
      OuterTrackBar(MakeTrackBar(this, 90)),
      InnerSpin(MakeSpin(this, 45)),
      OuterSpin(MakeSpin(this, 90)),
      ClearScrollBox(new TClearScrollbox(this)),
      _color{0.8f, 0.8f, 0.9f} {
  resize(DesignWidth, DesignHeight);
  setFixedHeight(DesignHeight);
  ClearScrollBox->setBorderStyle(TBorderStyle::bsNone);
  ClearScrollBox->setFixedSize(100, 100);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 5, 6, 0);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(0);
  layout->addWidget(ClearScrollBox, 0, 0, 4, 1, Qt::AlignTop);
  layout->addWidget(InnerAngleLabel, 0, 1, 1, 2);
  layout->addWidget(InnerTrackBar, 1, 1);
  layout->addWidget(InnerSpin, 1, 2);
  layout->addWidget(OuterAngleLabel, 2, 1, 1, 2);
  layout->addWidget(OuterTrackBar, 3, 1);
  layout->addWidget(OuterSpin, 3, 2);
  layout->setRowStretch(1, 1);
  layout->setRowStretch(3, 1);
  layout->setColumnStretch(1, 1);

  // While the setters move the controls, the controls' own notices stop at the setters' lock.
  InnerSpin->setOnChange([this](QObject*) { set_inner(InnerSpin->getValue()); });
  OuterSpin->setOnChange([this](QObject*) { set_outer(OuterSpin->getValue()); });
  connect(InnerTrackBar, &QSlider::valueChanged, this, [this](int value) { set_inner(value); });
  connect(OuterTrackBar, &QSlider::valueChanged, this, [this](int value) { set_outer(value); });
  ClearScrollBox->onPaint = [this](QObject*) { ScrollBoxPaint(); };
}

void TSpotAngleFrame::set_inner(std::int32_t value) {
  // With the angles at 45 and 90, an inner angle of 100 gives 100 and 100.
  setAngles(value, std::max(_outer, value));
}

void TSpotAngleFrame::set_outer(std::int32_t value) {
  // With the angles at 45 and 90, an outer angle of 30 gives 30 and 30.
  setAngles(std::min(value, _inner), value);
}

void TSpotAngleFrame::setAngles(std::int32_t inner, std::int32_t outer) {
  if (inner == _inner && outer == _outer) return;
  // Moving a bar calls back here at once. Going from 45 and 90 to 100 and 100, the inner bar
  // reports while _outer is still 90, so the equality test above lets the call through and the
  // lock has to stop it. The lock is held during _onchange too, so a handler cannot set different
  // angles from inside it.
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  // A spin edit being typed into keeps its text.
  if (inner != _inner) {
    _inner = inner;
    InnerTrackBar->setValue(inner);
    if (!InnerSpin->hasFocus()) InnerSpin->setValue(inner);
  }
  if (outer != _outer) {
    _outer = outer;
    OuterTrackBar->setValue(outer);
    if (!OuterSpin->hasFocus()) OuterSpin->setValue(outer);
  }
  _bitmap.reset();
  ClearScrollBox->viewport()->update();
  if (_onchange) _onchange(this);
}

void TSpotAngleFrame::set_color(const TSingleRGB& value) {
  if (value == _color) return;
  _color = value;
  _bitmap.reset();
  ClearScrollBox->viewport()->update();
}

const QImage& TSpotAngleFrame::preview() {
  // The cache depends on colour, angles and box size. The setters reset it for the first two, and
  // the box has a fixed size; a resizable box would need a reset as well. The returned reference
  // holds good until the next reset.
  if (!_bitmap) {
    const QSize size = ClearScrollBox->contentsRect().size();
    _bitmap = DrawSpotPreview(size.width(), size.height(), _color, _outer, _inner);
  }
  return *_bitmap;
}

void TSpotAngleFrame::ScrollBoxPaint() {
  ClearScrollBox->canvas()->drawImage(0, 0, preview());
}

}  // namespace quorix
