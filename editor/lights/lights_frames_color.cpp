/*
 * Turns pointer, key, slider and spin input into one colour held both as RGB and as HSV, and
 * paints it back as a swatch, a hue bar and a saturation/value field. Input on the two pictures
 * goes through setFromPicker, which derives RGB from HSV; channel edits and paste go the other
 * way, through set_rgb. Both paths refresh the number controls and finish with the change event.
 * One lock keeps the frame's own writes to those controls from counting as edits; the other holds
 * the markers still while the owner assigns a picked colour back.
 */
#include "editor/lights/lights_frames_color.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

#include "editor/lights/color_clipboard.h"
#include "editor/lights/qt_colors.h"
#include "platform/system_clipboard.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

namespace {

constexpr float Tolerance = 1e-4f;

// For magnitudes up to 1 the margin is a flat 0.0001; above that it grows with the smaller one, so
// 50 and 50.004 still count as equal.
bool SameChannel(float a, float b) {
  return std::fabs(a - b) <= std::max(std::min(std::fabs(a), std::fabs(b)) * Tolerance, Tolerance);
}

// Halves to even; a colour read from a project may hold any float, so the result is kept to what
// an int holds.
int RoundToInt(float value) {
  // Clamping does not catch NaN, and converting NaN to int is undefined, so it becomes 0 first.
  if (std::isnan(value)) return 0;
  // A power of two is exact in a float; the largest int is not, and would round up to a value the
  // cast cannot hold.
  constexpr float limit = 1 << 30;
  return static_cast<int>(std::nearbyint(std::clamp(value, -limit, limit)));
}

// qRgb sets alpha to 255, as the RGB32 rows that these pixels are written into expect.
QRgb ToPixel(const TSingleRGB& rgb) {
  const TRGBA c = SingleRGBToRGBA(rgb);
  return qRgb(c.red, c.green, c.blue);
}

// A ring that shows on every colour: black outside, white inside.
QImage MakeMarkerPicture() {
  // An odd size has a middle pixel, number 4. The rings are centred on 4.5, the middle of that
  // pixel, and TMarker::draw shifts by 9 / 2 = 4, so the ring's centre falls on the marked pixel.
  QImage picture(9, 9, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 1.5));
  painter.drawEllipse(QPointF(4.5, 4.5), 3.7, 3.7);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawEllipse(QPointF(4.5, 4.5), 2.4, 2.4);
  return picture;
}

// Two sheets for copy, a board with a sheet for paste.
QIcon MakeButtonIcon(bool paste, const QColor& ink) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QPen(ink, 1));
  if (paste) {
    painter.setBrush(QColor(200, 170, 110));
    painter.drawRect(2, 2, 10, 12);
    painter.setBrush(Qt::white);
    painter.drawRect(5, 1, 4, 2);
    painter.drawRect(7, 6, 7, 8);
  } else {
    painter.setBrush(Qt::white);
    painter.drawRect(1, 1, 8, 10);
    painter.drawRect(6, 5, 8, 10);
  }
  return QIcon(pixmap);
}

QToolButton* MakeButton(QWidget* parent, const char* hint, bool paste) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setFixedSize(20, 20);
  button->setFocusPolicy(Qt::NoFocus);
  const QString text = QString::fromUtf8(hint);
  // The text before the bar becomes the tooltip and the text after it the status tip. Without a
  // bar the index is -1, and both calls then return the whole text.
  const qsizetype bar = text.indexOf('|');
  button->setToolTip(text.left(bar).trimmed());
  button->setStatusTip(text.mid(bar + 1).trimmed());
  button->setIcon(MakeButtonIcon(paste, parent->palette().color(QPalette::WindowText)));
  return button;
}

QSlider* MakeTrackBar(QWidget* parent) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  // The range has to come before the value: a new slider ends at 99 and would cut 128 down to
  // that.
  bar->setRange(0, 255);
  bar->setPageStep(5);
  bar->setTickInterval(5);
  bar->setTickPosition(QSlider::NoTicks);
  bar->setValue(128);
  return bar;
}

TIntSpinEdit* MakeSpin(QWidget* parent) {
  auto* spin = new TIntSpinEdit(parent);
  spin->setMinValue(0);
  spin->setMaxValue(255);
  spin->setUseMinValue(true);
  spin->setUseMaxValue(true);
  spin->setDefaultValue(0);
  spin->setFixedWidth(44);
  spin->setValue(0);
  return spin;
}

}  // namespace

// The result keeps the sign of x: 370 gives 10, 360 gives 0 and -30 stays -30.
float fmod360(float x) {
  return x - 360 * std::trunc(x / 360);
}

TSingleHSV RgbToHsv(const TSingleRGB& rgb) {
  const float mn = std::min(std::min(rgb.r, rgb.g), rgb.b);
  const float mx = std::max(std::max(rgb.r, rgb.g), rgb.b);
  const float d = mx - mn;
  // Leaving here for greys also keeps the divisions by d below away from zero.
  if (std::fabs(d) <= Tolerance) return {0, 0, mx};
  float f;
  float i;
  // The smallest channel picks the third of the circle opposite to it, and the difference of the
  // other two moves the hue by up to 60 degrees either side of its middle. Orange (1, 0.5, 0) has
  // blue smallest, so f = 0.5, i = 1 and the hue is (1 - 0.5) * 60 = 30.
  if (SameChannel(rgb.r, mn)) {
    f = rgb.g - rgb.b;
    i = 3;
  } else if (SameChannel(rgb.g, mn)) {
    f = rgb.b - rgb.r;
    i = 5;
  } else {
    f = rgb.r - rgb.g;
    i = 1;
  }
  // The wrap matters for pure red: green is the smallest, f = -1 and i = 5, which gives 6 * 60 =
  // 360 and so 0.
  return {fmod360((i - f / d) * 60), d / mx, mx};
}

TSingleRGB HsvToRgb(const TSingleHSV& hsv) {
  const float v = hsv.v;
  if (std::fabs(v) <= Tolerance) return {};
  // The circle is cut into six sectors of 60 degrees: k is the sector and f the way through it.
  // Hue 30 at full saturation and value gives k = 0, f = 0.5 and t = 0.5, hence (1, 0.5, 0). Hue
  // 360 wraps to sector 0 and is red again.
  const float a = fmod360(hsv.h) / 60;
  const float k = std::floor(a);
  const float f = a - k;
  const float p = v * (1 - hsv.s);
  const float q = v * (1 - hsv.s * f);
  const float t = v * (1 - hsv.s * (1 - f));
  switch (static_cast<int>(k)) {
    case 0:
      return {v, t, p};
    case 1:
      return {q, v, p};
    case 2:
      return {p, v, t};
    case 3:
      return {p, q, v};
    case 4:
      return {t, p, v};
    case 5:
      return {v, p, q};
    default:
      return {};
  }
}

// Both ends are included, so x may equal the width. That lets a drag to the right edge reach a
// saturation of exactly 1. The grid's control must be set beforehand, as its size is read here.
void TMarker::set_position(QPoint p) {
  _position = {std::clamp(p.x(), 0, _grid.width()), std::clamp(p.y(), 0, _grid.height())};
  _enabled = true;
}

void TMarker::set_x(int x) {
  set_position({x, _position.y()});
}

QPointF TMarker::relative_position() const {
  return {static_cast<float>(_position.x()) / static_cast<float>(_grid.width()),
          static_cast<float>(_position.y()) / static_cast<float>(_grid.height())};
}

// A colour with a value above 1 gives a negative v, which puts the marker above the field, where
// it is cut off instead of being drawn at the edge.
void TMarker::set_relative(float u, float v) {
  _position = {RoundToInt(static_cast<float>(_grid.width()) * u),
               RoundToInt(static_cast<float>(_grid.height()) * v)};
  _enabled = true;
}

void TMarker::set_relative_x(float u) {
  set_x(RoundToInt(static_cast<float>(_grid.width()) * u));
}

void TMarker::draw(QPainter& canvas, const QImage& picture) const {
  if (!_enabled) return;
  canvas.drawImage(_position.x() - picture.width() / 2, _position.y() - picture.height() / 2, picture);
}

TColorFrame2::TColorFrame2(QWidget* parent)
    : QWidget(parent),
      image_sv(new TPointerScrollbox(this, 100, 100)),
      image_h(new TPointerScrollbox(this, 100, 18)),
      image_rgb(new TPointerScrollbox(this, 44, 21)),
      label_red(new QLabel("R", this)),
      label_green(new QLabel("G", this)),
      label_blue(new QLabel("B", this)),
      trackbar_red(MakeTrackBar(this)),
      trackbar_green(MakeTrackBar(this)),
      trackbar_blue(MakeTrackBar(this)),
      edit_red(MakeSpin(this)),
      edit_green(MakeSpin(this)),
      edit_blue(MakeSpin(this)),
      button_copy(MakeButton(this, CopyHint, false)),
      button_paste(MakeButton(this, PasteHint, true)),
      _clipboard_format(ColorClipboardFormat),
      _marker(MakeMarkerPicture()) {
  resize(DesignWidth, DesignHeight);
  setFixedHeight(DesignHeight);
  image_sv->setCursor(Qt::CrossCursor);
  image_h->setFocusPolicy(Qt::NoFocus);
  image_rgb->setFocusPolicy(Qt::NoFocus);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 6, 8);
  layout->setHorizontalSpacing(6);
  layout->setVerticalSpacing(4);
  layout->addWidget(image_sv, 0, 0, 4, 1, Qt::AlignTop);
  layout->addWidget(image_h, 4, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  buttons->addStretch(1);
  buttons->addWidget(button_copy);
  buttons->addWidget(button_paste);
  layout->addLayout(buttons, 0, 1, 1, 2);
  layout->addWidget(image_rgb, 0, 3);
  QLabel* labels[] = {label_red, label_green, label_blue};
  QSlider* bars[] = {trackbar_red, trackbar_green, trackbar_blue};
  TIntSpinEdit* edits[] = {edit_red, edit_green, edit_blue};
  for (int i = 0; i < 3; ++i) {
    layout->addWidget(labels[i], i + 1, 1);
    layout->addWidget(bars[i], i + 1, 2);
    layout->addWidget(edits[i], i + 1, 3);
    // The signal carries the new value but not its slider, so the lambda passes it on. The start
    // value was set before this connection and therefore raises nothing.
    connect(bars[i], &QSlider::valueChanged, this, [this, bar = bars[i]] { trackbar_change(bar); });
    edits[i]->setOnChange([this](QObject* sender) { edit_color_change(sender); });
  }
  layout->setRowStretch(4, 1);
  layout->setColumnStretch(2, 1);

  image_sv->onMouseDown = [this](QMouseEvent* event) { image_sv_mouse_down(event); };
  image_sv->onMouseMove = [this](QMouseEvent* event) { image_sv_mouse_move(event); };
  image_sv->onMouseUp = [this](QMouseEvent* event) { image_sv_mouse_up(event); };
  image_sv->onKeyDown = [this](QKeyEvent* event) { image_sv_key_down(event); };
  image_h->onMouseDown = [this](QMouseEvent* event) { image_h_mouse_down(event); };
  image_h->onMouseMove = [this](QMouseEvent* event) { image_h_mouse_move(event); };
  image_h->onMouseUp = [this](QMouseEvent* event) { image_h_mouse_up(event); };
  connect(button_copy, &QToolButton::clicked, this, [this] { RunGuarded([this] { button_copy_click(); }); });
  connect(button_paste, &QToolButton::clicked, this,
          [this] { RunGuarded([this] { button_paste_click(); }); });

  _marker_h._grid._control = image_h;
  // The marker needs its grid before its position. The height chosen here lasts, because later
  // moves go through set_x, which keeps y.
  _marker_h.set_position({0, image_h->height() / 2});
  _marker_sv._grid._control = image_sv;
  // The pixels are undefined until drawAll fills them; _last_h starts at -1 so that a first hue of
  // 0 already counts as a change.
  _bmp_sv = QImage(image_sv->size(), QImage::Format_RGB32);
  // The bar's colours never change: one row, stretched over the bar when drawn.
  _bmp_h = QImage(image_h->width(), 1, QImage::Format_RGB32);
  auto* row = reinterpret_cast<QRgb*>(_bmp_h.scanLine(0));
  for (int i = 0; i < _bmp_h.width(); ++i)
    row[i] = ToPixel(HsvToRgb({360.0f * static_cast<float>(i) / static_cast<float>(_bmp_h.width()), 1, 1}));
  // The field marker has no position yet, so this first picture shows the field without one.
  drawAll();
}

void TColorFrame2::set_rgb(const TSingleRGB& value) {
  _rgb = value;
  const TSingleHSV hsv = RgbToHsv(value);
  _hsv.s = hsv.s;
  _hsv.v = hsv.v;
  // RgbToHsv reports hue 0 for greys and black. Storing that would throw the hue marker to red and
  // repaint the field whenever a colour passes through grey.
  if (std::fabs(hsv.s) > Tolerance && std::fabs(hsv.v) > Tolerance) _hsv.h = hsv.h;
  updateControls();
  drawAll();
}

// The given hue is kept even for black or grey, where it could not be recovered from the RGB
// derived here.
void TColorFrame2::set_hsv(const TSingleHSV& value) {
  _hsv = value;
  _rgb = HsvToRgb(value);
  updateControls();
  drawAll();
}

void TColorFrame2::updateControls() {
  // The lock is held while a pick is being announced. If the owner answers with set_rgb,
  // converting back can lose the picked place: on the bottom edge the colour is black, saturation
  // returns as 0 and the marker would jump to the left.
  if (!_hsv_lock.locked()) {
    _marker_h.set_relative_x(_hsv.h / 360);
    _marker_sv.set_relative(_hsv.s, 1 - _hsv.v);
  }
  updateChannels();
}

void TColorFrame2::updateChannels() {
  // While this is held, edit_color_change and trackbar_change return at once. Otherwise the
  // rounded number would be written back as the colour: 0.5 shows as 128, which would turn the
  // channel into about 0.502.
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  QSlider* bars[] = {trackbar_red, trackbar_green, trackbar_blue};
  TIntSpinEdit* edits[] = {edit_red, edit_green, edit_blue};
  for (int i = 0; i < 3; ++i) {
    const int value = RoundToInt(_rgb[i] * 255);
    edits[i]->setValue(value);
    bars[i]->setValue(value);
  }
}

// The owner saves and assigns the colour back at the change event, and that redraws; the markers
// stay where the pointer put them.
void TColorFrame2::setFromPicker(const TSingleHSV& value) {
  _hsv = value;
  _rgb = HsvToRgb(value);
  // Held across the change event as well, so a set_rgb made by the owner inside its handler leaves
  // the markers alone.
  TBinaryLock::TGuard guard(_hsv_lock);
  if (!guard) return;
  updateChannels();
  raiseChange();
}

void TColorFrame2::raiseChange() {
  if (_on_change) _on_change(this);
}

void TColorFrame2::applyHue(int x) {
  // Pressing where the marker already stands changes nothing and raises no event.
  if (x == _marker_h._position.x()) return;
  _marker_h.set_x(x);
  // The clamped marker position is used, not x, so a drag past the end stays at 360. On a bar 100
  // pixels wide, 25 gives 90 degrees.
  const float hue =
      360.0f * static_cast<float>(_marker_h._position.x()) / static_cast<float>(image_h->width());
  setFromPicker({hue, _hsv.s, _hsv.v});
}

void TColorFrame2::applyField(QPoint point) {
  // An unplaced marker holds (0, 0) too, so without the check of _enabled a first press in that
  // corner would be lost.
  if (_marker_sv._enabled && point == _marker_sv._position) return;
  _marker_sv.set_position(point);
  const float s = static_cast<float>(_marker_sv._position.x()) / static_cast<float>(image_sv->width());
  // Pixel rows grow downward while value grows upward: in a 100 by 100 field the point (25, 40)
  // means saturation 0.25 and value 0.6.
  const float v = 1 - static_cast<float>(_marker_sv._position.y()) / static_cast<float>(image_sv->height());
  setFromPicker({_hsv.h, s, v});
}

void TColorFrame2::image_h_mouse_down(QMouseEvent* event) {
  _changing_h = true;
  applyHue(event->position().toPoint().x());
}

void TColorFrame2::image_h_mouse_move(QMouseEvent* event) {
  if (_changing_h) applyHue(event->position().toPoint().x());
}

void TColorFrame2::image_h_mouse_up(QMouseEvent*) {
  // The release only ends the drag; the colour of the last press or move stands.
  _changing_h = false;
}

void TColorFrame2::image_sv_mouse_down(QMouseEvent* event) {
  _changing_sv = true;
  applyField(event->position().toPoint());
}

void TColorFrame2::image_sv_mouse_move(QMouseEvent* event) {
  if (_changing_sv) applyField(event->position().toPoint());
}

void TColorFrame2::image_sv_mouse_up(QMouseEvent*) {
  _changing_sv = false;
}

void TColorFrame2::image_sv_key_down(QKeyEvent* event) {
  if (!_marker_sv._enabled) return;
  QPoint step;
  switch (event->key()) {
    case Qt::Key_Left:
      step = {-1, 0};
      break;
    case Qt::Key_Up:
      step = {0, -1};
      break;
    case Qt::Key_Right:
      step = {1, 0};
      break;
    case Qt::Key_Down:
      step = {0, 1};
      break;
    default:
      // Ignoring the event lets Qt offer other keys to the parent widget.
      event->ignore();
      return;
  }
  applyField(_marker_sv._position + step);
}

void TColorFrame2::edit_color_change(QObject* sender) {
  if (_lock.locked()) return;
  // Starting from the exact colour keeps the other two channels unrounded; only the edited one
  // becomes a multiple of 1 / 255.
  TSingleRGB color = _rgb;
  const int channel = sender == edit_red ? 0 : sender == edit_green ? 1 : 2;
  color[channel] = static_cast<float>(static_cast<TIntSpinEdit*>(sender)->getValue()) * ChannelStep;
  set_rgb(color);
  raiseChange();
}

void TColorFrame2::trackbar_change(QObject* sender) {
  if (_lock.locked()) return;
  TSingleRGB color = _rgb;
  const int channel = sender == trackbar_red ? 0 : sender == trackbar_green ? 1 : 2;
  color[channel] = static_cast<float>(static_cast<QSlider*>(sender)->value()) * ChannelStep;
  set_rgb(color);
  raiseChange();
}

void TColorFrame2::button_copy_click() {
  setFocus();
  if (const auto clipboard = platform::GetSystemClipboard())
    clipboard->setBytes(_clipboard_format, EncodeClipboardColor(_rgb));
}

void TColorFrame2::button_paste_click() {
  setFocus();
  if (const auto clipboard = platform::GetSystemClipboard()) {
    if (const auto bytes = clipboard->getBytes(_clipboard_format)) {
      // With no clipboard, no bytes in this format or bytes that do not decode, set_rgb is
      // skipped. Otherwise it runs before the event, so the handler reads the pasted colour.
      if (const auto color = DecodeClipboardColor(*bytes)) set_rgb(*color);
    }
  }
  raiseChange();
}

void TColorFrame2::drawAll() {
  {
    // Each painter lives in its own block so that it has finished with the canvas before
    // pictureChanged is called.
    QImage& canvas = image_rgb->canvas();
    QPainter painter(&canvas);
    painter.fillRect(canvas.rect(), QColor(ToPixel(_rgb)));
    painter.setPen(QPen(ToQColor(clGray), 1));
    // A one-pixel outline extends one pixel past the given size, hence the - 1 to keep the right
    // and bottom edges inside.
    painter.drawRect(0, 0, canvas.width() - 1, canvas.height() - 1);
  }
  image_rgb->pictureChanged();
  {
    QImage& canvas = image_h->canvas();
    QPainter painter(&canvas);
    painter.drawImage(QRect(0, 0, image_h->width(), image_h->height()), _bmp_h);
    _marker_h.draw(painter, _marker);
  }
  image_h->pictureChanged();
  // The field depends on the hue alone, so its per-pixel conversion is skipped while only
  // saturation or value changes. The marker is drawn on the canvas, not into this stored picture,
  // so copying the picture erases the old marker.
  if (_hsv.h != _last_h) {
    _last_h = _hsv.h;
    const float w = static_cast<float>(_bmp_sv.width());
    const float h = static_cast<float>(_bmp_sv.height());
    for (int y = 0; y < _bmp_sv.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(_bmp_sv.scanLine(y));
      const float v = 1 - static_cast<float>(y) / h;
      for (int x = 0; x < _bmp_sv.width(); ++x)
        row[x] = ToPixel(HsvToRgb({_last_h, static_cast<float>(x) / w, v}));
    }
  }
  {
    QImage& canvas = image_sv->canvas();
    QPainter painter(&canvas);
    painter.drawImage(0, 0, _bmp_sv);
    _marker_sv.draw(painter, _marker);
  }
  image_sv->pictureChanged();
}

}  // namespace quorix
