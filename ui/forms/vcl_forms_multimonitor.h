// Dialogs that open on the monitor of the active window: the first showing moves a dialog that
// would open on another screen onto that window's screen; later showings keep where the user left
// it.
#pragma once

#include <QDialog>
#include <QRect>

namespace quorix {

// form (on the screen area from) moved to the same place on the screen area to, kept inside it.
QRect PlaceOnScreen(const QRect& form, const QRect& from, const QRect& to);

class TMultiMonitorForm : public QDialog {
 public:
  explicit TMultiMonitorForm(QWidget* parent = nullptr);

  void setVisible(bool visible) override;

 private:
  bool _placed = false;
};

}  // namespace quorix
