// The toolbar system of the main window and the shape editor: docks along a window's edges, the
// strips that the user drags between them or floats in small windows of their own, separators, and
// the buttons that draw themselves from their actions. The layout rules are toolbar_layout.h; the
// widgets here feed them and apply what they answer.
#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "ui/toolbars/dock_image.h"
#include "ui/toolbars/image_list.h"
#include "ui/toolbars/toolbar_layout.h"

namespace quorix {

enum class TDockType : std::uint8_t { dtLeft, dtTop, dtRight, dtBottom };
using TValidDocks = TEnumSet<TDockType, std::uint8_t>;
inline constexpr TValidDocks AllDocks{TDockType::dtLeft, TDockType::dtTop, TDockType::dtRight,
                                      TDockType::dtBottom};

// The edge of its window a dock lies along.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A strip's own visibility, whatever its parents show: what the strip stores and restores.
bool OwnVisible(const QWidget* widget);

// What a floating window needs of its strip.
struct IToolBarControl : virtual IInterface {
  static constexpr TGUID iid = "{464CABE2-F81A-4800-B1E3-D458429477E2}"_guid;
  virtual QPoint clientToScreen(QPoint point) = 0;
  // A press in the window, in the strip's client coordinates.
  virtual void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) = 0;
  // Fits the client size to the strip floating in a window of that width.
  virtual QSize calcFloatingSize(QSize size) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool getVisible() = 0;
  virtual std::int32_t getArea() = 0;
};

// A thin panel along an edge of its window that lays its strips out in rows (top, bottom) or
// columns (left, right). It keeps a band of one pixel on its inner side(s), drawn as a line.
class TToolbarDock : public QWidget {
 public:
  explicit TToolbarDock(QWidget* parent = nullptr, TAlign align = TAlign::alTop);

  TAlign align() const { return _align; }
  void setAlign(TAlign align);
  // Suspends the arrangement while set.
  bool noAlign() const { return _noAlign; }
  void setNoAlign(bool value) { _noAlign = value; }
  // Rows or columns.
  bool columns() const { return _align == TAlign::alLeft || _align == TAlign::alRight; }
  // The side of the window a strip needs in its valid docks to go here; none for other alignments.
  std::optional<TDockType> dockType() const;

  // The client area in the dock's own coordinates: the dock without its bands.
  QRect clientRect() const;
  QPoint clientOrigin() const;

  // Lays the visible strips out (nothing while noAlign is set).
  void alignControls();
  // How many arrangements have run.
  std::uint64_t arrangements() const { return _arrangements; }

 protected:
  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setExtent(int clientExtent);

  TAlign _align;
  bool _noAlign = false;
  bool _aligning = false;
  std::uint64_t _arrangements = 0;
};

class TToolbarRibbonForm;

// A strip of buttons and separators. The user drags it by its free background; released over a
// dock whose side it allows it docks there, elsewhere it floats in its own window.
class TToolbarRibbon : public QWidget, public Implements<TSafeUncountedObject, IToolBarControl> {
 public:
  explicit TToolbarRibbon(QWidget* parent = nullptr);
  ~TToolbarRibbon() override;

  std::function<void()> onHide, onShow;

  TValidDocks validDocks() const { return _validDocks; }
  void setValidDocks(TValidDocks docks) { _validDocks = docks; }
  bool canFloat() const { return _canFloat; }
  void setCanFloat(bool value) { _canFloat = value; }
  // A menu entry or an action that shows and hides the strip; binding one unbinds the other.
  QAction* menuItem() const { return _menuItem; }
  void setMenuItem(QAction* item);
  QAction* menuAction() const { return _menuAction; }
  void setMenuAction(QAction* action);
  const QString& caption() const { return _caption; }
  // Also renames the floating window, the bound action and the bound menu entry.
  void setCaption(const QString& text);

  // Ends the building of the strip: its area is taken and its children are listed in layout
  // order, left to right and top to bottom (children at one place keep the order they came in).
  virtual void loaded();
  TToolbarRibbonForm* form() const { return _form; }
  TToolbarPosition position() const;
  bool docked() const;
  // The children in layout order.
  const std::vector<QWidget*>& alignList() const { return _alignList; }
  const std::vector<int>& lineBreaks() const { return _lineBreaks; }
  TToolbarDock* lastDock() const { return _lastDock; }
  QWidget* dockParent() const { return _dockParent; }
  bool moving() const { return _moving; }

  // Computes the size for the position (size on entry: the width a floating strip may take) and,
  // with apply, moves, shows and hides the children.
  virtual void arrangeControls(QSize& size, TToolbarPosition position, bool apply);
  // The screen rectangle the strip would take at the pointer's screen position over the dock, or
  // floating for none.
  QRect calcDragRect(QPoint point, TToolbarDock* dock);
  virtual bool canDockAt(const QRect& rect, TToolbarDock* dock);
  virtual void dockAt(const QRect& rect, TToolbarDock* dock);
  virtual void makeFloating(const QRect& rect);
  void toggleVisible() { setVisible(!getVisible()); }
  // Lays the children out and takes the size they need (a floating strip fills its window).
  void alignControls();
  // Puts the strip into another parent, keeping its own visibility.
  void reparent(QWidget* parent);
  // Floating: the break lines; docked: the grip for the position.
  void paintGrip(QPainter& painter, const QWidget& surface, TToolbarPosition position,
                 const std::vector<int>& lineBreaks) const;

  // IToolBarControl
  QPoint clientToScreen(QPoint point) override { return mapToGlobal(point); }
  void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  QSize calcFloatingSize(QSize size) override;
  // Before the visibility changes: a floating window follows, onHide or onShow fires, and the
  // bound entry's check follows.
  void setVisible(bool visible) override;
  bool getVisible() override { return OwnVisible(this); }
  std::int32_t getArea() override { return _area; }

 protected:
  TToolbarRibbonForm* createFloatingForm();
  // Whether a press at the point may start a drag: nothing enabled lies under it.
  virtual bool canStartDragAt(QPoint point) const;
  // Whether binding a menu entry or action gives it the strip's caption.
  virtual bool bindsCaption() const { return true; }
  // Rows or columns: the position of the strip in a dock of that kind.
  static TToolbarPosition DockPosition(const TToolbarDock* dock);

  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class THintBlocker;
  void bindEntry(QPointer<QAction>& slot, QMetaObject::Connection& connection, QAction* entry);
  void startDrag(QPoint point);
  void findDropTarget(QPoint point);
  void endDrag(bool drop);

  TValidDocks _validDocks = AllDocks;
  QPointer<QAction> _menuItem, _menuAction;
  QMetaObject::Connection _menuItemLink, _menuActionLink;
  QString _caption;
  std::int32_t _area = 0;
  bool _canFloat = true;
  QPoint _moveOffset;
  QRect _moveRect;
  bool _moveDocked = false;
  QPointer<TToolbarDock> _moveDock;
  bool _moving = false;
  QPointer<TToolbarRibbonForm> _form;
  QPoint _formOrigin;
  QSize _formSize;
  QPointer<QWidget> _dockParent;
  QPointer<TToolbarDock> _lastDock;
  QRect _lastRect;
  std::vector<int> _lineBreaks;
  std::unique_ptr<THintBlocker> _appEvents;
  IPtr<IDockImage> _dockImage;
  std::vector<QWidget*> _alignList;
  bool _aligning = false;
};

// A separator between groups of buttons; it takes no clicks, so a press on it drags the strip.
class TToolbarSeperator final : public QWidget {
 public:
  explicit TToolbarSeperator(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// Draws a one-pixel shadow line through the middle of the rectangle along its longer side.
void DrawSeparatorLine(QPainter& painter, const QRect& rect, const QPalette& palette);

// The small window a strip floats in: a caption strip of its own with a close button and edges to
// resize by. A press on the caption starts the strip's own drag (which can dock it); a resize keeps
// the window fitted to the strip.
class TToolbarRibbonForm final : public QWidget {
 public:
  TToolbarRibbonForm();

  // The client area's origin relative to the window's corner, and the frame's size around it.
  QPoint clientOffset() const { return _clientOffset; }
  QSize borderSize() const { return _borderSize; }
  QRect clientRect() const { return QRect(_clientOffset, size() - _borderSize); }
  IToolBarControl* toolbar() const { return _toolbar; }
  void setToolbar(IToolBarControl* toolbar) { _toolbar = toolbar; }
  std::int32_t lastHitTest() const { return _lastHitTest; }
  // What a press at the point of the window hits: an edge, the caption or the client area; the
  // caption answers as the client area, so the strip's drag takes it.
  std::int32_t hitTest(QPoint point) const;
  QRect closeButtonRect() const;

  // Sets the window's bounds through the floating size rule.
  void setBoundsChecked(const QRect& bounds);
  // The window's client size.
  void setClientSize(QSize size);
  // Brought back into its screen's work area before it shows.
  void setVisible(bool visible) override;

 protected:
  bool event(QEvent* event) override;
  void childEvent(QChildEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void fillClient();

  QPoint _clientOffset;
  QSize _borderSize;
  IToolBarControl* _toolbar = nullptr;
  std::int32_t _lastHitTest = 0;
  bool _resizing = false;
  QRect _resizeStart;
  QPoint _resizePress;
};

// The state of a toolbar button, as the style draws it.
enum class TButtonState { bsNormal, bsHot, bsPressed, bsChecked, bsCheckedHot, bsDisabled };

struct TActionDataRec {
  const TCustomImageList* adImageList = nullptr;
  int adImageIndex = -1;
  QString adCaption;
  bool adDown = false;
};
TActionDataRec GetActionData(const QAction* action);

// The button of the strips: draws its action's image (and optionally its caption) and its state;
// a click runs the action. It has no text of its own.
class TToolbarButtonEx : public QWidget {
 public:
  explicit TToolbarButtonEx(QWidget* parent = nullptr);
  ~TToolbarButtonEx() override;

  // The action that the button shows and runs; its text, check, image, enabled and visible state
  // follow.
  QAction* action() const { return _action; }
  void setAction(QAction* action);
  bool down() const { return _down; }
  void setDown(bool value);
  bool showCaption() const { return _showCaption; }
  void setShowCaption(bool value);
  std::function<void()> onClick, onDblClick;

  // The size the strips give the button: 26 x 26, widened by the caption when it shows.
  QSize getValidSize() const;
  TButtonState state() const;
  bool mouseInControl() const { return _mouseInControl; }
  // Where the image is drawn in the current state, relative to the button; none without an image.
  std::optional<QPoint> imageOrigin() const;
  // Runs the action, or onClick without one.
  void click();
  // Themed through the style, or classic when the style is the plain "windows" one.
  bool themed() const;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void actionChange();
  void updateTracking();
  void updateMnemonic();
  QRect contentBounds() const;

  QPointer<QAction> _action;
  std::vector<QMetaObject::Connection> _actionLinks;
  QString _linkedCaption;
  int _mnemonic = 0;
  bool _down = false;
  bool _dragging = false;
  bool _mouseInControl = false;
  bool _showCaption = false;
  bool _captionChanged = false;
};

}  // namespace quorix
