/*
 * Puts the layout functions to work in four kinds of widget: docks that arrange strips, strips
 * that arrange buttons and separators, and a self-drawn window that carries a strip while it
 * floats. Changes to children post layout requests, and alignControls answers them by passing the
 * current geometry to ArrangeDock or ArrangeStrip and applying the result under a reentrancy flag.
 * A drag starts where no enabled child lies, looks for a dock its image touches on each move, and
 * on release reparents the strip into that dock or into its window. Buttons mirror a QAction and
 * ask their parent for a new layout when their caption changes.
 */
#include "ui/toolbars/toolbars.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolTip>
#include <algorithm>

#include "ui/forms/nc_sync.h"
#include "ui/widgets/desktop.h"

namespace quorix {

namespace {

QColor ShadowColor(const QPalette& palette) {
  return palette.color(QPalette::Dark);
}

// X before Y in layout order: further left, or as far left and higher.
bool LayoutBefore(const QWidget* x, const QWidget* y) {
  return x->x() < y->x() || (x->x() == y->x() && x->y() < y->y());
}

// The list is ordered by the positions the children had when inserted; moving a child later does
// not reorder it. A child already listed keeps its place.
void InsertInLayoutOrder(std::vector<QWidget*>& list, QWidget* child) {
  if (std::find(list.begin(), list.end(), child) != list.end()) return;
  // The comparison is strict, so a child at the same position as a listed one goes after it. A
  // child at x = 30 joining children at 0, 23 and 46 lands before the one at 46.
  list.insert(std::find_if(list.begin(), list.end(), [child](QWidget* y) { return LayoutBefore(child, y); }),
              child);
}

// Gives one item per child in the same order, so that index i of an arrangement belongs to child i
// of the list.
std::vector<TStripItem> StripItems(const std::vector<QWidget*>& children) {
  std::vector<TStripItem> items;
  items.reserve(children.size());
  for (QWidget* child : children) {
    if (dynamic_cast<TToolbarSeperator*>(child)) {
      items.push_back({TStripItemKind::skSeparator, {}, true});
    } else if (auto* button = dynamic_cast<TToolbarButtonEx*>(child)) {
      // Asks for the button's own visibility, because isVisible() would be false for every button
      // while the strip or its window is hidden and the strip would be measured as if it had none.
      items.push_back({TStripItemKind::skButton, button->getValidSize(), OwnVisible(button)});
    } else {
      items.push_back({TStripItemKind::skOther, child->size(), true});
    }
  }
  return items;
}

// The nearest enabled child under the point, the widget itself excluded.
bool EnabledChildAt(const QWidget* widget, QPoint point) {
  // childAt gives the innermost child, so the walk goes up through its parents: a disabled part
  // inside an enabled control still counts as enabled. A point outside all children gives null and
  // ends the loop at once.
  for (QWidget* child = widget->childAt(point); child && child != widget; child = child->parentWidget()) {
    if (child->isEnabled()) return true;
  }
  return false;
}

}  // namespace

// False only for a widget that was itself hidden by a call. A child that has been created but not
// yet shown, or whose parent is hidden, still counts as visible, so layouts can be worked out
// before anything is on screen.
bool OwnVisible(const QWidget* widget) {
  return !(widget->testAttribute(Qt::WA_WState_Hidden) &&
           widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

// Draws along the longer side through the middle of the rectangle; a square gets a vertical line.
// Here right and bottom are exclusive, unlike QRect::right() and bottom(), hence the - 1 at the
// line ends.
void DrawSeparatorLine(QPainter& painter, const QRect& rect, const QPalette& palette) {
  const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(),
            bottom = rect.y() + rect.height();
  painter.setPen(QPen(ShadowColor(palette), 1));
  if (rect.width() > rect.height()) {
    const int y = (top + bottom) / 2;
    painter.drawLine(left, y, right - 1, y);
  } else {
    const int x = (left + right) / 2;
    painter.drawLine(x, top, x, bottom - 1);
  }
}

// ---- TToolbarDock

TToolbarDock::TToolbarDock(QWidget* parent, TAlign align) : QWidget(parent), _align(align) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setAutoFillBackground(true);
  setExtent(0);
}

void TToolbarDock::setAlign(TAlign align) {
  if (align == _align) return;
  _align = align;
  // setExtent fixes one dimension of the dock. Both limits are lifted first, or a dock going from
  // rows to columns would keep its old fixed height.
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  alignControls();
}

// An alignment without a side gives no value, and findDropTarget passes over such a dock.
std::optional<TDockType> TToolbarDock::dockType() const {
  switch (_align) {
    case TAlign::alTop:
      return TDockType::dtTop;
    case TAlign::alBottom:
      return TDockType::dtBottom;
    case TAlign::alLeft:
      return TDockType::dtLeft;
    case TAlign::alRight:
      return TDockType::dtRight;
    default:
      return std::nullopt;
  }
}

// Where the client area starts inside the widget: a top dock keeps one pixel row free above it and
// a right dock one pixel column to its left, for the lines paintEvent draws.
QPoint TToolbarDock::clientOrigin() const {
  switch (_align) {
    case TAlign::alTop:
      return {0, 1};
    case TAlign::alRight:
      return {1, 0};
    default:
      return {0, 0};
  }
}

// The widget less its bands. A top dock of 400 x 28 has the client area (0, 1, 400, 26); one
// collapsed to a height of 1 would come out at -1 and is held at 0.
QRect TToolbarDock::clientRect() const {
  QSize bands(0, 0);
  if (_align == TAlign::alTop) bands = {0, 2};
  if (_align == TAlign::alLeft || _align == TAlign::alRight) bands = {1, 0};
  return QRect(clientOrigin(), (size() - bands).expandedTo(QSize(0, 0)));
}

// The reverse of clientRect: adds the bands back to a client extent. An extent of 26 makes a top
// dock 28 high, a bottom dock 26 high and a side dock 27 wide. An extent of 0 leaves one pixel, so
// an empty dock can still be found by a dragged strip.
void TToolbarDock::setExtent(int clientExtent) {
  if (columns()) {
    setFixedWidth(clientExtent == 0 ? 1 : clientExtent + 1);
  } else {
    setFixedHeight(clientExtent == 0 ? 1 : clientExtent + (_align == TAlign::alTop ? 2 : 0));
  }
}

void TToolbarDock::alignControls() {
  // Moving the strips and changing the dock's own size below can lead back here through
  // resizeEvent; the flag ends that nested call.
  if (_noAlign || _aligning) return;
  _aligning = true;
  ++_arrangements;
  std::vector<QWidget*> strips;
  std::vector<QRect> bounds;
  const QPoint origin = clientOrigin();
  for (QObject* object : children()) {
    auto* child = dynamic_cast<QWidget*>(object);
    if (!child || child->isWindow() || !OwnVisible(child)) continue;
    strips.push_back(child);
    // ArrangeDock works in client coordinates, so the origin is taken off here and added again
    // when the result is applied.
    bounds.push_back(child->geometry().translated(-origin));
  }
  const QRect client = clientRect();
  const TDockArrangement arrangement =
      ArrangeDock(bounds, columns() ? client.height() : client.width(), columns());
  for (std::size_t i = 0; i < strips.size(); ++i) {
    const QRect target = arrangement.bounds[i].translated(origin);
    if (strips[i]->geometry() != target) strips[i]->setGeometry(target);
  }
  const int current = columns() ? client.width() : client.height();
  if (strips.empty()) {
    setExtent(0);
  } else {
    update();
    // The extent is compared with the client thickness measured before the strips moved, so a dock
    // that already fits is not resized. A dock still at one pixel is given its extent in any case.
    if (arrangement.extent != current || (columns() ? width() : height()) <= 1) setExtent(arrangement.extent);
  }
  _aligning = false;
}

bool TToolbarDock::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) alignControls();
  return QWidget::event(event);
}

void TToolbarDock::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  // Posted rather than called directly, because a child that is just being added may still be
  // under construction and one being removed may be half destroyed. By the time the request
  // arrives the children have settled.
  if (event->child()->isWidgetType() && (event->added() || event->removed()))
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void TToolbarDock::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  alignControls();
}

void TToolbarDock::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  // A press on the dock ends a suspension of the layout, and the strips are arranged at once.
  _noAlign = false;
  alignControls();
}

void TToolbarDock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(ShadowColor(palette()), 1));
  // The bands: a rectangle one pixel outside the client area.
  const QRect client = clientRect();
  // drawRect with a one-pixel pen covers one pixel more than the rectangle's size. In a top dock
  // of 400 x 28 the lines fall on y = 0 and y = 27, while the sides at x = -1 and x = 400 lie
  // outside the widget and are clipped.
  painter.drawRect(client.adjusted(-1, -1, 0, 0));
  for (QObject* object : children()) {
    auto* child = dynamic_cast<QWidget*>(object);
    if (!child || child->isWindow() || !child->isVisible()) continue;
    // The right line of the outline falls on x + width + 1. A neighbour that starts DockGap (2)
    // pixels after the strip has its left line on that same column, so the two share one line.
    const QRect g = child->geometry();
    // (Left - 1, Top - 1) to (Right + 2, Bottom + 2), far edges exclusive.
    painter.drawRect(QRect(g.x() - 1, g.y() - 1, g.width() + 2, g.height() + 2));
  }
}

// ---- TToolbarRibbon

// Keeps tool tips back while a strip is dragged.
class TToolbarRibbon::THintBlocker final : public QObject {
 public:
  // Installed on the application, so it sees the events of all widgets; a tip already showing is
  // removed when the drag starts.
  THintBlocker() { QToolTip::hideText(); }
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis;
  }
};

TToolbarRibbon::TToolbarRibbon(QWidget* parent) : QWidget(parent) {
  _form = createFloatingForm();
  if (_form) _formOrigin = _form->clientOffset();
  // A strip's parent is normally a dock, so the parent's parent is the widget whose children
  // findDropTarget searches for docks.
  if (parent) _dockParent = parent->parentWidget();
}

// An unfinished drag is ended without a drop, which also releases the mouse and the event filter.
// The window is told to forget the strip before it is deleted, so it makes no call into a strip
// being destroyed.
TToolbarRibbon::~TToolbarRibbon() {
  if (_moving) endDrag(false);
  setMenuItem(nullptr);
  setMenuAction(nullptr);
  if (_form) {
    _form->setToolbar(nullptr);
    // The window would delete its children with it, so the strip has to leave it first or it would
    // be destroyed a second time.
    if (parentWidget() == _form) setParent(nullptr);
    delete _form.data();
  }
}

TToolbarRibbonForm* TToolbarRibbon::createFloatingForm() {
  auto* form = new TToolbarRibbonForm();
  // The size is set before the strip is attached, so setBoundsChecked takes it as it is and does
  // not ask a strip still under construction to fit it.
  form->setClientSize(_formSize);
  form->setToolbar(this);
  form->setWindowTitle(_caption);
  return form;
}

// To be called once the children have their places. The area is recorded before alignControls can
// change the strip's size, and the list is rebuilt because childEvent may have ordered children
// before they were positioned.
void TToolbarRibbon::loaded() {
  _area = width() * height();
  _alignList.clear();
  for (QObject* object : children()) {
    if (auto* child = dynamic_cast<QWidget*>(object); child && !child->isWindow())
      InsertInLayoutOrder(_alignList, child);
  }
  alignControls();
}

// Floating means lying in the strip's own window; any parent that is not a dock counts as
// horizontal. The test on parent keeps a strip with neither parent nor window from passing as
// floating.
TToolbarPosition TToolbarRibbon::position() const {
  const QWidget* parent = parentWidget();
  if (parent && parent == _form) return TToolbarPosition::tpFloating;
  if (auto* dock = dynamic_cast<const TToolbarDock*>(parent)) return DockPosition(dock);
  return TToolbarPosition::tpHorizontal;
}

TToolbarPosition TToolbarRibbon::DockPosition(const TToolbarDock* dock) {
  return dock && dock->columns() ? TToolbarPosition::tpVertical : TToolbarPosition::tpHorizontal;
}

bool TToolbarRibbon::docked() const {
  return dynamic_cast<const TToolbarDock*>(parentWidget()) != nullptr;
}

// Moves a menu entry's binding from the old action to the new. The old one is disconnected and
// unchecked; binding the same action again returns early, so it is not connected twice.
void TToolbarRibbon::bindEntry(QPointer<QAction>& slot, QMetaObject::Connection& connection, QAction* entry) {
  if (slot == entry) return;
  if (slot) {
    QObject::disconnect(connection);
    slot->setChecked(false);
  }
  slot = entry;
  if (!entry) return;
  if (bindsCaption()) entry->setText(_caption);
  entry->setCheckable(true);
  entry->setChecked(getVisible());
  // triggered is emitted for a user's choice or trigger(), but not by setChecked. The check marks
  // set in setVisible therefore do not toggle the strip again.
  connection = QObject::connect(entry, &QAction::triggered, this, [this] { toggleVisible(); });
}

void TToolbarRibbon::setMenuItem(QAction* item) {
  if (item == _menuItem) return;
  bindEntry(_menuItem, _menuItemLink, item);
  // A strip is bound through either the menu item or the menu action, the last one set. Passing
  // null does not clear the other in turn, so the two setters do not call each other endlessly.
  if (item) setMenuAction(nullptr);
}

void TToolbarRibbon::setMenuAction(QAction* action) {
  if (action == _menuAction) return;
  bindEntry(_menuAction, _menuActionLink, action);
  if (action) setMenuItem(nullptr);
}

void TToolbarRibbon::setCaption(const QString& text) {
  if (text == _caption) return;
  _caption = text;
  if (_form) _form->setWindowTitle(text);
  if (_menuAction) _menuAction->setText(text);
  if (_menuItem) _menuItem->setText(text);
}

// On a real change the floating window follows first, then the callback and the check marks, and
// last the strip's own state. A callback thus runs before the strip itself is shown or hidden.
void TToolbarRibbon::setVisible(bool visible) {
  const bool current = getVisible();
  if (visible != current) {
    if (_form && parentWidget() == _form) _form->setVisible(!current);
    if (current) {
      if (onHide) onHide();
    } else if (onShow) {
      onShow();
    }
    if (_menuItem) _menuItem->setChecked(visible);
    if (_menuAction) _menuAction->setChecked(visible);
  }
  QWidget::setVisible(visible);
}

void TToolbarRibbon::reparent(QWidget* parent) {
  if (parentWidget() == parent) return;
  // setParent hides a widget, so the visibility is read before and restored after. The restoring
  // goes straight to QWidget::setVisible, so a move between dock and window fires no onShow or
  // onHide.
  const bool visible = getVisible();
  setParent(parent);
  QWidget::setVisible(visible);
}

// Only the width of size is used as input; on return size holds what the strip needs. Without
// apply nothing but size changes, which lets drag images and window sizes be measured for a
// position the strip is not in.
void TToolbarRibbon::arrangeControls(QSize& size, TToolbarPosition position, bool apply) {
  const std::vector<TStripItem> items = StripItems(_alignList);
  const TStripArrangement arrangement = ArrangeStrip(items, size.width(), position);
  if (apply) {
    // Kept for paintEvent, which draws a line at each break of a floating strip.
    _lineBreaks = arrangement.lineBreaks;
    for (std::size_t i = 0; i < _alignList.size(); ++i) {
      QWidget* child = _alignList[i];
      if (child->geometry() != arrangement.bounds[i]) child->setGeometry(arrangement.bounds[i]);
      if (OwnVisible(child) != arrangement.shown[i]) child->setVisible(arrangement.shown[i]);
    }
    update();
  }
  size = arrangement.size;
}

void TToolbarRibbon::alignControls() {
  if (_aligning) return;
  // Resizing the strip below brings resizeEvent back here, and the flag stops that second round.
  _aligning = true;
  QSize s = size();
  arrangeControls(s, position(), true);
  // A floating strip fills its window, which the size rule keeps fitted.
  if (s != size() && parentWidget() != _form) resize(s);
  _aligning = false;
}

// The second pass starts from the width the first one returned, so the answer comes from a layout
// at the strip's own width and not at the width asked for.
QSize TToolbarRibbon::calcFloatingSize(QSize size) {
  arrangeControls(size, TToolbarPosition::tpFloating, false);
  arrangeControls(size, TToolbarPosition::tpFloating, false);
  return size;
}

// The image has the size the strip would take in the given dock, or without a dock the outer size
// of the floating window, frame included.
QRect TToolbarRibbon::calcDragRect(QPoint point, TToolbarDock* dock) {
  QSize imageSize;
  if (dock) {
    imageSize = size();
    arrangeControls(imageSize, DockPosition(dock), false);
  } else if (_form) {
    // For a docked strip this sizes the hidden window to the strip's present size, fitted by the
    // size rule. For a floating strip the window normally has that size already.
    _form->setClientSize(size());
    imageSize = _form->size();
  } else {
    imageSize = size();
  }
  QPoint offset = _moveOffset;
  QSize reference = size();
  // The grab point is relative to the strip, but a floating strip is dragged with its whole
  // window. With a client offset of (3, 23) a grab at (10, 5) becomes (13, 28), measured against
  // the window's size.
  if (!docked() && _form) {
    reference = _form->size();
    offset += _formOrigin;
  }
  return DragRect(point, imageSize, offset, reference);
}

// Takes screen coordinates and moves only the origin into the dock's client area; the size stays.
// A null dock gives false.
bool TToolbarRibbon::canDockAt(const QRect& rect, TToolbarDock* dock) {
  if (!dock) return false;
  const QRect local(dock->mapFromGlobal(rect.topLeft()) - dock->clientOrigin(), rect.size());
  return TouchesRect(local, QRect(QPoint(0, 0), dock->clientRect().size()));
}

void TToolbarRibbon::dockAt(const QRect& rect, TToolbarDock* dock) {
  _lastDock = dock;
  _lastRect = rect;
  // The drop position becomes the strip's geometry in the dock, and the layout that follows
  // derives the strip's row or column and its order from it.
  const QPoint local = dock->mapFromGlobal(rect.topLeft());
  reparent(dock);
  setGeometry(QRect(local, rect.size()));
  // The strip has already left the window, so hiding the window does not hide the strip.
  if (_form) _form->hide();
  // The reparenting has merely posted a layout request; this call places the strip straight away
  // unless the dock's layout is suspended.
  dock->alignControls();
}

// The window takes its fitted size before it is shown, and it is shown only for a visible strip,
// so moving a hidden one does not bring up a window.
void TToolbarRibbon::makeFloating(const QRect& rect) {
  if (!_form) return;
  reparent(_form);
  _form->setBoundsChecked(rect);
  setGeometry(_form->clientRect());
  if (getVisible()) _form->show();
}

// Free places are the gaps, the separators, which keep themselves disabled, and disabled buttons.
bool TToolbarRibbon::canStartDragAt(QPoint point) const {
  return !EnabledChildAt(this, point);
}

// The window forwards its presses here in strip coordinates. With a client offset of (3, 23) a
// press on the caption at (50, 10) arrives as (47, -13), where no child lies, so the caption drags
// the strip.
void TToolbarRibbon::mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  if (button != Qt::LeftButton || _moving || !canStartDragAt(QPoint(x, y))) return;
  startDrag(QPoint(x, y));
}

void TToolbarRibbon::startDrag(QPoint point) {
  // Grabbing brings all moves and the release to the strip, even when the press was made on the
  // window's caption or the pointer leaves the strip.
  grabMouse();
  _moving = true;
  _moveOffset = point;
  _appEvents = std::make_unique<THintBlocker>();
  qApp->installEventFilter(_appEvents.get());
  _dockImage = MakeDockImage();
  // Sets _moveRect and _moveDocked, which the image needs, so it comes before the first showImage.
  findDropTarget(clientToScreen(point));
  _dockImage->showImage(_moveRect, _moveDocked ? 1 : 3);
}

// Takes the first dock that accepts the strip's side and is touched by the image, and otherwise
// leaves the floating rectangle. _moveDock stays at the last dock tried, so it has a meaning only
// together with _moveDocked.
void TToolbarRibbon::findDropTarget(QPoint point) {
  _moveDocked = false;
  std::vector<TToolbarDock*> candidates;
  // The current dock is tried first, so a strip whose image touches two docks stays where it is.
  if (auto* parentDock = dynamic_cast<TToolbarDock*>(parentWidget())) candidates.push_back(parentDock);
  if (_dockParent) {
    for (QObject* child : _dockParent->children()) {
      if (auto* dock = dynamic_cast<TToolbarDock*>(child)) candidates.push_back(dock);
    }
  }
  for (TToolbarDock* dock : candidates) {
    _moveDock = dock;
    const std::optional<TDockType> side = dock->dockType();
    if (!side || !_validDocks.contains(*side)) continue;
    // Computed anew for each dock, as a strip has another size in columns than in rows.
    _moveRect = calcDragRect(point, dock);
    _moveDocked = canDockAt(_moveRect, dock);
    if (_moveDocked) return;
  }
  _moveRect = calcDragRect(point, nullptr);
}

void TToolbarRibbon::endDrag(bool drop) {
  if (_dockImage) _dockImage->showImage(_moveRect, _moveDocked ? 1 : 3);
  // When no dock was found and the strip may not float, the drop changes nothing and the strip
  // stays where it was.
  if (drop) {
    if (_moveDocked && _moveDock)
      dockAt(_moveRect, _moveDock);
    else if (_canFloat)
      makeFloating(_moveRect);
  }
  if (_appEvents) qApp->removeEventFilter(_appEvents.get());
  _appEvents.reset();
  _moving = false;
  _dockImage = nullptr;
  releaseMouse();
}

void TToolbarRibbon::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !_moving && canStartDragAt(event->pos())) {
    startDrag(event->pos());
    return;
  }
  QWidget::mousePressEvent(event);
}

void TToolbarRibbon::mouseMoveEvent(QMouseEvent* event) {
  if (!_moving) return QWidget::mouseMoveEvent(event);
  // findDropTarget overwrites the rectangle and the docked state, so the call for the old image
  // has to come before it.
  _dockImage->showImage(_moveRect, _moveDocked ? 1 : 3);
  findDropTarget(event->globalPosition().toPoint());
  _dockImage->showImage(_moveRect, _moveDocked ? 1 : 3);
}

void TToolbarRibbon::mouseReleaseEvent(QMouseEvent* event) {
  if (!_moving) return QWidget::mouseReleaseEvent(event);
  // The release point may differ from that of the last move, so the target is worked out again
  // before the drop.
  findDropTarget(event->globalPosition().toPoint());
  endDrag(true);
}

bool TToolbarRibbon::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::LayoutRequest:
      alignControls();
      break;
    case QEvent::ParentChange:
      // Remembers where the docks are whenever the strip gets a parent other than its window, so a
      // floating strip can still find its way back into one.
      if (QWidget* parent = parentWidget(); parent && parent != _form) _dockParent = parent->parentWidget();
      break;
    default:
      break;
  }
  return QWidget::event(event);
}

void TToolbarRibbon::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (!event->child()->isWidgetType()) return;
  auto* child = static_cast<QWidget*>(event->child());
  if (event->added()) {
    // A child created with this parent reports itself before it has been positioned, so its place
    // in the order may be provisional; loaded() sorts again.
    if (!child->isWindow()) InsertInLayoutOrder(_alignList, child);
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  } else if (event->removed()) {
    // The child may already be in its destructor here, so nothing but its address is used.
    std::erase(_alignList, child);
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
  }
}

void TToolbarRibbon::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  alignControls();
}

void TToolbarRibbon::paintGrip(QPainter& painter, const QWidget& surface, TToolbarPosition position,
                               const std::vector<int>& lineBreaks) const {
  const QPalette& pal = surface.palette();
  const int w = surface.width(), h = surface.height();
  if (position == TToolbarPosition::tpFloating) {
    // Each line runs through the middle of the separator's band: a break at 26 gives a band from
    // 26 to 33 and a line at y = 29.
    for (int y : lineBreaks) DrawSeparatorLine(painter, QRect(2, y, w - 4, ToolbarSeparatorLength), pal);
    return;
  }
  painter.setPen(QPen(ShadowColor(pal), 1));
  if (position == TToolbarPosition::tpHorizontal) {
    // A docked strip shows two parallel lines at its leading end, across the direction in which
    // its buttons run.
    for (int x : {3, 5}) painter.drawLine(x, 2, x, h - 3);
  } else {
    for (int y : {3, 5}) painter.drawLine(2, y, w - 3, y);
  }
}

void TToolbarRibbon::paintEvent(QPaintEvent*) {
  // A strip elsewhere than in a dock or its window has no grip.
  const TToolbarPosition at = position();
  if (at != TToolbarPosition::tpFloating && !docked()) return;
  QPainter painter(this);
  paintGrip(painter, *this, at, _lineBreaks);
}

// ---- TToolbarSeperator

TToolbarSeperator::TToolbarSeperator(QWidget* parent) : QWidget(parent) {
  resize(ToolbarSeparatorLength, ToolbarLineHeight);
  // Being disabled makes a separator part of the area by which the strip can be dragged.
  setEnabled(false);
}

void TToolbarSeperator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Undoes any enabling. The nested change event finds the separator disabled, so it ends there.
  if (event->type() == QEvent::EnabledChange && isEnabled()) setEnabled(false);
}

void TToolbarSeperator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // At the default size of 7 x 26 this leaves (2, 2, 3, 22), which gives a vertical line at x = 3
  // from y = 2 to y = 23.
  DrawSeparatorLine(painter, rect().adjusted(2, 2, -2, -2), palette());
}

// ---- TToolbarRibbonForm

namespace {
constexpr int FormBorder = 3;  // the resizing edge around the window
int CaptionHeight(const QWidget& form) {
  return form.fontMetrics().height() + 4;
}
}  // namespace

TToolbarRibbonForm::TToolbarRibbonForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // The window appears without taking the keyboard focus from the window the user works in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  // Without tracking, moves would arrive only with a button held, and the cursor could not change
  // over the edges.
  setMouseTracking(true);
  // The frame is part of the widget itself. With a caption 20 high the client area starts at (3,
  // 23), and the frame adds 6 to its width and 26 to its height.
  _clientOffset = QPoint(FormBorder, FormBorder + CaptionHeight(*this));
  _borderSize = QSize(2 * FormBorder, 2 * FormBorder + CaptionHeight(*this));
  resize(_borderSize);
}

void TToolbarRibbonForm::setClientSize(QSize size) {
  setBoundsChecked(QRect(pos(), size + _borderSize));
}

// A plain move keeps the size and skips the size rule. Otherwise the rule gets the last hit test,
// which tells it by which edge the window is being resized.
void TToolbarRibbonForm::setBoundsChecked(const QRect& bounds) {
  QRect target = bounds;
  if (_toolbar && bounds.size() != size()) {
    target = FloatingWindowGeometry(bounds, _borderSize, _lastHitTest, _toolbar->getArea(),
                                    [this](QSize s) { return _toolbar->calcFloatingSize(s); });
  }
  setGeometry(target);
  // A hidden window receives its resize event only when it is shown, so the strip is fitted here
  // directly.
  fillClient();
}

void TToolbarRibbonForm::setVisible(bool visible) {
  if (visible && !isVisible()) FitFormToWorkArea(this, 0);
  QWidget::setVisible(visible);
}

// Corners are tested before edges, since a corner point also satisfies both edge tests. In a
// window 200 wide the right edge covers x = 197 to 199, so (198, 1) is the top right corner.
std::int32_t TToolbarRibbonForm::hitTest(QPoint p) const {
  const bool left = p.x() < FormBorder, right = p.x() >= width() - FormBorder;
  const bool top = p.y() < FormBorder, bottom = p.y() >= height() - FormBorder;
  if (top && left) return htTopLeft;
  if (top && right) return htTopRight;
  if (bottom && left) return htBottomLeft;
  if (bottom && right) return htBottomRight;
  if (left) return htLeft;
  if (right) return htRight;
  if (top) return htTop;
  if (bottom) return htBottom;
  return htClient;  // the caption answers as the client area
}

// A square as high as the caption at its right end: x = 177 for a window 200 wide and a caption 20
// high.
QRect TToolbarRibbonForm::closeButtonRect() const {
  const int h = CaptionHeight(*this);
  return QRect(width() - FormBorder - h, FormBorder, h, h);
}

void TToolbarRibbonForm::fillClient() {
  for (QObject* object : children()) {
    if (auto* child = dynamic_cast<QWidget*>(object); child && !child->isWindow())
      child->setGeometry(clientRect());
  }
}

bool TToolbarRibbonForm::event(QEvent* event) {
  if (event->type() == QEvent::Show) RegisterNCSyncWindow(this);
  if (event->type() == QEvent::Hide) UnregisterNCSyncWindow(this);
  return QWidget::event(event);
}

void TToolbarRibbonForm::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->added() && event->child()->isWidgetType()) fillClient();
}

void TToolbarRibbonForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fillClient();
}

void TToolbarRibbonForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& pal = palette();
  painter.setPen(QPen(ShadowColor(pal), 1));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect caption(FormBorder, FormBorder, width() - 2 * FormBorder, CaptionHeight(*this));
  painter.fillRect(caption, pal.brush(QPalette::Highlight));
  painter.setPen(pal.color(QPalette::HighlightedText));
  const QRect close = closeButtonRect();
  // The text is indented by 3 and ends before the close button; the width for eliding has to be
  // reduced by the same amounts, or long titles would be cut off without an ellipsis.
  painter.drawText(
      caption.adjusted(3, 0, -close.width(), 0), Qt::AlignVCenter | Qt::TextSingleLine,
      fontMetrics().elidedText(windowTitle(), Qt::ElideRight, caption.width() - close.width() - 3));
  const QRect cross = close.adjusted(4, 4, -4, -4);
  painter.drawLine(cross.topLeft(), cross.bottomRight());
  painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void TToolbarRibbonForm::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->pos();
  const std::int32_t hit = hitTest(p);
  // Stored for every press, because it picks the edges that move during a resize and is handed to
  // the size rule.
  _lastHitTest = hit;
  if (event->button() == Qt::LeftButton && hit != htClient) {
    _resizing = true;
    _resizeStart = geometry();
    _resizePress = event->globalPosition().toPoint();
    return;
  }
  // The close button lies in the caption, so it has to be tested before the press is passed on to
  // the strip, which would start a drag.
  if (event->button() == Qt::LeftButton && closeButtonRect().contains(p)) {
    close();
    return;
  }
  if (!_toolbar) return QWidget::mousePressEvent(event);
  const QPoint client = p - _clientOffset;
  _toolbar->mouseDown(event->button(), event->modifiers(), client.x(), client.y());
}

void TToolbarRibbonForm::mouseMoveEvent(QMouseEvent* event) {
  if (!_resizing) {
    // Updated only while no resize is running; during one the edge that was pressed stays in
    // force, wherever the pointer goes.
    _lastHitTest = hitTest(event->pos());
    switch (_lastHitTest) {
      case htLeft:
      case htRight:
        setCursor(Qt::SizeHorCursor);
        break;
      case htTop:
      case htBottom:
        setCursor(Qt::SizeVerCursor);
        break;
      case htTopLeft:
      case htBottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
      case htTopRight:
      case htBottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
      default:
        unsetCursor();
        break;
    }
    return QWidget::mouseMoveEvent(event);
  }
  // Measured from the press and applied to the starting geometry, so the adjustments of the size
  // rule do not add up from move to move.
  const QPoint d = event->globalPosition().toPoint() - _resizePress;
  // r and b are exclusive edges. Pulling the left edge of a window at x = 100 and 200 wide by 30
  // gives l = 130 and r = 300, so a width of 170 is asked for and the right edge stays.
  int l = _resizeStart.x(), t = _resizeStart.y(), r = l + _resizeStart.width(), b = t + _resizeStart.height();
  if (_lastHitTest == htLeft || _lastHitTest == htTopLeft || _lastHitTest == htBottomLeft) l += d.x();
  if (_lastHitTest == htRight || _lastHitTest == htTopRight || _lastHitTest == htBottomRight) r += d.x();
  if (_lastHitTest == htTop || _lastHitTest == htTopLeft || _lastHitTest == htTopRight) t += d.y();
  if (_lastHitTest == htBottom || _lastHitTest == htBottomLeft || _lastHitTest == htBottomRight) b += d.y();
  // The frame is the least size asked for, so the client size does not become negative.
  setBoundsChecked(QRect(l, t, std::max(r - l, _borderSize.width()), std::max(b - t, _borderSize.height())));
}

void TToolbarRibbonForm::mouseReleaseEvent(QMouseEvent* event) {
  if (_resizing) {
    _resizing = false;
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void TToolbarRibbonForm::closeEvent(QCloseEvent* event) {
  // Closing goes through the strip's setVisible, so the menu entry is unchecked and onHide runs
  // just as when the strip is hidden from the menu.
  if (_toolbar) _toolbar->setVisible(false);
  QWidget::closeEvent(event);
}

// ---- TToolbarButtonEx

TActionDataRec GetActionData(const QAction* action) {
  TActionDataRec data;
  if (!action) return data;
  data.adCaption = action->text();
  data.adDown = action->isChecked();
  // An action that belongs to no action list supplies just its caption and check state.
  if (const TActionList* list = ActionListOf(action)) {
    data.adImageList = list->images();
    data.adImageIndex = ImageIndex(action);
  }
  return data;
}

TToolbarButtonEx::TToolbarButtonEx(QWidget* parent) : QWidget(parent) {
  setGeometry(0, 0, 23, 22);
  setMouseTracking(true);
  setBackgroundRole(QPalette::Button);
}

TToolbarButtonEx::~TToolbarButtonEx() {
  for (const auto& link : _actionLinks) QObject::disconnect(link);
}

void TToolbarButtonEx::setAction(QAction* action) {
  if (action == _action) return;
  for (const auto& link : _actionLinks) QObject::disconnect(link);
  _actionLinks.clear();
  _action = action;
  if (action) {
    _actionLinks.push_back(QObject::connect(action, &QAction::changed, this, [this] { actionChange(); }));
    _actionLinks.push_back(
        QObject::connect(action, &QAction::toggled, this, [this](bool on) { setDown(on); }));
    _actionLinks.push_back(
        QObject::connect(action, &QObject::destroyed, this, [this] { setAction(nullptr); }));
    // Recording the caption here makes actionChange treat only later changes of the text as new.
    _linkedCaption = action->text();
  }
  actionChange();
}

// Copies the action's state to the button. A new caption is merely flagged here; paintEvent asks
// for the layout that the new width needs.
void TToolbarButtonEx::actionChange() {
  if (!_action) {
    updateMnemonic();
    update();
    return;
  }
  if (_action->text() != _linkedCaption) {
    _linkedCaption = _action->text();
    _captionChanged = true;
  }
  setDown(_action->isChecked());
  setEnabled(_action->isEnabled());
  // Compared with the button's own visibility, as isVisible() would also be false when just the
  // strip is hidden.
  if (OwnVisible(this) != _action->isVisible()) setVisible(_action->isVisible());
  setToolTip(_action->toolTip());
  updateMnemonic();
  update();
}

// The old shortcut is released before a new one is grabbed, so a changed caption leaves no stale
// key behind. An id of 0 means none; a text such as "&Open" gives Alt+O.
void TToolbarButtonEx::updateMnemonic() {
  if (_mnemonic) releaseShortcut(_mnemonic);
  _mnemonic = 0;
  if (!_action) return;
  const QKeySequence key = QKeySequence::mnemonic(_action->text());
  if (!key.isEmpty()) _mnemonic = grabShortcut(key);
}

void TToolbarButtonEx::setDown(bool value) {
  if (value == _down) return;
  _down = value;
  update();
}

void TToolbarButtonEx::setShowCaption(bool value) {
  if (value == _showCaption) return;
  _showCaption = value;
  _captionChanged = true;
  update();
}

// A caption that measures 40 pixels makes the button 26 + 40 + 6 = 72 wide.
QSize TToolbarButtonEx::getValidSize() const {
  QSize size(ToolbarLineHeight, ToolbarLineHeight);
  if (_showCaption) size.rwidth() += fontMetrics().horizontalAdvance(GetActionData(_action).adCaption) + 6;
  return size;
}

TButtonState TToolbarButtonEx::state() const {
  if (!isEnabled()) return TButtonState::bsDisabled;
  // While the button is held, moving off it shows it hot instead of pressed, and moving back
  // presses it again.
  if (_dragging) return _mouseInControl ? TButtonState::bsPressed : TButtonState::bsHot;
  if (_mouseInControl) return _down ? TButtonState::bsCheckedHot : TButtonState::bsHot;
  return _down ? TButtonState::bsChecked : TButtonState::bsNormal;
}

bool TToolbarButtonEx::themed() const {
  // Every style but "windows" has the panel drawn by QStyle; for that one paintEvent draws the
  // edges itself.
  return style()->name().compare("windows", Qt::CaseInsensitive) != 0;
}

QRect TToolbarButtonEx::contentBounds() const {
  return rect().adjusted(1, 1, -1, -1);
}

std::optional<QPoint> TToolbarButtonEx::imageOrigin() const {
  const TActionDataRec data = GetActionData(_action);
  if (!data.adImageList || data.adImageIndex == -1) return std::nullopt;
  QPoint origin = contentBounds().topLeft();
  if (state() == TButtonState::bsPressed) origin += QPoint(1, 1);
  const int iw = data.adImageList->width(), ih = data.adImageList->height();
  // With a caption the image is centred in a square of the button's height at the left, otherwise
  // in the full width. A 16 x 16 image in a 26 x 26 button goes to (6, 6), or to (7, 7) while
  // pressed.
  const int x = origin.x() + (_showCaption ? (height() - ih) / 2 : (width() - iw) / 2);
  return QPoint(x, origin.y() + (height() - ih) / 2);
}

// An action takes precedence: onClick runs only for a button without one.
void TToolbarButtonEx::click() {
  if (_action)
    _action->trigger();
  else if (onClick)
    onClick();
}

void TToolbarButtonEx::paintEvent(QPaintEvent*) {
  // The request is posted so that the parent does not resize the button in the middle of its
  // painting. The flag is cleared first, so each change asks once; a hidden button asks when it is
  // next painted.
  if (_captionChanged) {
    _captionChanged = false;
    if (QWidget* parent = parentWidget())
      QCoreApplication::postEvent(parent, new QEvent(QEvent::LayoutRequest));
  }
  QPainter painter(this);
  const TButtonState current = state();
  const QPalette& pal = palette();
  if (themed()) {
    QStyleOptionToolButton option;
    option.initFrom(this);
    option.rect = rect();
    // initFrom fills in states of its own, such as the mouse being over the widget. They are
    // cleared so that the look depends on state() alone.
    option.state &=
        ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised);
    option.state |= QStyle::State_AutoRaise;
    switch (current) {
      case TButtonState::bsHot:
        option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
        break;
      case TButtonState::bsPressed:
        option.state |= QStyle::State_Sunken | QStyle::State_MouseOver;
        break;
      case TButtonState::bsChecked:
        option.state |= QStyle::State_On;
        break;
      case TButtonState::bsCheckedHot:
        option.state |= QStyle::State_On | QStyle::State_MouseOver;
        break;
      default:
        break;
    }
    // A normal or disabled button gets no panel and looks flat.
    if (current != TButtonState::bsNormal && current != TButtonState::bsDisabled)
      style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
  } else {
    const QRect r = rect();
    if (current == TButtonState::bsNormal || current == TButtonState::bsDisabled) {
      painter.fillRect(r, pal.color(QPalette::Button));
    } else {
      // One-pixel edge with the middle filled: raised for hot, sunken for the others.
      painter.fillRect(r, pal.color(QPalette::Button));
      const bool raised = current == TButtonState::bsHot;
      const QColor lead = raised ? pal.color(QPalette::Light) : ShadowColor(pal);
      const QColor trail = raised ? ShadowColor(pal) : pal.color(QPalette::Light);
      painter.setPen(lead);
      // The first two lines stop one pixel short, so the top right and bottom left corners belong
      // to the second colour.
      painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
      painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
      painter.setPen(trail);
      painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
  }
  const QRect bounds = contentBounds();
  QPoint origin = bounds.topLeft();
  if (current == TButtonState::bsPressed) origin += QPoint(1, 1);
  const TActionDataRec data = GetActionData(_action);
  if (data.adImageList && data.adImageIndex != -1) {
    // imageOrigin has a value under the very conditions just tested, so it can be read without a
    // check.
    const QPoint at = *imageOrigin();
    data.adImageList->draw(painter, at.x(), at.y(), data.adImageIndex,
                           _mouseInControl ? TDrawingStyle::dsFocus : TDrawingStyle::dsNormal, isEnabled());
    // Moves the caption past the image: with a 16 x 16 image in a button 26 high, 10 / 4 + 16 + 4
    // = 22, so the text starts at x = 23 and the image ends at 21.
    origin.rx() += (height() - data.adImageList->height()) / 4 + data.adImageList->width() + 4;
  }
  if (_showCaption) {
    painter.setPen(isEnabled() ? pal.color(QPalette::ButtonText)
                               : pal.color(QPalette::Disabled, QPalette::Text));
    const QRect text(origin.x(), bounds.y(), bounds.right() + 1 - origin.x(), bounds.height());
    const QString shown =
        fontMetrics().elidedText(data.adCaption, Qt::ElideRight, text.width(), Qt::TextHideMnemonic);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextHideMnemonic,
                     shown);
  }
}

void TToolbarButtonEx::mousePressEvent(QMouseEvent* event) {
  // QWidget ignores the press, so it also reaches the strip, which starts no drag because an
  // enabled child lies under the point.
  QWidget::mousePressEvent(event);
  _mouseInControl = true;
  if (event->button() == Qt::LeftButton && isEnabled()) {
    _dragging = true;
    update();
  }
}

void TToolbarButtonEx::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  if (_dragging) {
    // The button keeps receiving moves while it is held, even from outside, so the position
    // decides whether the pointer is over it.
    _mouseInControl = rect().contains(event->pos());
    update();
  } else if (!_mouseInControl) {
    updateTracking();
  }
}

void TToolbarButtonEx::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (!_dragging) return;
  _dragging = false;
  const bool over = rect().contains(event->pos());
  _mouseInControl = over;
  update();
  updateTracking();
  // Comes last, when the flags are settled, since the action or callback may change the button. A
  // release outside the button cancels the click.
  if (over) click();
}

void TToolbarButtonEx::mouseDoubleClickEvent(QMouseEvent* event) {
  // QWidget handles a double click as a press, so the second press still starts an ordinary click;
  // onDblClick runs in addition, for a button that is down.
  QWidget::mouseDoubleClickEvent(event);
  if (_down && onDblClick) onDblClick();
}

void TToolbarButtonEx::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  _mouseInControl = true;
  update();
}

void TToolbarButtonEx::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  _mouseInControl = false;
  update();
}

// Corrects the hover state from the real pointer position where enter and leave events may have
// been missed. A disabled or hidden button keeps its state as it is.
void TToolbarButtonEx::updateTracking() {
  if (!isEnabled() || !isVisible()) return;
  const bool over = rect().contains(mapFromGlobal(QCursor::pos()));
  if (over != _mouseInControl) {
    _mouseInControl = over;
    update();
  }
}

void TToolbarButtonEx::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::EnabledChange:
      // The pointer may have come or gone while the button was disabled, so the hover state is
      // checked when it is enabled again.
      updateTracking();
      [[fallthrough]];
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
      update();
      break;
    default:
      break;
  }
}

bool TToolbarButtonEx::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (shortcut->shortcutId() == _mnemonic && _mnemonic != 0) {
      // The button's own shortcut counts as handled even when it cannot be clicked at the moment;
      // other shortcuts go on to QWidget.
      if (isEnabled() && isVisible() && parentWidget() && parentWidget()->isVisible()) click();
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace quorix
