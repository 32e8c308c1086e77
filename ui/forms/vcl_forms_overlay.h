// Full-size windows that stack: the main window, the shape editor and the print preview. A form
// shown over another takes its position, size and show state and hides it; hidden again, it gives
// the one below its own last position and state and that one comes back. The shape editor and the
// print preview run their own modal loop, which puts everything back however it ends.
#pragma once

#include <QEventLoop>
#include <QMainWindow>
#include <QRect>
#include <cstdint>

#include "platform/qt/window_messages.h"

namespace quorix {

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// Show states of a placement, as the window system numbers them.
inline constexpr std::int32_t SW_HIDE = 0;
inline constexpr std::int32_t SW_SHOWNORMAL = 1;
inline constexpr std::int32_t SW_SHOWMINIMIZED = 2;
inline constexpr std::int32_t SW_SHOWMAXIMIZED = 3;

// Where a window is: its show state and its restored (normal) geometry.
struct TPlacement {
  std::int32_t showCmd = SW_HIDE;
  QRect normalPosition;

  friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

// The two placement messages keep their registered names, so that the numbers are taken; a form
// never reads anything from them (a placement passes by a direct call).
void RegisterOverlayFormMessages();
platform::TWindowMessage PlacementGetMessage();
platform::TWindowMessage PlacementSetMessage();

class TOverlayBaseForm : public QMainWindow {
 public:
  explicit TOverlayBaseForm(QWidget* parent = nullptr);

  // Shows the form application-modal and runs until a modal result is set (the form closed gives
  // mrCancel, and so does the application quitting). Raises EInvalidOperation for a form that is
  // shown, disabled or already modal.
  virtual int ShowModal();
  int modalResult() const { return _modalResult; }
  void setModalResult(int value);
  bool modal() const { return _modal; }

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  int _modalResult = mrNone;
  bool _modal = false;
  QEventLoop* _loop = nullptr;  // the modal loop while it runs
};

class TOverlayForm : public TOverlayBaseForm {
 public:
  explicit TOverlayForm(QWidget* parent = nullptr);
  ~TOverlayForm() override;

  // In pass mode the form records the placements it is given and keeps its own position and size,
  // but still hides when told to.
  bool pass() const { return _pass; }
  void setPass(bool value) { _pass = value; }
  TPlacement placement() const;
  void setPlacement(const TPlacement& value);

  // The form that was on top when this one showed; none for the first, and while hidden.
  TOverlayForm* chain() const { return _chain; }

  void setVisible(bool visible) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void doShow();
  void doHide();
  TPlacement currentPlacement() const;
  void applyPlacement(const TPlacement& value);

  TOverlayForm* _chain = nullptr;
  bool _pass = false;
  TPlacement _placement;
  bool _placing = false;  // the window shows or hides by a placement, not by its owner
};

// The overlay form shown last and not yet hidden.
TOverlayForm* OverlayHead();

}  // namespace quorix
