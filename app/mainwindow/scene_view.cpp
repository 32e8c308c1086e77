/*
 * Hosts one renderer and drives it by the widget's life: made when the surface is ready, resized
 * and redrawn with it, stopped before it is released. The engine is picked once, in the
 * constructor, and _gl then tells the two paths apart. On the GL path the child widget's callbacks
 * make and refresh the renderer. On the software path resize events do so, and finished pictures
 * come back through the paint slot to be stored and painted.
 */
#include "app/mainwindow/scene_view.h"

#include <QOpenGLWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/base/exception_log.h"
#include "render/data/renderer_intf.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/software/software_renderers.h"

namespace quorix {

// The GL engine draws into this widget's frame buffer outside its paint, so painting itself has
// nothing to do; the renderer can be made once the widget has its context.
class TSceneView::TGLSurface final : public QOpenGLWidget {
 public:
  explicit TGLSurface(TSceneView& owner) : QOpenGLWidget(&owner), _owner(owner) {}

 protected:
  // Qt calls this once the context exists and is current, the earliest moment a GL renderer can be
  // made.
  void initializeGL() override { _owner.makeRenderer(); }
  // The given size is ignored because refresh measures the surface itself, in device pixels.
  void resizeGL(int, int) override { _owner.refresh(); }
  void paintGL() override {}

 private:
  TSceneView& _owner;
};

TSceneView::TSceneView(TContainer* container, IRenderSettings* settings, QWidget* parent)
    : QWidget(parent), _container(container), _settings(settings) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (renderer_creator()->getFactory() == GetOpenGLRendererFactory()) {
    _gl = new TGLSurface(*this);
    layout->addWidget(_gl);
  } else {
    // Tells Qt not to clear the background, so paintEvent must cover the whole area, even with no
    // picture yet.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The slot captures no view and finds its target by the window passed in; windows of other
    // types are ignored.
    SetControlPaintSlot([](QWidget* window, const QImage& picture, const TRect&) {
      if (auto* view = dynamic_cast<TSceneView*>(window)) view->showPicture(picture);
    });
  }
}

TSceneView::~TSceneView() {
  // Stopped before it is let go, since its done callback points to this view.
  if (_renderer) _renderer->stop();
  _renderer = nullptr;
  if (!_gl) SetControlPaintSlot(nullptr);
}

void TSceneView::setContainer(TContainer* container) {
  if (_renderer) _renderer->stop();
  _renderer = nullptr;
  _container = container;
  // Before the GL context exists only the container is noted, and initializeGL makes the renderer
  // later.
  if (!_gl || _gl->context()) makeRenderer();
}

// Does nothing when a renderer exists or there is no project, so it can be called again after a
// failure.
void TSceneView::makeRenderer() {
  if (_renderer || !_container) return;
  try {
    QWidget* window = _gl ? static_cast<QWidget*>(_gl) : this;
    _renderer = renderer_creator()->getFactory()->createControlRenderer(_container, window, _settings.get());
    // Reads _onFrameDone at each frame, so a callback set later still takes effect.
    _renderer->setOnDone([this](IControlRenderer*) {
      if (_onFrameDone) _onFrameDone();
    });
    refresh();
  } catch (const std::exception&) {
    // The view stays empty; the log says why.
    HandleApplicationException(std::current_exception());
    _renderer = nullptr;
  }
}

void TSceneView::refresh() {
  if (!_renderer) return;
  // The size goes to the project's current camera, which opening a file replaces.
  const QWidget* surface = _gl ? static_cast<const QWidget*>(_gl) : this;
  const qreal ratio = surface->devicePixelRatioF();
  // Logical size times pixel ratio: 800 at 1.25 gives 1000. The lower bound of 1 keeps a collapsed
  // view from asking for an empty frame.
  const int width = qMax(1, qRound(surface->width() * ratio));
  const int height = qMax(1, qRound(surface->height() * ratio));
  _renderer->setSize(width, height);
  _renderer->render(true, true, true, false, false);
}

void TSceneView::showPicture(const QImage& picture) {
  _picture = picture;
  update();
}

void TSceneView::paintEvent(QPaintEvent*) {
  if (_gl) return;
  QPainter painter(this);
  if (_picture.isNull()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  // Scales the picture, which is in device pixels, to the widget's logical size. After a resize
  // the old picture is stretched until the new one arrives.
  painter.drawImage(rect(), _picture);
}

void TSceneView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The GL child gets its own resizeGL. The software surface has no context to wait for, so its
  // renderer is made at the first resize, and after a failure each further resize tries again.
  if (!_gl) {
    if (!_renderer)
      makeRenderer();
    else
      refresh();
  }
}

}  // namespace quorix
