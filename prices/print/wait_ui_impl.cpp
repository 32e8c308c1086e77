/*
 * Forwards a job's wait calls to its own block in the shared wait window. The first call takes the
 * window and the block, and the destructor gives the block back.
 */
#include "prices/print/wait_ui_impl.h"

namespace quorix {

CWaitUI::~CWaitUI() {
  // A job destroyed between beginWait and endWait still ends its wait here, before its block goes
  // back and while _form holds the window.
  if (_lock > 0 && _frame) _frame->endWait();
  if (_frame) _form->getForm()->dispose(_frame);
}

TProgressFrame& CWaitUI::getFrame() {
  if (!_frame) {
    _form = GetWaitForm();
    _frame = _form->getForm()->create_progress_frame();
    _frame->setInfo(_info);
  }
  return *_frame;
}

bool CWaitUI::canContinue() {
  return getFrame().canContinue();
}

void CWaitUI::setInfo(const std::string& text) {
  getFrame().setInfo(text);
}

void CWaitUI::showProgress(std::int32_t range, std::int32_t progress) {
  getFrame().showProgress(range, progress);
}

void CWaitUI::reset() {
  getFrame().reset();
}

void CWaitUI::beginWait() {
  // Only the step from 0 to 1 reaches the block, and in endWait only the step back to 0.
  if (++_lock == 1) getFrame().beginWait();
}

void CWaitUI::endWait() {
  if (--_lock == 0) getFrame().endWait();
}

void CWaitUI::setTotal(IInterface*, std::int32_t total) {
  getFrame().setRange(total);
}

void CWaitUI::step(IInterface*) {
  getFrame().tick();
}

IPtr<IWaitUI> wait_ui::CWaitUIFactory::createWaitUI(const std::string& info) const {
  return IPtr<IWaitUI>(make<CWaitUI>(info));
}

void RegisterWaitUI() {
  static const wait_ui::CWaitUIFactory factory;
  SetWaitUIFactory(&factory);
}

}  // namespace quorix
