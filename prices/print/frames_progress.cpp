/*
 * Shows one job's message and progress bar and answers its question whether to go on. The job sets
 * text, range and position here; the nesting of the wait and the cancel state belong to the
 * enclosing TProgressForm, which is looked up through the parents on each use. The continue_ calls
 * update the display first and then process events through canContinue.
 */
#include "prices/print/frames_progress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quorix {

namespace {
constexpr int kBarHeight = 12;
}

TProgressFrame::TProgressFrame(QWidget* parent)
    : QWidget(parent), _label_message(new QLabel(this)), _progressbar(new QProgressBar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _label_message->setWordWrap(true);
  _label_message->setContentsMargins(4, 16, 4, 0);
  _label_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _progressbar->setFixedHeight(kBarHeight);
  _progressbar->setTextVisible(false);
  layout->addWidget(_label_message);
  layout->addWidget(_progressbar);
  setRange(0);
}

// A frame outside any form hides itself; its waits then do nothing and canContinue returns true.
TProgressForm* TProgressFrame::progressForm() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* form = dynamic_cast<TProgressForm*>(w)) return form;
  hide();
  return nullptr;
}

bool TProgressFrame::canContinue() {
  // Events run first, so a click on cancel is already delivered when canceled() is read. Other
  // handlers may run inside this call too.
  QApplication::processEvents();
  TProgressForm* form = progressForm();
  return !(form && form->canceled());
}

void TProgressFrame::setInfo(const std::string& text) {
  _label_message->setText(QString::fromStdString(text));
}

std::string TProgressFrame::getInfo() {
  return _label_message->text().toStdString();
}

void TProgressFrame::showProgress(std::int32_t range, std::int32_t progress) {
  setRange(range);
  setProgress(progress);
}

void TProgressFrame::reset() {
  showProgress(0, 0);
}

void TProgressFrame::beginWait() {
  if (TProgressForm* form = progressForm()) form->begin_wait();
}

void TProgressFrame::endWait() {
  if (TProgressForm* form = progressForm()) form->end_wait();
}

std::int32_t TProgressFrame::getRange() {
  return _progressbar->maximum();
}

std::int32_t TProgressFrame::getProgress() {
  return _progressbar->value();
}

void TProgressFrame::setRange(std::int32_t range) {
  // A range of 5 gives positions 0 to 4, and getRange then returns 4, not 5.
  const std::int32_t n = std::max(range - 1, 0);
  // A maximum of 0 is the bar's busy style.
  _progressbar->setRange(0, n);
}

void TProgressFrame::setProgress(std::int32_t progress) {
  if (progress == _progressbar->value()) return;
  // Stepping past the value and back makes the bar show it at once instead of animating to it.
  _progressbar->setMaximum(_progressbar->maximum() + 1);
  // The maximum was raised by one because QProgressBar ignores values outside its range: at
  // position 4 of 4 the step to 5 would otherwise be lost.
  _progressbar->setValue(progress + 1);
  _progressbar->setValue(progress);
  _progressbar->setMaximum(_progressbar->maximum() - 1);
}

bool TProgressFrame::continue_() {
  return canContinue();
}

bool TProgressFrame::continue_(std::int32_t progress) {
  setProgress(progress);
  return canContinue();
}

bool TProgressFrame::continue_(const std::string& info, std::int32_t range, std::int32_t progress) {
  setInfo(info);
  setRange(range);
  setProgress(progress);
  return canContinue();
}

void TProgressFrame::tick() {
  _progressbar->setValue(_progressbar->value() + 1);
}

}  // namespace quorix
