#include "ui/widgets/papi_drag.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QPainter>
#include <QTimer>

#include "ui/widgets/desktop.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

// The picture of a drag: a window of ours that lets every input through and keeps beside the
// pointer, never under it, since the window system drops onto the window under the pointer.
class TDragImage final : public QWidget {
 public:
  static constexpr int Offset = 16;
  static constexpr int FollowInterval = 16;

  explicit TDragImage(const QPixmap& image)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint),
        _image(image) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(_image.deviceIndependentSize().toSize());
    // The drag loop of the window system reports no movement to us: the picture follows the pointer.
    _follow.setInterval(FollowInterval);
    QObject::connect(&_follow, &QTimer::timeout, this, [this] { follow(); });
    _follow.start();
    follow();
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, _image); }

 private:
  void follow() { move(QCursor::pos() + QPoint(Offset, Offset)); }

  QPixmap _image;
  QTimer _follow;
};

// CDragObject

CDragObject::CDragObject(QWidget* control) : _control(control) {}

CDragObject::~CDragObject() = default;

bool CDragObject::dragImageShown() const {
  return _imageWindow && _imageWindow->isVisible();
}

void CDragObject::hideImage() {
  _imageHidden = true;
  if (_imageWindow) _imageWindow->hide();
}

void CDragObject::showImage() {
  _imageHidden = false;
  if (_imageWindow) _imageWindow->show();
}

void CDragObject::beginDrag() {
  if (_image.isNull()) return;
  _imageWindow = std::make_unique<TDragImage>(_image);
  if (!_imageHidden) _imageWindow->show();
}

void CDragObject::endDrag() {
  _imageWindow.reset();
}

// The file drags

QPixmap FileDragImage(const std::string& fileName) {
  return GetShellIcon(QString::fromStdString(fileName), false, false, false);
}

// The handler drags

CCorrelationDragobject::CCorrelationDragobject(QWidget* control, ICorrelationHandler* handler)
    : TDragObjectOf(control), _handler(handler) {}

CNCorrelationDragObject::CNCorrelationDragObject(QWidget* control, INCorrelationHandler* handler)
    : TDragObjectOf(control), _handler(handler) {}

CAdvancedDragobject::CAdvancedDragobject(QWidget* control, IAdvancedHandler* handler)
    : TDragObjectOf(control), _handler(handler) {}

IPtr<IAdvancedHandler> CAdvancedDragobject::getHandler() {
  return IPtr<IAdvancedHandler>(this);
}

bool CAdvancedDragobject::dragOver(const TAdvancedDragInfo& info, TDragState state) {
  return _handler && _handler->dragOver(info, state);
}

void CAdvancedDragobject::dragDrop(const TAdvancedDragInfo& info) {
  _info = info;
  _accept = true;
}

void CAdvancedDragobject::endDrag() {
  CDragObject::endDrag();
  if (!_accept) return;
  _accept = false;
  if (_handler) RunGuarded([this] { _handler->dragDrop(_info); });
  _info = {};
}

std::unique_ptr<CDragObject> CreateModelDragObject(QWidget* control, const std::string& fileName) {
  return std::make_unique<CModelDragobject>(control, fileName);
}

std::unique_ptr<CDragObject> CreateMaterialDragObject(QWidget* control, const std::string& fileName) {
  return std::make_unique<CMaterialDragobject>(control, fileName);
}

std::unique_ptr<CDragObject> CreateCorrelationDragObject(QWidget* control, ICorrelationHandler* handler) {
  return std::make_unique<CCorrelationDragobject>(control, handler);
}

std::unique_ptr<CDragObject> CreateNCorrelationDragObject(QWidget* control, INCorrelationHandler* handler) {
  return std::make_unique<CNCorrelationDragObject>(control, handler);
}

std::unique_ptr<CDragObject> CreateAdvancedDragObject(QWidget* control, IAdvancedHandler* handler) {
  return std::make_unique<CAdvancedDragobject>(control, handler);
}

// The drag data

TDragMimeData::TDragMimeData(std::unique_ptr<CDragObject> object) : _object(std::move(object)) {
  setData(QString::fromLatin1(DragObjectFormat), QByteArray());
}

TDragMimeData::~TDragMimeData() = default;

IDragObject* DragObjectOf(const QMimeData* data) {
  // Only data made here is of this class: what another program drops arrives as the window
  // system's own data, whatever formats it names.
  const auto* ours = dynamic_cast<const TDragMimeData*>(data);
  if (!ours || !ours->getObject()) return nullptr;
  void* face = nullptr;
  ours->getObject()->QueryInterface(IDragObject::iid, &face);
  return static_cast<IDragObject*>(face);
}

// TDragControl

namespace {

// One drag at a time: the window system runs a single drag loop.
bool DragRunning = false;

}  // namespace

TDragControl::TDragControl(QObject* parent) : QObject(parent) {}

TDragControl::~TDragControl() = default;

void TDragControl::startDrag(std::unique_ptr<CDragObject> dragObject) {
  _drag_object = std::move(dragObject);
  QMetaObject::invokeMethod(
      this, [this] { RunGuarded([this] { beginDrag(); }); }, Qt::QueuedConnection);
}

void TDragControl::beginDrag() {
  if (!_drag_object || DragRunning || QGuiApplication::mouseButtons() == Qt::NoButton) return;
  CDragObject* dragged = _drag_object.get();
  // The drag owns its data and the data the object; Qt frees the drag after its loop.
  const QPointer<QDrag> drag = new QDrag(this);
  drag->setMimeData(new TDragMimeData(std::move(_drag_object)));
  DragRunning = true;
  dragged->beginDrag();
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  DragRunning = false;
  if (drag) dragged->endDrag();
}

void StartMaterialDrag(const std::string& fileName) {
  static QPointer<TDragControl> control;
  if (!control) control = new TDragControl(QCoreApplication::instance());
  control->startDrag(CreateMaterialDragObject(nullptr, fileName));
}

}  // namespace quorix
