// Borderless splash and about windows: a one-pixel black frame, an optional drop shadow and two
// timers. Any click, wheel turn or release of a key pressed while it shows closes the window at once; during
// the forced time key presses, activations and shortcuts are swallowed and remembered, so that the window
// closes when that time ends; the auto-hide time closes it whatever happens.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace quorix {

class TSplashForm : public QWidget {
 public:
  explicit TSplashForm(QWidget* owner = nullptr);
  ~TSplashForm() override;

  bool shadow() const { return _shadow; }
  // Set before the window shows: the window system takes the hint when the window is mapped.
  void setShadow(bool value);
  // Milliseconds after showing; 0 is never. They take effect at the next showing.
  std::uint32_t autohide() const { return _autohide; }
  void setAutohide(std::uint32_t value) { _autohide = value; }
  std::uint32_t forced() const { return _forced; }
  void setForced(std::uint32_t value) { _forced = value; }
  bool frame() const { return _frame; }
  void setFrame(bool value);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _shadow = false;
  std::uint32_t _autohide = 0;
  std::uint32_t _forced = 0;
  QTimer _timer_autohide, _timer_forced;
  bool _closed = false;                               // a close asked for during the forced time
  bool _pressedSince = false;                         // a key pressed while showing
  std::vector<QPointer<QWidget>> _activationHolders;  // shown when it showed, none of them active
  bool _frame = true;
};

}  // namespace quorix
