// The one wait window of long work on the main thread. It acts as a modal window without a modal
// loop of its own: while it shows, the program's other windows are disabled, and events are
// processed only when the work asks whether it may go on, when the wait begins and during the
// second the window stays up after the wait.
#pragma once

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "prices/print/frames_progress.h"

class QProgressBar;
class QPushButton;

namespace quorix {

// The clock of the wait's tail; tests replace it.
using TWaitClock = std::chrono::steady_clock::time_point (*)();
extern TWaitClock WaitClock;

class TPrnWaitForm final : public TProgressForm {
 public:
  static constexpr const char* kMinimizeText = "Свернуть";
  static constexpr const char* kCancelText = "Отмена";
  // How long the window stays after the outermost wait ends, and how long a given-back block is
  // kept for the next job.
  static constexpr std::chrono::milliseconds kTail{1000};
  static constexpr int kFrameKeepMs = 500;

  TPrnWaitForm();
  ~TPrnWaitForm() override;

  void begin_wait() override;
  void end_wait() override;
  void dispose(TProgressFrame* frame) override;
  bool canceled() const override { return _canceled; }

  // The kept block when there is one, else a new one below the others.
  TProgressFrame* create_progress_frame();

  QWidget* InfoPanel() const { return _infoPanel; }
  QPushButton* MinimizeButton() const { return _minimizeButton; }
  QPushButton* CancelButton() const { return _cancelButton; }
  QProgressBar* animate() const { return _animate; }
  bool waiting() const { return _lock > 0; }

 private:
  void cancelButtonClick() { _canceled = true; }
  void minimizeButtonClick();
  void refitLabels();
  void freeCachedFrame();

  QWidget* _infoPanel;
  QPushButton* _minimizeButton;
  QPushButton* _cancelButton;
  QProgressBar* _animate;
  QTimer _timer;
  std::vector<QPointer<QWidget>> _windowList;
  QPointer<QWidget> _activeWindow;
  QPointer<QWidget> _focusWidget;
  bool _canceled = false;
  std::int32_t _lock = 0;
  TProgressFrame* _cached_frame = nullptr;
};

struct IWaitForm : virtual IInterface {
  static constexpr TGUID iid = "{ECF4A8FA-9426-4A4E-94C8-6C69A22185D5}"_guid;
  virtual TPrnWaitForm* getForm() = 0;
};

// Holds the wait window; the window goes with the last reference.
class CWaitForm final : public Implements<TSafeInterfacedObject, IWaitForm> {
 public:
  CWaitForm();
  ~CWaitForm() override;
  TPrnWaitForm* getForm() override { return _form.get(); }

 private:
  std::unique_ptr<TPrnWaitForm> _form;
};

// The one wait window, made when none exists.
IPtr<IWaitForm> GetWaitForm();

}  // namespace quorix
