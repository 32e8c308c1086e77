/*
 * Moves a dialog to the active window's screen just before it is first shown, keeping its offset
 * within the available area.
 */
#include "ui/forms/vcl_forms_multimonitor.h"

#include <QApplication>
#include <QScreen>
#include <algorithm>

namespace quorix {

QRect PlaceOnScreen(const QRect& form, const QRect& from, const QRect& to) {
  // From a screen at (0,0) to one at (1920,0), a form at x 1500 lands at 3420; if both are 1920
  // and 800 wide, the clamp pulls it to 3040.
  QRect placed(to.topLeft() + (form.topLeft() - from.topLeft()), form.size());
  // Kept inside the new screen; a form larger than it keeps its top left corner on it.
  placed.moveLeft(std::max(to.left(), std::min(placed.left(), to.left() + to.width() - placed.width())));
  placed.moveTop(std::max(to.top(), std::min(placed.top(), to.top() + to.height() - placed.height())));
  return placed;
}

TMultiMonitorForm::TMultiMonitorForm(QWidget* parent) : QDialog(parent) {}

void TMultiMonitorForm::setVisible(bool visible) {
  if (visible && !_placed) {
    // Set before the screens are compared, so the first showing counts even when nothing moves.
    _placed = true;
    const QWidget* active = QApplication::activeWindow();
    QScreen* own = screen();
    if (active && active != this && own && active->screen() && active->screen() != own) {
      const QRect placed =
          PlaceOnScreen(frameGeometry(), own->availableGeometry(), active->screen()->availableGeometry());
      move(placed.topLeft());
    }
  }
  QDialog::setVisible(visible);
}

}  // namespace quorix
