/*
 * Places a tool window at a corner of its master and takes on a new distance when the user moves
 * it. Handlers hooked on the master and its top-level window answer their moves and resizes with
 * snapToMaster, which goes from offset to position; the form's own moves and resizes run
 * measureOffset, which goes from position back to offset. The lock keeps the first from setting
 * off the second.
 */
#include "ui/forms/vcl_forms_snap.h"

#include <QMoveEvent>
#include <QResizeEvent>

#include "ui/forms/nc_sync.h"

namespace quorix {

namespace {

TRect Shrunk(const TRect& rect, TPoint margin) {
  return {rect.Left + margin.X, rect.Top + margin.Y, rect.Right - margin.X, rect.Bottom - margin.Y};
}

// QRect's right() is the last pixel inside, while Right here is one past it: left 0 and width 100
// give 100, not 99.
TRect ToRect(const QRect& rect) {
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// On the screen, with its frame when it is a window.
TRect WindowRect(const QWidget* window) {
  if (window->isWindow()) return ToRect(window->frameGeometry());
  return ToRect(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
}

}  // namespace

// Offsets grow inwards from the corner. For snapBottomRight, a master of 0, 0, 800, 600, margin
// 10, no offset and a 200 x 100 form give 790 - 200 = 590 and 590 - 100 = 490.
TPoint SnapPosition(TAutoSnapCorner corner, const TRect& masterWindow, TPoint margin, TPoint offset,
                    std::int32_t width, std::int32_t height) {
  const TRect r = Shrunk(masterWindow, margin);
  const bool right = corner == snapRightTop || corner == snapBottomRight;
  const bool bottom = corner == snapBottomLeft || corner == snapBottomRight;
  return {right ? r.Right - offset.X - width : r.Left + offset.X,
          bottom ? r.Bottom - offset.Y - height : r.Top + offset.Y};
}

// Undoes SnapPosition over the same rectangle: that form dragged 15 pixels left has its right edge
// at 775, so its X offset is 790 - 775 = 15.
TPoint MeasureOffset(TAutoSnapCorner corner, const TRect& base, TPoint margin, const TRect& form) {
  const TRect b = Shrunk(base, margin);
  const bool right = corner == snapRightTop || corner == snapBottomRight;
  const bool bottom = corner == snapBottomLeft || corner == snapBottomRight;
  return {right ? b.Right - form.Right : form.Left - b.Left,
          bottom ? b.Bottom - form.Bottom : form.Top - b.Top};
}

TAutoSnapForm::TAutoSnapForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
  if (owner) setMaster(owner);
  RegisterNCSyncWindow(this);
}

TAutoSnapForm::~TAutoSnapForm() {
  UnregisterNCSyncWindow(this);
  setMaster(nullptr);
}

void TAutoSnapForm::setMaster(QWidget* value) {
  if (value == _master) return;
  unhook();
  _master = value;
  hook();
}

void TAutoSnapForm::hook() {
  if (!_master) return;
  // Kept for unhook, which may run from a destroyed signal, when the master can no longer be asked
  // for its window.
  _root = _master->window();
  AddWndProcHandler(_root, this);
  if (_master != _root) AddWndProcHandler(_master, this);
  // Either going unhooks the form.
  _masterGone = connect(_master, &QObject::destroyed, this, [this] { setMaster(nullptr); });
  if (_master != _root) _rootGone = connect(_root, &QObject::destroyed, this, [this] { setMaster(nullptr); });
}

void TAutoSnapForm::unhook() {
  if (!_master) return;
  disconnect(_masterGone);
  disconnect(_rootGone);
  if (_master != _root) RemoveWndProcHandler(_master, this);
  RemoveWndProcHandler(_root, this);
  _root = nullptr;
}

void TAutoSnapForm::snapToMaster() {
  const TBinaryLock::TGuard guard(_lock);
  if (!guard || !_master) return;
  const QRect frame = frameGeometry();
  const TPoint position =
      SnapPosition(_corner, WindowRect(_master), _margin, _offset, frame.width(), frame.height());
  move(position.X, position.Y);
}

void TAutoSnapForm::measureOffset() {
  if (!isVisible() || _lock.locked() || !_master) return;
  const TRect window = WindowRect(_master);
  const TRect base{window.Left, window.Top, window.Left + _master->width(), window.Top + _master->height()};
  _offset = MeasureOffset(_corner, base, _margin, ToRect(frameGeometry()));
}

bool TAutoSnapForm::handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) {
  // The rest of the chain goes first, so the form snaps to the geometry it leaves, and its answer
  // is returned unchanged.
  const bool consumed = chain->next()->handleMessage(window, event, chain);
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) snapToMaster();
  return consumed;
}

void TAutoSnapForm::setVisible(bool visible) {
  if (visible && !isVisible()) snapToMaster();
  QWidget::setVisible(visible);
}

void TAutoSnapForm::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  measureOffset();
}

void TAutoSnapForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  measureOffset();
}

}  // namespace quorix
