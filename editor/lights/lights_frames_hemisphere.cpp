/*
 * Keeps the sun as one point in pixels of the disc and converts between that point and the pair of
 * azimuth and elevation. An input control reports through changed, which remembers the sender and
 * calls the owner; the owner's get_data then reads just that sender. set_data goes the other way,
 * filling the controls and moving the point under a lock that silences their signals. Pointer
 * input moves and redraws the point before it is announced.
 */
#include "editor/lights/lights_frames_hemisphere.h"

#include <QGridLayout>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/raster/graphics_colors.h"
#include "editor/lights/qt_colors.h"

namespace quorix {

namespace {

constexpr double DegreesToRadians = std::numbers::pi / 180;

const QColor GridColor(224, 224, 224);
const QColor PostPen(136, 136, 136);
const QColor PostFill(170, 170, 170);
const QColor RayColor(187, 120, 170);
const QColor SunFill(255, 207, 0);

// Halves to even, as the program rounds pixels and angles everywhere.
int RoundPixel(double value) {
  return static_cast<int>(std::nearbyint(value));
}

QPoint ToPixel(const float2& point) {
  return {RoundPixel(point.x), RoundPixel(point.y)};
}

// A 2 x 2 square whose top left is one pixel up and left of the point.
void DrawDot(QPainter& painter, const QPoint& at, const QColor& color) {
  painter.fillRect(QRect(at.x() - 1, at.y() - 1, 2, 2), color);
}

QSlider* MakeTrackBar(QWidget* parent, int maximum, int page, int tick, int position) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setRange(0, maximum);
  bar->setPageStep(page);
  bar->setSingleStep(1);
  bar->setTickInterval(tick);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setValue(position);
  return bar;
}

TIntSpinEdit* MakeSpin(QWidget* parent, int maximum) {
  auto* spin = new TIntSpinEdit(parent);
  spin->setMinValue(0);
  spin->setMaxValue(maximum);
  spin->setUseMinValue(true);
  spin->setUseMaxValue(true);
  spin->setDefaultValue(0);
  spin->setFixedWidth(44);
  spin->setValue(0);
  return spin;
}

}  // namespace

float2 HemisphereCentre(double width, double height) {
  return {width / 2, height / 2};
}

// Only the horizontal centre counts, so the disc fits a square box. In the 100-pixel box it leaves
// 3 pixels between the rim and each edge.
std::int32_t HemisphereRadius(const float2& centre) {
  return static_cast<std::int32_t>(std::nearbyint(centre.x - 3));
}

// The scale is linear: with radius 47, elevation 90 lies at 0, 45 at 23.5 and 0 on the rim at 47.
double ElevationToDistance(double radius, double elevation) {
  return radius - radius * elevation / 90;
}

// The inverse of ElevationToDistance: 23.5 of 47 gives 23.5 * 90 / 47 = 45. The radius must not be
// zero.
double DistanceToElevation(double radius, double distance) {
  return (radius - distance) * 90 / radius;
}

double HemisphereDistance(const float2& centre, const float2& point) {
  return std::hypot(point.x - centre.x, point.y - centre.y);
}

float2 PointAtAzimuth(const float2& centre, double azimuth, double distance) {
  const double a = azimuth * DegreesToRadians;
  // North is up and pixel rows grow downward, so the cosine is subtracted. Around (50, 50) at
  // distance 47, azimuth 0 gives (50, 3) and azimuth 90 gives (97, 50).
  return {centre.x + distance * std::sin(a), centre.y - distance * std::cos(a)};
}

double AzimuthOfPoint(const float2& centre, const float2& point) {
  const double length = HemisphereDistance(centre, point);
  // The centre has no direction, and dividing by its zero length would give NaN.
  if (length < 1e-12) return 0;
  const double vx = (point.x - centre.x) / length;
  const double vy = (point.y - centre.y) / length;
  // Rounding can push the ratio slightly past 1, where acos returns NaN; the clamp prevents that.
  double azimuth = std::acos(std::clamp(-vy, -1.0, 1.0)) / DegreesToRadians;
  // acos covers only 0 to 180, the right half of the disc, so points on the left are mirrored: due
  // west gives 90 first and then 270.
  if (vx < 0) azimuth = 360 - azimuth;
  return azimuth;
}

THemisphereFrame::THemisphereFrame(QWidget* parent)
    : QWidget(parent),
      scrollbox_hemisphere(new TPointerScrollbox(this, BoxSize, BoxSize)),
      label_azimuth(new QLabel(QString::fromUtf8(AzimuthCaption), this)),
      label_elevation(new QLabel(QString::fromUtf8(ElevationCaption), this)),
      trackbar_azimuth(MakeTrackBar(this, 360, 10, 30, 45)),
      spin_azimuth(MakeSpin(this, 360)),
      trackbar_elevation(MakeTrackBar(this, 90, 15, 15, 90)),
      spin_elevation(MakeSpin(this, 90)) {
  resize(DesignWidth, DesignHeight);
  setFixedHeight(DesignHeight);
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 6, 0);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(0);
  layout->addWidget(scrollbox_hemisphere, 0, 0, 4, 1, Qt::AlignTop);
  layout->addWidget(label_azimuth, 0, 1, 1, 2);
  layout->addWidget(trackbar_azimuth, 1, 1);
  layout->addWidget(spin_azimuth, 1, 2);
  layout->addWidget(label_elevation, 2, 1, 1, 2);
  layout->addWidget(trackbar_elevation, 3, 1);
  layout->addWidget(spin_elevation, 3, 2);
  layout->setRowStretch(1, 1);
  layout->setRowStretch(3, 1);
  layout->setColumnStretch(1, 1);

  // The start values are already set, so connecting here raises no change event during
  // construction.
  for (QSlider* bar : {trackbar_azimuth, trackbar_elevation})
    connect(bar, &QSlider::valueChanged, this, [this, bar] { changed(bar); });
  for (TIntSpinEdit* spin : {spin_azimuth, spin_elevation})
    spin->setOnChange([this](QObject* sender) { changed(sender); });
  scrollbox_hemisphere->onMouseDown = [this](QMouseEvent* event) { hemisphere_mouse_down(event); };
  scrollbox_hemisphere->onMouseMove = [this](QMouseEvent* event) { hemisphere_mouse_move(event); };
  scrollbox_hemisphere->onMouseUp = [this](QMouseEvent* event) { hemisphere_mouse_up(event); };

  // The centre is elevation 90, where the elevation bar also starts. The point has to be set
  // before draw, which reads it.
  _mouse = centre();
  draw();
}

float2 THemisphereFrame::centre() const {
  return HemisphereCentre(scrollbox_hemisphere->width(), scrollbox_hemisphere->height());
}

double THemisphereFrame::radius() const {
  return HemisphereRadius(centre());
}

void THemisphereFrame::set_data(TPoint value) {
  // Each setValue below may report a change; changed returns while this lock is held, so loading
  // stored angles is not taken for an edit.
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  spin_azimuth->setValue(value.X);
  trackbar_azimuth->setValue(value.X);
  spin_elevation->setValue(value.Y);
  trackbar_elevation->setValue(value.Y);
  // The point is rebuilt from whole degrees, so after a drag it may shift slightly from where the
  // pointer left it. At elevation 90 it is the centre whatever the azimuth.
  _mouse = PointAtAzimuth(centre(), value.X, ElevationToDistance(radius(), value.Y));
  draw();
}

// The caller fills value with the stored angles first, since a single-angle control overwrites
// only its own half.
void THemisphereFrame::get_data(TPoint& value) {
  if (_changee == spin_azimuth) {
    value.X = spin_azimuth->getValue();
  } else if (_changee == trackbar_azimuth) {
    value.X = trackbar_azimuth->value();
  } else if (_changee == spin_elevation) {
    value.Y = spin_elevation->getValue();
  } else if (_changee == trackbar_elevation) {
    value.Y = trackbar_elevation->value();
  } else if (_changee == scrollbox_hemisphere) {
    const float2 c = centre();
    // The disc gives both angles from the point: (97, 50) in the 100-pixel box becomes azimuth 90
    // and elevation 0. Rounding can yield 360 just left of north.
    value.X = RoundPixel(AzimuthOfPoint(c, _mouse));
    value.Y = RoundPixel(DistanceToElevation(radius(), HemisphereDistance(c, _mouse)));
  }
  // A second call without a new change leaves value as it was.
  _changee = nullptr;
}

void THemisphereFrame::changed(QObject* sender) {
  if (_lock.locked()) return;
  // Stored before the handler runs, because the handler is where get_data looks for it. The lock
  // is not held here, so the handler may also call set_data.
  _changee = sender;
  if (_on_change) _on_change(this);
}

// A press always applies the pointer; moves and the release only during the drag it started.
void THemisphereFrame::hemisphere_mouse_down(QMouseEvent* event) {
  _dragging = true;
  applyPointer({event->position().x(), event->position().y()}, event->modifiers() & Qt::ControlModifier);
}

void THemisphereFrame::hemisphere_mouse_move(QMouseEvent* event) {
  if (!_dragging) return;
  applyPointer({event->position().x(), event->position().y()}, event->modifiers() & Qt::ControlModifier);
}

void THemisphereFrame::hemisphere_mouse_up(QMouseEvent* event) {
  if (!_dragging) return;
  // Unlike a plain end of drag, the release position still counts and raises one more change.
  applyPointer({event->position().x(), event->position().y()}, event->modifiers() & Qt::ControlModifier);
  _dragging = false;
}

// With Ctrl only the direction follows the pointer; a point beyond the rim lands on it.
void THemisphereFrame::applyPointer(const float2& point, bool keepDistance) {
  const float2 c = centre();
  // The kept distance is that of the current point, so the elevation stays as it is. Without Ctrl,
  // a pointer at (150, 50) is 100 from the centre, is cut to 47 and lands at (97, 50).
  const double distance =
      keepDistance ? HemisphereDistance(c, _mouse) : std::min(HemisphereDistance(c, point), radius());
  _mouse = PointAtAzimuth(c, AzimuthOfPoint(c, point), distance);
  // Drawn before the event, so the sun follows the pointer even if the owner does not call
  // set_data in reply.
  draw();
  changed(scrollbox_hemisphere);
}

void THemisphereFrame::draw() {
  QImage& image = scrollbox_hemisphere->canvas();
  QPainter painter(&image);
  const int w = image.width();
  const int h = image.height();
  const float2 c = centre();
  const QPoint centrePixel = ToPixel(c);
  const double r = radius();

  // The compass: the axes and the four letters on a white ground.
  painter.fillRect(image.rect(), Qt::white);
  painter.setPen(QPen(GridColor, 1));
  painter.drawLine(centrePixel.x(), 0, centrePixel.x(), h);
  painter.drawLine(0, centrePixel.y(), w, centrePixel.y());
  painter.setFont(font());
  // The opaque white behind the letters hides the axis lines that run through them.
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  painter.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics metrics(font());
  const int textHeight = metrics.height();
  painter.drawText(QRect(0, 0, w, textHeight), Qt::AlignHCenter | Qt::AlignTop, "N");
  painter.drawText(QRect(0, h - textHeight, w, textHeight), Qt::AlignHCenter | Qt::AlignBottom, "S");
  const QRect middleRow(0, centrePixel.y() - textHeight / 2, w, textHeight);
  painter.drawText(middleRow, Qt::AlignLeft | Qt::AlignVCenter, "W");
  painter.drawText(middleRow, Qt::AlignRight | Qt::AlignVCenter, "E");
  painter.setBackgroundMode(Qt::TransparentMode);

  // A tick every 10 degrees of the rim, the four axes left out.
  const QColor silver = ToQColor(clSilver);
  // Skipping multiples of 90 leaves eight ticks in each quarter, 32 in all.
  for (int azimuth = 10; azimuth < 360; azimuth += 10) {
    if (azimuth % 90 != 0) DrawDot(painter, ToPixel(PointAtAzimuth(c, azimuth, r)), silver);
  }

  // The shadow of a post at the centre falls away from the sun.
  const float2 opposite{2 * c.x - _mouse.x, 2 * c.y - _mouse.y};
  painter.setPen(QPen(GridColor, 6, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(centrePixel, ToPixel(opposite));
  painter.setPen(QPen(PostPen, 1));
  painter.setBrush(PostFill);
  painter.drawEllipse(centrePixel, 4, 4);

  // The sun: twelve rays round a disc.
  const QPoint sun = ToPixel(_mouse);
  // The rays are placed around the rounded pixel, not the exact point, so they keep the same shape
  // round the disc as the sun moves by fractions of a pixel.
  const float2 sunCentre{static_cast<double>(sun.x()), static_cast<double>(sun.y())};
  for (int azimuth = 0; azimuth < 360; azimuth += 30)
    DrawDot(painter, ToPixel(PointAtAzimuth(sunCentre, azimuth, 6)), RayColor);
  painter.setPen(QPen(ToQColor(clGray), 1));
  painter.setBrush(SunFill);
  painter.drawEllipse(sun, 5, 5);
  // The painter must release the image before pictureChanged announces it.
  painter.end();
  scrollbox_hemisphere->pictureChanged();
}

}  // namespace quorix
