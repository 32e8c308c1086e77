/*
 * Counts nested modal runs and closes modal windows from the innermost outward.
 */
#include "ui/forms/modal_level.h"

#include <QApplication>
#include <QDialog>

namespace quorix {

namespace {
// The user-interface thread alone changes it.
int level = 0;
}  // namespace

void ModalStarted() noexcept {
  ++level;
}

void ModalFinished() noexcept {
  // An unmatched finish leaves the count at 0 instead of negative.
  if (level > 0) --level;
}

int ModalLevel() noexcept {
  return level;
}

void CancelModalWindows() {
  for (QWidget* shown = QApplication::activeModalWidget(); shown;) {
    if (auto* dialog = qobject_cast<QDialog*>(shown))
      dialog->reject();
    else
      shown->close();
    QWidget* next = QApplication::activeModalWidget();
    // The same window still active has refused to close; going on would loop forever.
    if (next == shown) return;
    shown = next;
  }
}

}  // namespace quorix
