/*
 * Runs forms modally and keeps overlay forms in a stack where a newly shown form takes over the
 * placement of the one it covers. gHead is the top and each form's _chain leads to the one
 * beneath. Showing or hiding passes through setVisible, which calls doShow or doHide to relink the
 * stack and hand the placement on. Those moves show and hide windows themselves, so _placing marks
 * them and keeps setVisible from relinking again. ShowModal runs a local event loop that
 * setModalResult ends.
 */
#include "ui/forms/vcl_forms_overlay.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "ui/forms/invalid_operation.h"
#include "ui/forms/modal_level.h"

namespace quorix {

namespace {

// Both stay 0 until RegisterOverlayFormMessages runs.
platform::TWindowMessage gPlacementGetMessage = 0;
platform::TWindowMessage gPlacementSetMessage = 0;

TOverlayForm* gHead = nullptr;
// Every overlay form alive, so that one destroyed leaves no form chained to it.
std::vector<TOverlayForm*>& OverlayForms() {
  static std::vector<TOverlayForm*> forms;
  return forms;
}

// The window to activate when the one remembered is gone: the first shown, enabled window that is
// not kept on top, else the first that is.
QWidget* PickActiveWindow(const QWidget* except) {
  QWidget* onTop = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == except || !window->isVisible() || !window->isEnabled()) continue;
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint)) return window;
    if (!onTop) onTop = window;
  }
  return onTop;
}

// Minimising one window minimises the application: every other shown window goes with it.
void MinimizeApplication(const QWidget* from) {
  // Minimising a window can bring its own changeEvent back here; the flag stops that recursion.
  static bool minimizing = false;
  if (minimizing) return;
  minimizing = true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != from && window->isVisible() && !window->isMinimized()) window->showMinimized();
  }
  minimizing = false;
}

}  // namespace

void RegisterOverlayFormMessages() {
  gPlacementGetMessage = platform::RegisterWindowMessage("4FC3BFBD-649F-4296-B1B0-DE01C6DEA6F6");
  gPlacementSetMessage = platform::RegisterWindowMessage("88F960C9-AE8E-4FC7-BDD0-BEE6C217D955");
}

platform::TWindowMessage PlacementGetMessage() {
  return gPlacementGetMessage;
}
platform::TWindowMessage PlacementSetMessage() {
  return gPlacementSetMessage;
}

TOverlayBaseForm::TOverlayBaseForm(QWidget* parent) : QMainWindow(parent) {}

// The value is stored before the loop is told to exit, because ShowModal reads it once exec
// returns. mrNone leaves the loop running.
void TOverlayBaseForm::setModalResult(int value) {
  _modalResult = value;
  if (value != mrNone && _loop) _loop->exit(1);
}

int TOverlayBaseForm::ShowModal() {
  if (isVisible() || !isEnabled() || _modal) throw EInvalidOperation("Cannot make a visible window modal");
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // Taken after the check above, so a refused call does not touch the modal count.
  const TModalScope modalScope;
  QPointer<QWidget> active = QApplication::activeWindow();
  _modal = true;
  const QPointer<QWidget> focus = QApplication::focusWidget();
  // The cursors set for the application give way to the default one while the form runs.
  std::vector<QCursor> cursors;
  // Popped from the top down, so the destructor below pushes them in reverse to rebuild the same
  // stack.
  while (const QCursor* cursor = QApplication::overrideCursor()) {
    cursors.push_back(*cursor);
    QApplication::restoreOverrideCursor();
  }
  const Qt::WindowModality modality = windowModality();

  // Everything is put back however the loop ends.
  struct TRestore {
    TOverlayBaseForm& form;
    const std::vector<QCursor>& cursors;
    const QPointer<QWidget>& focus;
    QPointer<QWidget>& active;
    Qt::WindowModality modality;
    ~TRestore() {
      // Cleared before hiding, so a result set from here on finds no loop to exit.
      form._loop = nullptr;
      form.hide();
      for (auto cursor = cursors.rbegin(); cursor != cursors.rend(); ++cursor)
        QApplication::setOverrideCursor(*cursor);
      // Done after hide, since Qt applies a change of modality to a visible window only once it is
      // hidden and shown again.
      form.setWindowModality(modality);
      if (focus) focus->setFocus();
      if (!active || !active->isVisible()) active = PickActiveWindow(&form);
      if (active) active->activateWindow();
      // Last, so that ShowModal is refused until everything is back in place.
      form._modal = false;
    }
  } const restore{*this, cursors, focus, active, modality};

  setWindowModality(Qt::ApplicationModal);
  // A result left by an earlier run must not be reported for this one.
  _modalResult = mrNone;
  show();
  raise();
  activateWindow();
  QEventLoop loop;
  _loop = &loop;
  // The loop ends without a result only when the application quits.
  loop.exec();
  if (_modalResult == mrNone) _modalResult = mrCancel;
  // The restorer holds active by reference: clearing it here makes it choose through
  // PickActiveWindow instead of returning to the remembered window.
  if (QApplication::activeWindow() != this) active = nullptr;
  return _modalResult;
}

void TOverlayBaseForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // Reacts to the step into the minimised state, not to other state changes while the window is
  // already minimised.
  if (isMinimized() && !(change->oldState() & Qt::WindowMinimized)) MinimizeApplication(this);
}

void TOverlayBaseForm::closeEvent(QCloseEvent* event) {
  if (_modal) {
    // A modal form closes by ending its loop, which hides it.
    event->ignore();
    // Closing counts as Cancel; ShowModal then returns and its restorer hides the form.
    setModalResult(mrCancel);
    return;
  }
  QMainWindow::closeEvent(event);
}

TOverlayForm* OverlayHead() {
  return gHead;
}

TOverlayForm::TOverlayForm(QWidget* parent) : TOverlayBaseForm(parent) {
  OverlayForms().push_back(this);
}

// With C above B above A, destroying B links C straight to A, so no _chain is left pointing at a
// dead form.
TOverlayForm::~TOverlayForm() {
  // A form destroyed while shown leaves the stack as a hidden one does.
  if (isVisible() && !_placing) doHide();
  if (gHead == this) gHead = _chain;
  for (TOverlayForm* form : OverlayForms()) {
    if (form->_chain == this) form->_chain = _chain;
  }
  auto& forms = OverlayForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

TPlacement TOverlayForm::currentPlacement() const {
  TPlacement current;
  current.showCmd = isMinimized() ? SW_SHOWMINIMIZED : isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  const QRect normal = normalGeometry();
  // A minimised or maximised window has a geometry of its own, so the rectangle it would return to
  // is recorded when Qt knows it.
  current.normalPosition = (isMinimized() || isMaximized()) && normal.isValid() ? normal : geometry();
  return current;
}

TPlacement TOverlayForm::placement() const {
  return _pass ? _placement : currentPlacement();
}

// With _pass set, the value is only remembered for placement() and the window reapplies its own
// live placement. A hide request is still carried out.
void TOverlayForm::setPlacement(const TPlacement& value) {
  if (!_pass) {
    applyPlacement(value);
    return;
  }
  _placement = value;
  TPlacement current = currentPlacement();
  if (value.showCmd == SW_HIDE) current.showCmd = SW_HIDE;
  applyPlacement(current);
}

void TOverlayForm::applyPlacement(const TPlacement& value) {
  // The former value is kept and put back, so a nested call does not end the outer one's guard.
  const bool placing = _placing;
  _placing = true;
  switch (value.showCmd) {
    case SW_HIDE:
      hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
      // Back to the normal state first, so that the geometry set next becomes the one the window
      // later restores to.
      if (isMaximized() || isMinimized()) setWindowState(Qt::WindowNoState);
      if (value.normalPosition.isValid()) setGeometry(value.normalPosition);
      if (value.showCmd == SW_SHOWMAXIMIZED) {
        showMaximized();
      } else {
        showMinimized();
      }
      break;
    default:
      if (isMaximized() || isMinimized()) setWindowState(Qt::WindowNoState);
      if (value.normalPosition.isValid()) setGeometry(value.normalPosition);
      showNormal();
      break;
  }
  _placing = placing;
}

void TOverlayForm::setVisible(bool visible) {
  // A call that changes nothing skips the stack too, so a form shown twice is not chained twice.
  if (_placing || visible == isVisible()) {
    TOverlayBaseForm::setVisible(visible);
    return;
  }
  if (visible) {
    doShow();
  } else {
    doHide();
  }
  TOverlayBaseForm::setVisible(visible);
}

// The new form takes the head's placement and appears before the head is hidden. If the head is
// maximised, the request carries SW_SHOWMAXIMIZED to this form, then goes back to the head with
// SW_HIDE. On an empty stack nothing is placed here and setVisible does the showing.
void TOverlayForm::doShow() {
  TOverlayForm* head = gHead == this ? nullptr : gHead;
  if (head) {
    TPlacement request = head->placement();
    setPlacement(request);
    request.showCmd = SW_HIDE;
    head->setPlacement(request);  // hidden in place
  }
  _chain = head;
  gHead = this;
}

void TOverlayForm::doHide() {
  TOverlayForm* predecessor = _chain;
  gHead = predecessor;
  _chain = nullptr;
  if (!predecessor) return;
  // Read while this form is still shown, so the predecessor comes up with the position and state
  // the user last gave it.
  TPlacement own = placement();
  predecessor->setPlacement(own);
  own.showCmd = SW_HIDE;
  setPlacement(own);
  // Queued, so activation waits until the current hide has returned to the event loop; the
  // QPointer covers a predecessor destroyed before then.
  QMetaObject::invokeMethod(
      predecessor,
      [form = QPointer<TOverlayForm>(predecessor)] {
        if (form) form->activateWindow();
      },
      Qt::QueuedConnection);
}

bool TOverlayForm::event(QEvent* event) {
  // Placement messages from outside carry nothing a form may read.
  const auto type = static_cast<platform::TWindowMessage>(event->type());
  // Unregistered messages are 0, as is QEvent::None, so type 0 is excluded and takes the normal
  // path.
  if (type != 0 && (type == gPlacementGetMessage || type == gPlacementSetMessage)) return true;
  return TOverlayBaseForm::event(event);
}

}  // namespace quorix
