// The application's count of modal states. Message boxes and modal windows bracket their run with
// ModalStarted and ModalFinished (TModalScope does it also when the run raises), so that code which
// must not act under a modal window can tell whether one is up.
#pragma once

namespace quorix {

void ModalStarted() noexcept;
void ModalFinished() noexcept;
// How many modal states are running now; 0 when none.
int ModalLevel() noexcept;

// Ends every modal window that is up, innermost first, as its Cancel would, so that a request to end
// the program does not wait behind a window's own loop. A window that refuses to close stops it.
void CancelModalWindows();

class TModalScope {
 public:
  TModalScope() noexcept { ModalStarted(); }
  ~TModalScope() { ModalFinished(); }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;
};

}  // namespace quorix
