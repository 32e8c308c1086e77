// The wait service: one object per job, each with its own progress block in the shared wait
// window. It also hears a renderer's progress events, so a picture rendered for printing moves
// the job's bar.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/runtime/wait_ui_intf.h"
#include "prices/print/prn_wait_frm.h"
#include "render/data/renderer_intf.h"

namespace quorix {

class CWaitUI final : public Implements<TSafeInterfacedObject, IWaitUI, IProgressEvents> {
 public:
  // Nothing shows until the first call.
  explicit CWaitUI(std::string info) : _info(std::move(info)) {}
  ~CWaitUI() override;

  bool canContinue() override;
  void setInfo(const std::string& text) override;
  void showProgress(std::int32_t range, std::int32_t progress) override;
  void reset() override;
  // Nested per job; the job's first begin and its last end reach the window.
  void beginWait() override;
  void endWait() override;

  // The renderer's number of steps is the range; each step ticks.
  void setTotal(IInterface* sender, std::int32_t total) override;
  void step(IInterface* sender) override;

  // The job's block, nullptr before the first call.
  TProgressFrame* frame() const { return _frame; }

 private:
  TProgressFrame& getFrame();

  IPtr<IWaitForm> _form;
  TProgressFrame* _frame = nullptr;
  std::int32_t _lock = 0;
  std::string _info;
};

namespace wait_ui {
// The factory start-up registers; it answers a new CWaitUI for the message.
class CWaitUIFactory final : public quorix::CWaitUIFactory {
 public:
  IPtr<IWaitUI> createWaitUI(const std::string& info) const override;
};
}  // namespace wait_ui

// Makes the wait window the one CreateWaitUI answers.
void RegisterWaitUI();

}  // namespace quorix
