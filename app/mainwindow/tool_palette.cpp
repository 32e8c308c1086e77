/*
 * Fills a small window with one button per action and takes it away again by watching the events
 * of the whole application. popup swaps the buttons, lays them out and, when the palette was
 * hidden, fades it in and installs the event filter; closeUp removes the filter and hides the
 * window. In between eventFilter sees events ahead of their receivers and asks holds whether they
 * belong to the palette. _watching records that the filter is installed, for the destructor.
 * GetToolPalette keeps a single instance, which PopupToolPalette uses.
 */
#include "app/mainwindow/tool_palette.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWindow>

#include "ui/toolbars/toolbars.h"

namespace quorix {

TToolPalette::TToolPalette(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint) {
  setObjectName("ToolPalette");
  // Showing must leave the activation where it is: eventFilter closes the palette on
  // WindowActivate and WindowDeactivate.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
}

TToolPalette::~TToolPalette() {
  if (_watching) qApp->removeEventFilter(this);
}

void TToolPalette::popup(const QPoint& point, std::span<QAction* const> actions, int rows) {
  for (TToolbarButtonEx* button : _buttons) {
    // A button may be the sender of the running click: it goes once that is over.
    button->hide();
    button->deleteLater();
  }
  // The old buttons still exist as hidden children here; dropping them from the list keeps them
  // out of the count and the layout below.
  _buttons.clear();
  for (QAction* each : actions) {
    if (each && !each->isVisible()) continue;
    auto* button = new TToolbarButtonEx(this);
    button->setFocusPolicy(Qt::NoFocus);
    if (each) {
      button->setAction(each);
    } else {
      button->setEnabled(false);
    }
    _buttons.push_back(button);
  }
  const int count = static_cast<int>(_buttons.size());
  rows = std::max(rows, 1);
  // Columns are rounded down, then rows grow until all buttons fit. Seven buttons in 2 rows give 3
  // columns; 3 * 2 is less than 7, so rows becomes 3 and the window 76 by 73. Both maximums keep
  // the divisions here and in the loop away from zero.
  const int columns = std::max(count / rows, 1);
  while (columns * rows < count) ++rows;
  setGeometry(point.x(), point.y(), columns * CellWidth + 2 * Border, rows * CellHeight + 2 * Border);
  for (int i = 0; i < count; ++i) {
    _buttons[i]->setGeometry((i % columns) * CellWidth + Border, (i / columns) * CellHeight + Border,
                             CellWidth, CellHeight);
    _buttons[i]->show();
  }
  // A palette already showing keeps its opacity and its filter, so a refill ends here without a
  // second fade.
  if (isVisible()) return;
  // Without a compositor the window system ignores the opacity and shows the palette at once.
  setWindowOpacity(0);
  show();
  raise();
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(FadeMs);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  qApp->installEventFilter(this);
  _watching = true;
}

void TToolPalette::closeUp() {
  // A closeUp queued by a release may arrive after another event has closed the palette; it then
  // does nothing.
  if (!isVisible()) return;
  qApp->removeEventFilter(this);
  _watching = false;
  hide();
}

bool TToolPalette::holds(QObject* object) const {
  // Mouse events reach the native window's QWindow before the widget under the mouse, so the
  // filter meets both objects.
  if (object == windowHandle()) return true;
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && (widget == this || isAncestorOf(widget));
}

bool TToolPalette::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        closeUp();
      } else if (!holds(watched)) {
        closeUp();
      }
      // False lets the press travel on: a click that closes the palette still reaches what it was
      // aimed at.
      return false;
    case QEvent::MouseMove:
      // Moves over other windows go nowhere while the palette shows.
      return !holds(watched);
    case QEvent::MouseButtonRelease:
      if (holds(watched)) {
        // The palette's button takes the release and runs its action; the palette goes after it.
        QMetaObject::invokeMethod(this, &TToolPalette::closeUp, Qt::QueuedConnection);
      } else {
        closeUp();
      }
      return false;
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::ApplicationDeactivate:
      closeUp();
      return false;
    default:
      return false;
  }
}

void TToolPalette::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawShadePanel(&painter, rect(), palette(), false, 1);
}

TToolPalette* GetToolPalette() {
  // QPointer turns null when the palette is deleted, so no dangling pointer is handed out.
  static QPointer<TToolPalette> palette;
  if (!palette) {
    palette = new TToolPalette();
    // It lives as long as the application's loop; windows are gone once the loop has ended.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, palette, &QObject::deleteLater);
  }
  return palette;
}

void PopupToolPalette(const QPoint& point, std::span<QAction* const> actions, int rows) {
  GetToolPalette()->popup(point, actions, rows);
}

}  // namespace quorix
