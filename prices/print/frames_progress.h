// A progress block of the wait window (a message over a bar) and the window's base. The block is
// the wait service of one job: it answers the job's questions and passes the nesting of the wait
// to the window that holds it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/runtime/wait_ui_intf.h"

class QLabel;
class QProgressBar;

namespace quorix {

class TProgressFrame;

// A window that holds progress blocks and owns the wait.
class TProgressForm : public QWidget {
 public:
  using QWidget::QWidget;

  // Nested: the outermost begin shows the wait, its matching end ends it.
  virtual void begin_wait() = 0;
  virtual void end_wait() = 0;
  // Takes a block back from a finished job (nullptr: none).
  virtual void dispose(TProgressFrame* frame) = 0;
  virtual bool canceled() const = 0;
};

class TProgressFrame : public QWidget, public Implements<TSafeUncountedObject, IWaitUI, IProgressInfo> {
 public:
  explicit TProgressFrame(QWidget* parent = nullptr);

  // IWaitUI
  // Processes the pending events once; false when the user cancelled the wait.
  bool canContinue() override;
  void setInfo(const std::string& text) override;
  void showProgress(std::int32_t range, std::int32_t progress) override;
  void reset() override;
  void beginWait() override;
  void endWait() override;

  // IProgressInfo
  std::int32_t getRange() override;
  std::int32_t getProgress() override;
  std::string getInfo() override;
  // range - 1 steps; with none left the bar runs without a known end.
  void setRange(std::int32_t range) override;
  void setProgress(std::int32_t progress) override;
  bool continue_() override;
  bool continue_(std::int32_t progress) override;
  bool continue_(const std::string& info, std::int32_t range, std::int32_t progress) override;

  // Advances the bar by one step.
  void tick();

  QLabel* label_message() const { return _label_message; }
  QProgressBar* progressbar() const { return _progressbar; }

 private:
  // The window that holds the frame, nullptr when it lies in none (the frame then hides).
  TProgressForm* progressForm();

  QLabel* _label_message;
  QProgressBar* _progressbar;
};

}  // namespace quorix
