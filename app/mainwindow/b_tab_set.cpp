/*
 * Runs the renaming of a tab as a small cycle. A press inside the selected tab's edit rectangle
 * arms it, the release starts the timer, and the timeout calls edit(), which asks canEdit() and
 * lays the one reusable TInplaceEdit over the tab. Keys, lost focus and changes to the bar all
 * come back to endEdit(), which hides the editor and reports to the callbacks.
 */
#include "app/mainwindow/b_tab_set.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolButton>

namespace quorix {

TInplaceEdit::TInplaceEdit(TBetterTabSet* tabSet) : QLineEdit(tabSet), _tabSet(tabSet) {
  setFrame(false);
  setFocusPolicy(Qt::ClickFocus);
  setTextMargins(2, 2, 2, 2);
  hide();
}

void TInplaceEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return _tabSet->endEdit(false);
  if (event->key() == Qt::Key_Escape) return _tabSet->endEdit(true);
  QLineEdit::keyPressEvent(event);
}

void TInplaceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Focus going to the tab set itself keeps the editor; anywhere else takes the text.
  const QWidget* now = QApplication::focusWidget();
  if (now != this && now != _tabSet) _tabSet->endEdit(false);
}

TBetterTabSet::TBetterTabSet(QWidget* parent) : QTabBar(parent) {
  _timer.setSingleShot(true);
  _timer.setInterval(RenameDelayMs);
  connect(&_timer, &QTimer::timeout, this, [this] { edit(currentIndex()); });
}

// The callbacks can still run from here, so whatever they capture must outlive the bar.
TBetterTabSet::~TBetterTabSet() {
  endEdit(false);
}

bool TBetterTabSet::isEditing() const {
  return _inplaceEdit && _inplaceEdit->isVisible();
}

// Asks the window for its focus widget rather than the application, so the test also holds in a
// window that is not active.
bool TBetterTabSet::canEdit(int tab) {
  if (!onEditing || !onEditing(tab)) return false;
  setFocus(Qt::OtherFocusReason);
  return window()->focusWidget() == this;
}

bool TBetterTabSet::edit(int tab) {
  _timer.stop();
  // canEdit comes last because it calls the handler and moves the focus. The range test also
  // refuses the -1 that currentIndex gives for an empty bar.
  if (tab < 0 || tab >= count() || isEditing() || !canEdit(tab)) return false;
  if (!_inplaceEdit) _inplaceEdit = new TInplaceEdit(this);
  _inplaceEdit->setTabIndex(tab);
  _inplaceEdit->setGeometry(editRect(tab));
  QPalette colours = _inplaceEdit->palette();
  colours.setColor(QPalette::Base, palette().color(QPalette::Button));
  _inplaceEdit->setPalette(colours);
  _inplaceEdit->setText(tabText(tab));
  _inplaceEdit->selectAll();
  _inplaceEdit->show();
  _inplaceEdit->setFocus(Qt::OtherFocusReason);
  return true;
}

void TBetterTabSet::endEdit(bool cancel) {
  _timer.stop();
  if (!isEditing()) return;
  // The tab and text are read before hiding, because hiding moves the focus and can lead back here
  // through focusOutEvent.
  const int tab = _inplaceEdit->tabIndex();
  QString text = _inplaceEdit->text();
  _inplaceEdit->hide();
  // Tabs may have gone meanwhile: with tab 3 in the editor and 3 tabs left, the text is dropped
  // and neither callback runs.
  if (tab < 0 || tab >= count()) return;
  if (cancel) {
    if (onCancelEdit) onCancelEdit(tab);
    return;
  }
  if (onEdited) onEdited(tab, text);
  setTabText(tab, text);
}

int TBetterTabSet::fullwidth(int count, bool includeScroller) const {
  int width = 0;
  for (int i = 0; i < std::min(count, this->count()); ++i) width += tabSizeHint(i).width();
  if (includeScroller) {
    for (const QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
      width += button->sizeHint().width();
    width += 4;
  }
  return width;
}

// Also the area that mouse presses are tested against. A tab at left 100, 80 wide and 24 high,
// with a 16 pixel font, gives left 102, top 2, width 76, height 20; a 16 pixel icon moves the left
// edge to 120 and leaves the right one. The handler has the last word.
QRect TBetterTabSet::editRect(int tab) const {
  QRect rect = tabRect(tab);
  // As high as a line of the bar's text with the editor's margins, in the middle of the tab.
  const int height = std::min(rect.height(), fontMetrics().height() + 4);
  rect = QRect(rect.left() + 2, rect.top() + (rect.height() - height) / 2, rect.width() - 4, height);
  if (!tabIcon(tab).isNull()) rect.setLeft(rect.left() + iconSize().width() + 2);
  if (onGetEditRect) onGetEditRect(tab, rect);
  return rect;
}

void TBetterTabSet::mousePressEvent(QMouseEvent* event) {
  endEdit(false);
  _timer.stop();
  if (event->button() == Qt::LeftButton) {
    const int tab = tabAt(event->position().toPoint());
    // Only a press on the tab already selected arms; one that changes the selection does not.
    _pendingEdit = tab >= 0 && tab == currentIndex() && editRect(tab).contains(event->position().toPoint());
  }
  // Called after the test above, since this is what selects the pressed tab.
  QTabBar::mousePressEvent(event);
}

void TBetterTabSet::mouseReleaseEvent(QMouseEvent* event) {
  QTabBar::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const int tab = tabAt(event->position().toPoint());
  if (_pendingEdit && tab >= 0 && tab == currentIndex() &&
      editRect(tab).contains(event->position().toPoint()))
    _timer.start();
  _pendingEdit = false;
}

// The first click's release may have started the timer, and a second release follows this event;
// stopping the one and clearing the flag covers both.
void TBetterTabSet::mouseDoubleClickEvent(QMouseEvent* event) {
  _timer.stop();
  _pendingEdit = false;
  QTabBar::mouseDoubleClickEvent(event);
}

void TBetterTabSet::resizeEvent(QResizeEvent* event) {
  endEdit(false);
  QTabBar::resizeEvent(event);
}

void TBetterTabSet::wheelEvent(QWheelEvent* event) {
  endEdit(false);
  QTabBar::wheelEvent(event);
}

void TBetterTabSet::tabLayoutChange() {
  QTabBar::tabLayoutChange();
  hookScrollButtons();
}

void TBetterTabSet::hookScrollButtons() {
  // A click on the scroller ends editing before the tabs move.
  for (QToolButton* button : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    // Layout changes come again and again; the mark keeps a button from being connected twice.
    if (button->property("endsEdit").toBool()) continue;
    button->setProperty("endsEdit", true);
    connect(button, &QToolButton::pressed, this, [this] { endEdit(false); });
  }
}

}  // namespace quorix
