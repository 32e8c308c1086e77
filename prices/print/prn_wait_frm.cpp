/*
 * Shows a wait window over the application while a long operation runs, and holds the progress
 * frames displayed in it. begin_wait and end_wait are counted and must be paired: the outermost
 * begin disables the other windows and shows this one, and the matching end undoes that. Progress
 * frames come from create_progress_frame and go back through dispose, which keeps the last one for
 * a while for reuse. GetWaitForm hands out one shared instance for as long as it lives.
 */
#include "prices/print/prn_wait_frm.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/forms/create_form.h"
#include "ui/forms/product_name.h"

namespace quorix {

// end_wait measures its tail with this clock, so a replacement controls how long the window
// lingers.
TWaitClock WaitClock = &std::chrono::steady_clock::now;

namespace {

constexpr int kClientWidth = 356;
constexpr int kBorderWidth = 8;
constexpr int kButtonPanelHeight = 49;
constexpr int kAnimationHeight = 12;
// The slice the tail sleeps between passes over the events.
constexpr int kTailSliceMs = 20;

CWaitForm* gWaitForm = nullptr;

}  // namespace

TPrnWaitForm::TPrnWaitForm()
    : TProgressForm(nullptr,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      _infoPanel(new QWidget(this)),
      _minimizeButton(new QPushButton(QString::fromUtf8(kMinimizeText), this)),
      _cancelButton(new QPushButton(QString::fromUtf8(kCancelText), this)),
      _animate(new QProgressBar(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
  layout->setSpacing(0);
  // Ties the window's size to the layout's size hint, so it grows and shrinks as frames come and
  // go.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* info = new QVBoxLayout(_infoPanel);
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(0);
  _infoPanel->setFixedWidth(kClientWidth);
  layout->addWidget(_infoPanel);
  auto* buttonPanel = new QWidget(this);
  buttonPanel->setFixedSize(kClientWidth, kButtonPanelHeight);
  auto* buttons = new QHBoxLayout(buttonPanel);
  buttons->addStretch();
  buttons->addWidget(_minimizeButton);
  buttons->addWidget(_cancelButton);
  layout->addWidget(buttonPanel);
  // A busy bar stands for the animation strip.
  _animate->setRange(0, 0);
  _animate->setTextVisible(false);
  _animate->setFixedSize(kClientWidth, kAnimationHeight);
  layout->addWidget(_animate);
  _cancelButton->setDefault(true);
  connect(_cancelButton, &QPushButton::clicked, this, [this] { cancelButtonClick(); });
  connect(_minimizeButton, &QPushButton::clicked, this, [this] { minimizeButtonClick(); });
  _timer.setSingleShot(true);
  _timer.setInterval(kFrameKeepMs);
  connect(&_timer, &QTimer::timeout, this, [this] { freeCachedFrame(); });
  setCursor(Qt::BusyCursor);
  // The application restored from its minimised state brings the wait window to the front.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive && _lock > 0) {
      raise();
      activateWindow();
    }
  });
}

TPrnWaitForm::~TPrnWaitForm() {
  // A wait still open gives the other windows back.
  for (const QPointer<QWidget>& window : _windowList)
    if (window) window->setEnabled(true);
  if (_lock > 0) QApplication::restoreOverrideCursor();
}

void TPrnWaitForm::begin_wait() {
  // Nested waits only raise the count: after two begins, the first end changes nothing and the
  // second closes the window.
  if (++_lock != 1) return;
  QWidget* mainForm = ApplicationMainForm();
  _canceled = false;
  setWindowTitle(QString::fromUtf8(ProductName.data(), qsizetype(ProductName.size())));
  // A running drag or a mouse or keyboard grab would keep input going to a window that is about to
  // be disabled, so these end first.
  QDrag::cancel();
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  if (QWidget* grabber = QWidget::keyboardGrabber()) grabber->releaseKeyboard();
  // Must be noted before the windows are disabled, because disabling a window takes the focus away
  // from the widgets in it.
  _activeWindow = QApplication::activeWindow();
  _focusWidget = QApplication::focusWidget();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  _windowList.clear();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Windows that were already disabled are not recorded, so end_wait does not enable something
    // that was off before the wait.
    if (window == this || !window->isEnabled() || window->isHidden()) continue;
    window->setEnabled(false);
    _windowList.emplace_back(window);
  }
  refitLabels();
  // The main form is the window the wait window stays over.
  winId();
  // The winId() call forces the native window into being; without it windowHandle() could still be
  // null here and the window would get no transient parent.
  if (mainForm && mainForm->windowHandle() && windowHandle())
    windowHandle()->setTransientParent(mainForm->windowHandle());
  show();
  refitLabels();
  raise();
  activateWindow();
  _cancelButton->setFocus();
  // Gives the window a chance to paint before the caller starts work that may block the event
  // loop.
  QApplication::processEvents();
}

void TPrnWaitForm::end_wait() {
  if (--_lock != 0) return;
  if (_canceled) {
    QApplication::processEvents();
  } else {
    // An uncancelled wait stays on screen for kTail more, so that its final state can be seen; a
    // cancelled one closes after a single pass over the events.
    const auto start = WaitClock();
    while (WaitClock() - start < kTail) {
      // Sleeps a slice in the event loop rather than spinning over an empty queue.
      QTimer::singleShot(kTailSliceMs, this, [] {});
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
  }
  hide();
  QApplication::restoreOverrideCursor();
  // The windows are enabled before activation and focus are given back, since a disabled widget
  // cannot take the focus.
  for (const QPointer<QWidget>& window : _windowList)
    if (window) window->setEnabled(true);
  _windowList.clear();
  if (_activeWindow) _activeWindow->activateWindow();
  if (_focusWidget) _focusWidget->setFocus();
  _activeWindow = nullptr;
  _focusWidget = nullptr;
}

TProgressFrame* TPrnWaitForm::create_progress_frame() {
  TProgressFrame* frame = _cached_frame;
  if (frame) {
    // Without stopping the timer, its timeout could delete the frame now in use; clearing the
    // cache pointer protects it from freeCachedFrame as well.
    _timer.stop();
    _cached_frame = nullptr;
  } else {
    frame = new TProgressFrame(_infoPanel);
    _infoPanel->layout()->addWidget(frame);
  }
  frame->show();
  refitLabels();
  return frame;
}

// Holds at most one frame, so the previous one is freed before the new one is stored; the other
// order would delete the frame just handed in. Null simply empties the cache. The frame stays
// visible until it is reused or the timer runs out.
void TPrnWaitForm::dispose(TProgressFrame* frame) {
  _timer.stop();
  freeCachedFrame();
  _cached_frame = frame;
  if (frame) _timer.start();
}

void TPrnWaitForm::freeCachedFrame() {
  _timer.stop();
  // The pointer is cleared before the delete, and deleting null does nothing, so calling this with
  // an empty cache is fine.
  delete std::exchange(_cached_frame, nullptr);
  refitLabels();
}

void TPrnWaitForm::minimizeButtonClick() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->showMinimized();
}

// Works from the inside out: labels first, then the layouts of the children, then the window's
// own, and last the window size, which depends on all of them.
void TPrnWaitForm::refitLabels() {
  // Word-wrapped labels measure their height anew when their text or width changes; the layouts
  // then follow.
  for (QLabel* label : findChildren<QLabel*>()) label->updateGeometry();
  for (QWidget* w : findChildren<QWidget*>())
    if (w->layout()) w->layout()->activate();
  if (layout()) layout()->activate();
  adjustSize();
}

CWaitForm::CWaitForm() : _form(std::make_unique<TPrnWaitForm>()) {
  // A plain pointer that does not keep the form alive; the destructor resets it, and the next
  // GetWaitForm then makes a new one.
  gWaitForm = this;
}

CWaitForm::~CWaitForm() {
  gWaitForm = nullptr;
}

IPtr<IWaitForm> GetWaitForm() {
  if (gWaitForm) return IPtr<IWaitForm>(gWaitForm);
  return IPtr<IWaitForm>(make<CWaitForm>());
}

}  // namespace quorix
