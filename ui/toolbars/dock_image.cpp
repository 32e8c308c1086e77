/*
 * Shows the landing place of a dragged strip with top-level windows that take neither focus nor
 * mouse input. MakeDockImage asks once whether windows are composited and picks one translucent
 * window or four opaque bands. Both kinds are built from the same window class, which only fills
 * itself with the brush it is given. A later change of the compositor doesn't affect an image
 * already made.
 */
#include "ui/toolbars/dock_image.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <cstdlib>
#include <string>

namespace quorix {

namespace {

// Neighbouring pixels alternate, starting with black at (0, 0); as a texture brush the pattern
// repeats over the whole band.
QBrush CheckerBrush() {
  QImage pattern(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
  }
  return QBrush(pattern);
}

bool X11Composited() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  xcb_connection_t* connection = x11->connection();
  int screen = 0;
  if (const char* display = std::getenv("DISPLAY")) {
    const std::string text(display);
    const auto dot = text.rfind('.');
    // The screen number follows a dot after the colon: ":0.1" gives 1, ":0" stays at 0, and the
    // dot in "a.b:0" belongs to the host and is ignored.
    if (dot != std::string::npos && text.find(':') < dot) screen = std::atoi(text.c_str() + dot + 1);
  }
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  const bool composited = owner && owner->owner != XCB_NONE;
  // xcb hands its replies to the caller to free; a failed request leaves owner null, which counts
  // as not composited and is harmless to free.
  std::free(owner);
  std::free(atom);
  return composited;
}

}  // namespace

TAlphaDockImageWindow::TAlphaDockImageWindow(const QBrush& brush)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      _brush(brush) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Qt doesn't clear the background with this attribute, so paintEvent must cover the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void TAlphaDockImageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _brush);
}

TAlphaDockImage::TAlphaDockImage()
    : fImageWindow(
          std::make_unique<TAlphaDockImageWindow>(QGuiApplication::palette().brush(QPalette::Highlight))) {
  fImageWindow->setWindowOpacity(DockImageAlpha / 255.0);
}

void TAlphaDockImage::showImage(const QRect& rect, int frameWidth) {
  // The window grows outwards: 200 x 50 at (100, 100) with a frame width of 4 becomes 208 x 58 at
  // (96, 96).
  fImageWindow->setGeometry(rect.adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth));
  fImageWindow->show();
  fImageWindow->raise();
  fImageWindow->update();
}

TAncientDockImage::TAncientDockImage() : fBrush(CheckerBrush()) {
  for (auto& band : fBands) band = std::make_unique<TAlphaDockImageWindow>(fBrush);
}

void TAncientDockImage::showImage(const QRect& rect, int frameWidth) {
  // Inverting twice at one place restores what was there.
  if (fShown && rect == fBounds && frameWidth == fFrameWidth) {
    hideImage();
    return;
  }
  fBounds = rect;
  fFrameWidth = frameWidth;
  // r and b are exclusive edges; QRect::right() and bottom() would be one less.
  const int l = rect.left(), t = rect.top(), r = rect.left() + rect.width(), b = rect.top() + rect.height();
  const int w = frameWidth;
  // Each corner belongs to one band, so none overlap. For 100 x 50 at (0, 0) and w = 4, the top
  // covers x 4..100, the right y 4..50, the bottom x 0..96 and the left y 0..46.
  const QRect places[4] = {QRect(l + w, t, r - l - w, w), QRect(r - w, t + w, w, b - t - w),
                           QRect(l, b - w, r - l - w, w), QRect(l, t, w, b - t - w)};
  for (int i = 0; i < 4; ++i) {
    fBands[i]->setGeometry(places[i]);
    fBands[i]->setVisible(!places[i].isEmpty());
    fBands[i]->raise();
  }
  fShown = true;
}

void TAncientDockImage::hideImage() {
  for (auto& band : fBands) band->hide();
  // Without this reset, the next showImage at the same place would hide the frame again instead of
  // showing it.
  fShown = false;
}

bool WindowsComposited() {
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") return false;
  if (platform == "xcb") return X11Composited();
  return true;
}

IPtr<IDockImage> MakeDockImage() {
  if (WindowsComposited()) return IPtr<IDockImage>(make<TAlphaDockImage>());
  return IPtr<IDockImage>(make<TAncientDockImage>());
}

}  // namespace quorix
