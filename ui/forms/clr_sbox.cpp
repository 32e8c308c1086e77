/*
 * A scroll area leaves its drawing to a replaceable child surface and turns Qt events into
 * callbacks for its owner. The first Show event makes the surface; a paint runs from the surface
 * through paintSurface, which lends its painter out as _canvas, to the virtual doPaint and on to
 * onPaint. Listeners hear when a surface is made and before it is given up. The picture box builds
 * on this: its setters meet in pictureChanged, which rebuilds the drawn copy _shown, settles the
 * opacity again and asks for a repaint, while one destination rectangle serves both the drawing
 * and the opacity test.
 */
#include "ui/forms/clr_sbox.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QScrollBar>
#include <cmath>

#include "core/base/events.h"
#include "core/raster/graphics_dibs.h"
#include "ui/forms/invalid_operation.h"
#include "ui/widgets/desktop.h"

namespace quorix {

namespace {

CRendererFactoryClass gOpenGLFactory = nullptr;

class TRasterSurface final : public QWidget {
 public:
  explicit TRasterSurface(TClearScrollbox& box) : _box(box) {}

 protected:
  void paintEvent(QPaintEvent* event) override { _box.paintSurface(this, event->rect()); }

 private:
  TClearScrollbox& _box;
};

class TOpenGLSurface final : public QOpenGLWidget {
 public:
  explicit TOpenGLSurface(TClearScrollbox& box) : _box(box) {}

 protected:
  // paintGL is told no exposed region, so the whole surface is painted each time.
  void paintGL() override { _box.paintSurface(this, rect()); }

 private:
  TClearScrollbox& _box;
};

}  // namespace

void InstallOpenGLSurfaceFactory(CRendererFactoryClass factory) {
  gOpenGLFactory = factory;
}

bool OpenGLSurfaceWanted() {
  // Asked at each creation, so a change of factory leaves a standing surface as it is until
  // recreateWindow. With no factory installed the first test fails and renderer_creator() is not
  // called.
  return gOpenGLFactory && renderer_creator()->getFactory() == gOpenGLFactory;
}

TClearScrollbox::TClearScrollbox(QWidget* parent) : QAbstractScrollArea(parent) {
  resize(185, 41);
  setFocusPolicy(Qt::StrongFocus);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    bar->setSingleStep(ScrollStep);
    bar->installEventFilter(this);
    // Qt emits actionTriggered before the bar's value follows the action, so value() would still
    // give the former position here. The action is passed on for the new one to be worked out.
    connect(bar, &QAbstractSlider::actionTriggered, this,
            [this, bar](int action) { scrolled(bar->orientation(), action); });
  }
}

TClearScrollbox::~TClearScrollbox() {
  // Must come before the disconnect, or the connected targets would not hear windowDestroying. A
  // derived class's part of the object is already gone by now, so listeners may use the control
  // only as a TClearScrollbox.
  destroyWindow();
  DisconnectEventSource(&_eventSource);
}

void TClearScrollbox::setBorderStyle(TBorderStyle value) {
  if (value == _borderStyle) return;
  _borderStyle = value;
  setFrameStyle(value == TBorderStyle::bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
  recreateWindow();
}

void TClearScrollbox::setEraseBkGnd(bool value) {
  _eraseBkGnd = value;
  updateOpacity();
}

void TClearScrollbox::setScrollbars(bool value) {
  _scrollbars = value;
  const Qt::ScrollBarPolicy policy = value ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
  setVerticalScrollBarPolicy(policy);
  setHorizontalScrollBarPolicy(policy);
}

void TClearScrollbox::recreateWindow() {
  if (!_surface) return;
  destroyWindow();
  createWindow();
}

void TClearScrollbox::createWindow() {
  QWidget* surface = OpenGLSurfaceWanted() ? static_cast<QWidget*>(new TOpenGLSurface(*this))
                                           : static_cast<QWidget*>(new TRasterSurface(*this));
  setViewport(surface);  // the old surface goes with it
  _surface = surface;
  updateOpacity();
  if (isVisible()) surface->show();
  if (onCreateWnd) onCreateWnd(this);
  for (const IPtr<IWindowHandleEvents>& target : EventTargets<IWindowHandleEvents>(&_eventSource)) {
    target->windowCreated(this);
  }
}

void TClearScrollbox::destroyWindow() {
  if (!_surface) return;
  // The reverse of createWindow, where onCreateWnd runs before the targets. _surface is still set
  // during these calls, so listeners can reach the surface to undo what they did to it.
  for (const IPtr<IWindowHandleEvents>& target : EventTargets<IWindowHandleEvents>(&_eventSource)) {
    target->windowDestroying(this);
  }
  if (onDestroyWnd) onDestroyWnd(this);
  // Only the box's claim ends here. The widget stays the viewport until setViewport replaces it or
  // the box itself is destroyed.
  _surface = nullptr;
}

void TClearScrollbox::updateOpacity() {
  if (!_surface) return;
  // The three settings move together: an opaque surface gets no background from Qt before its
  // paint, any other is filled first. The answer is virtual, so whatever changes it has to call
  // this again.
  const bool opaque = paintsOpaque();
  _surface->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  _surface->setAttribute(Qt::WA_NoSystemBackground, opaque);
  _surface->setAutoFillBackground(!opaque);
}

void TClearScrollbox::paintSurface(QPaintDevice* device, const QRect& area) {
  QPainter painter(device);
  painter.setClipRect(area);
  // The painter lives in this call only, so the pointer is cleared on both ways out; an exception
  // from doPaint travels on after that.
  _canvas = &painter;
  try {
    doPaint();
  } catch (...) {
    _canvas = nullptr;
    throw;
  }
  _canvas = nullptr;
}

void TClearScrollbox::doVScroll(std::int32_t pos, bool endScroll) {
  if (onVScroll) onVScroll(this, pos, endScroll);
}

void TClearScrollbox::doHScroll(std::int32_t pos, bool endScroll) {
  if (onHScroll) onHScroll(this, pos, endScroll);
}

void TClearScrollbox::doPaint() {
  if (onPaint) onPaint(this);
}

void TClearScrollbox::scrolled(Qt::Orientation bar, int action) {
  const std::int32_t pos =
      CalcScrollPos(this, bar, static_cast<QAbstractSlider::SliderAction>(action), ScrollStep);
  if (bar == Qt::Vertical) {
    doVScroll(pos, false);
  } else {
    doHScroll(pos, false);
  }
}

bool TClearScrollbox::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
      // The surface is made when the box first shows, as a window's handle is.
      if (!_surface) createWindow();
      break;
    case QEvent::WindowDeactivate:
      // The window lost activation: drags and captures the box runs end.
      if (onCancelMode) onCancelMode(this);
      break;
    case QEvent::ShortcutOverride: {
      // Arrows and characters reach the box's key events, also inside dialogs.
      auto* key = static_cast<QKeyEvent*>(event);
      const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
                         key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
      // Shift is not excluded: Shift+A counts as a character, while Ctrl+A does not and can still
      // trigger a shortcut. Arrows are accepted with whatever modifiers.
      const bool character = !key->text().isEmpty() && key->text().at(0).isPrint() &&
                             !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      if (arrow || character) event->accept();
      break;
    }
    default:
      break;
  }
  return QAbstractScrollArea::event(event);
}

// Sees the surface's events before the surface does. Answering false for Paint lets the event
// reach the surface's own handler, whereas the base class would hand it to the box.
bool TClearScrollbox::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::Paint:
      // The surface paints itself (an OpenGL surface only inside its own paint).
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !hasFocus()) {
        setFocus(Qt::MouseFocusReason);
      }
      break;
    default:
      break;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool TClearScrollbox::eventFilter(QObject* watched, QEvent* event) {
  // Letting go of a scroll bar ends the scroll.
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == verticalScrollBar()) doVScroll(verticalScrollBar()->value(), true);
    if (watched == horizontalScrollBar()) doHScroll(horizontalScrollBar()->value(), true);
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

void TClearScrollbox::keyPressEvent(QKeyEvent* event) {
  // Keys are the box's owner's, never a scroll of their own.
  QFrame::keyPressEvent(event);
}

void TClearScrollbox::scrollContentsBy(int, int) {
  // The owner draws at the new position in its scroll event.
}

TPicture TPicture::loadFromFile(const QString& path) {
  QImageReader reader(path);
  const QByteArray format = reader.format().toLower();
  TPicture picture;
  picture.image = reader.read();
  if (picture.image.isNull()) {
    throw EInvalidGraphic("Cannot read the picture " + path.toStdString() + ": " +
                          reader.errorString().toStdString());
  }
  // The kind decides what can be done later: canvas() lets only a gkBitmap be painted on, and
  // pictureChanged takes the transparent colour out of a gkBitmap only.
  if (format == "bmp") {
    picture.kind = TGraphicKind::gkBitmap;
  } else if (format == "jpeg" || format == "jpg") {
    picture.kind = TGraphicKind::gkJPEG;
  } else if (format == "png") {
    picture.kind = TGraphicKind::gkPNG;
  } else {
    picture.kind = TGraphicKind::gkOther;
  }
  return picture;
}

QRect PictureDestRect(std::int32_t pw, std::int32_t ph, std::int32_t cw, std::int32_t ch, bool stretch,
                      bool proportional, bool center) {
  std::int32_t w = pw;
  std::int32_t h = ph;
  // The longer side of the picture is fitted first, and the other side is checked after it. A
  // proportional 400 x 200 picture in a 100 x 40 area first gets 100 x 50; 50 exceeds 40, so it
  // becomes 80 x 40. A 50 x 20 picture there keeps its size unless stretch is set. The test for
  // sizes above zero also keeps the ratio from dividing by zero.
  if (stretch || (proportional && (pw > cw || ph > ch))) {
    if (proportional && pw > 0 && ph > 0) {
      const double ratio = static_cast<double>(pw) / ph;
      if (pw > ph) {
        w = cw;
        h = static_cast<std::int32_t>(std::trunc(cw / ratio));
        if (h > ch) {
          h = ch;
          w = static_cast<std::int32_t>(std::trunc(ch * ratio));
        }
      } else {
        h = ch;
        w = static_cast<std::int32_t>(std::trunc(ch * ratio));
        if (w > cw) {
          w = cw;
          h = static_cast<std::int32_t>(std::trunc(cw / ratio));
        }
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  QRect rect(0, 0, w, h);
  // The offset is negative when the picture is larger than the area: 120 wide in 100 gives -10, so
  // both edges are cut alike.
  if (center) rect.translate((cw - w) / 2, (ch - h) / 2);
  return rect;
}

TPersistantScrollbox::TPersistantScrollbox(QWidget* parent) : TClearScrollbox(parent) {
  resize(105, 105);
}

void TPersistantScrollbox::setPicture(TPicture picture) {
  _picture = std::move(picture);
  pictureChanged();
}

// Like the setters below, it ends in pictureChanged and not in a bare repaint, because these
// settings can change the box's size, _shown or destRect, and with them the opacity.
void TPersistantScrollbox::setStretch(bool value) {
  if (value == _stretch) return;
  _stretch = value;
  pictureChanged();
}

void TPersistantScrollbox::setProportional(bool value) {
  if (value == _proportional) return;
  _proportional = value;
  pictureChanged();
}

void TPersistantScrollbox::setCenter(bool value) {
  if (value == _center) return;
  _center = value;
  pictureChanged();
}

void TPersistantScrollbox::setTransparent(bool value) {
  if (value == _transparent) return;
  _transparent = value;
  pictureChanged();
}

void TPersistantScrollbox::setAutoSize(bool value) {
  if (value == _autoSize) return;
  _autoSize = value;
  pictureChanged();
}

QImage& TPersistantScrollbox::canvas() {
  if (_picture.empty()) {
    const QSize size = handleAllocated() ? surface()->size() : QSize(width(), height());
    // At least 1 x 1, since a QImage without area is null and the picture would still count as
    // empty.
    _picture.image = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    _picture.image.fill(Qt::white);
    _picture.kind = TGraphicKind::gkBitmap;
  } else if (_picture.kind != TGraphicKind::gkBitmap) {
    throw EInvalidOperation("Can only modify an image if it contains a bitmap");
  }
  return _picture.image;
}

void TPersistantScrollbox::pictureChanged() {
  if (_autoSize && !_picture.empty()) {
    // The frame takes room on both sides: a 100 x 80 picture with a frame 1 wide needs a box of
    // 102 x 82.
    resize(_picture.image.width() + 2 * frameWidth(), _picture.image.height() + 2 * frameWidth());
  }
  // The copy shares its pixels until one side changes, so the conversion and the alpha channel
  // below leave _picture as it was.
  _shown = _picture.image;
  if (_transparent && _picture.kind == TGraphicKind::gkBitmap && !_shown.isNull()) {
    // A bitmap's transparent colour is the one of its bottom-left pixel.
    const QRgb key = _shown.pixel(0, _shown.height() - 1);
    _shown = _shown.convertToFormat(QImage::Format_ARGB32);
    const QImage mask = _shown.createMaskFromColor(key, Qt::MaskOutColor);
    _shown.setAlphaChannel(mask.convertToFormat(QImage::Format_Grayscale8));
  }
  // The resize above may already have run updateOpacity through resizeEvent, but with the former
  // _shown; only now is the answer right for the new picture.
  updateOpacity();
  // A change made while drawing shows at the next paint; asking for one now would paint forever.
  if (handleAllocated() && !_drawing) surface()->update();
}

QRect TPersistantScrollbox::destRect() const {
  const QSize client = handleAllocated() ? surface()->size() : viewport()->size();
  return PictureDestRect(_picture.image.width(), _picture.image.height(), client.width(), client.height(),
                         _stretch, _proportional, _center);
}

bool TPersistantScrollbox::paintsOpaque() const {
  const bool graphicTransparent = _shown.hasAlphaChannel();
  const QSize client = handleAllocated() ? surface()->size() : viewport()->size();
  // One uncovered strip is enough for false: a 50 x 50 picture at its own size in a 100 x 100
  // surface leaves a rest that Qt must fill. eraseBkGnd plays no part in this override.
  return !_picture.empty() && !graphicTransparent && destRect().contains(QRect(QPoint(0, 0), client));
}

void TPersistantScrollbox::resizeEvent(QResizeEvent* event) {
  TClearScrollbox::resizeEvent(event);
  // Growing can uncover background that the picture hid before, and shrinking can hide it again.
  updateOpacity();
}

void TPersistantScrollbox::doPaint() {
  struct TDrawing {
    // Bound to _drawing itself, so the destructor lowers the flag on every way out, an exception
    // from onPaint included. Left raised, it would keep pictureChanged from asking for repaints.
    bool& drawing;
    ~TDrawing() { drawing = false; }
  } const drawing{_drawing = true};
  // Named with its class because this class's own canvas() returns the picture's bitmap, not the
  // surface's painter.
  QPainter* painter = TClearScrollbox::canvas();
  if (!_shown.isNull()) painter->drawImage(destRect(), _shown);
  // Comes last, so what onPaint draws lies over the picture.
  TClearScrollbox::doPaint();
}

}  // namespace quorix
