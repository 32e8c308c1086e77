/*
 * Shows the chosen folder as the single entry of a combo box and lets the user pick another in a
 * popup tree. The tree holds the real selection; its changes reach the entry through
 * treeSelectionChanged and setText. When the popup hides, hideEvent reads the entry back and
 * passes it to setDirectory, which moves the tree there, records the folder for the current root
 * and calls onChange. Hovering selects nodes without touching the entry, so closing without taking
 * puts the tree back on the entry's folder.
 */
#include "library/window/dir_combo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>
#include <algorithm>

#include "library/model/shell_notify.h"

namespace quorix {

namespace {

constexpr int kRowHeight = 18;
constexpr int kSlideMilliseconds = 100;

}  // namespace

// --- TPopupForm ---

TPopupForm::TPopupForm(TDirectoryComboBox& comboBox)
    : QWidget(&comboBox, Qt::Popup | Qt::FramelessWindowHint), _comboBox(comboBox) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  _treeView = new TDirectoryTreeView(this);
  _treeView->setFrameShape(QFrame::NoFrame);
  _treeView->setRootIsDecorated(false);
  _treeView->setIndentation(8);
  _treeView->setMouseTracking(true);
  _treeView->setAllColumnsShowFocus(true);
  // Key presses arrive at the tree and mouse events at its viewport, so both need the filter.
  _treeView->installEventFilter(this);
  _treeView->viewport()->installEventFilter(this);
  layout->addWidget(_treeView);
  setFont(comboBox.font());
  // Keyboard moves thus write the entry at once, while the popup is still open.
  _treeView->onChange = [this] { treeSelectionChanged(); };
}

TPopupForm::~TPopupForm() = default;

int TPopupForm::PopupHeight(int maxVisibleItems, int visibleCount) {
  // With a maximum of 20 rows, 7 nodes give 7 * 18 + 2 = 128 pixels, 1 node gives four rows or 74,
  // and 50 nodes give 362. A maximum below 4 wins over the four-row minimum. The 2 is the layout's
  // margin above and below.
  return std::min(maxVisibleItems, std::max(4, visibleCount)) * kRowHeight + 2;
}

void TPopupForm::popup() {
  const QRect combo(_comboBox.mapToGlobal(QPoint(0, 0)), _comboBox.size());
  const int height = PopupHeight(_comboBox.maxVisibleItems(), _treeView->visibleCount());
  const QScreen* screen = _comboBox.screen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
  // QRect::bottom() is the last row inside, hence the + 1. A combo with top 1000 and bottom 1023
  // and a height of 128 would end at 1152; if the screen ends at 1080, the popup opens above, at
  // 1000 - 128 = 872.
  const bool above = combo.bottom() + 1 + height > available.bottom() + 1;
  const QRect target(combo.left(), above ? combo.top() - height : combo.bottom() + 1, combo.width(), height);
  // Read before show() and setFocus() move the focus to the popup.
  _oldFocus = QApplication::focusWidget();
  // No real position, so the first move over the tree counts as a new one.
  _mousePos = QPoint(-1, -1);
  if (QApplication::isEffectEnabled(Qt::UI_AnimateCombo)) {
    // Slides out of the combo's edge: downwards below it, upwards above it.
    const QRect start(target.left(), above ? target.bottom() : target.top(), target.width(), 1);
    setGeometry(start);
    show();
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(kSlideMilliseconds);
    animation->setStartValue(start);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    setGeometry(target);
    show();
  }
  _treeView->setFocus();
}

void TPopupForm::treeSelectionChanged() {
  _comboBox.setText(QString::fromStdString(_treeView->getDirectory()));
}

void TPopupForm::closeUp(bool take) {
  if (take) treeSelectionChanged();
  hide();
}

void TPopupForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A QPointer turns null if that widget has been destroyed meanwhile.
  if (_oldFocus) _oldFocus->setFocus();
  // The combo takes the folder the tree showed last.
  const QString text = _comboBox.getText();
  // The entry has no trailing slash and the tree's directories do: "Music/Jazz" becomes
  // "Music/Jazz/". An empty entry means the root and must stay empty.
  _comboBox.setDirectory(text.isEmpty() ? std::string() : text.toStdString() + "/");
}

bool TPopupForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const Qt::KeyboardModifiers mods = key->modifiers();
      // Closing first gives the focus back to its old holder; only then does it move on from the
      // combo.
      if (key->key() == Qt::Key_Tab) {
        // Tab goes on to the combo's neighbours.
        closeUp(false);
        _comboBox.focusNextChild();
        return true;
      }
      // Nothing needs taking here: keyboard moves have already written the entry, and a node that
      // was merely hovered is not chosen.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape) {
        closeUp(false);
        return true;
      }
      if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && (mods & Qt::AltModifier)) {
        closeUp(false);
        return true;
      }
      // Alt+F4 is swallowed without closing the popup, and Ctrl+F4 goes on to the tree.
      if (key->key() == Qt::Key_F4 && !(mods & Qt::ControlModifier)) {
        if (!(mods & Qt::AltModifier)) closeUp(false);
        return true;
      }
      if (key->key() == Qt::Key_Alt) return true;
      break;
    }
    case QEvent::MouseMove:
      if (watched == _treeView->viewport()) {
        // Hot tracking: the node under the pointer is selected, the combo keeps its text.
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A repeated event at the same spot is ignored, so a resting pointer does not win the
        // selection back from the keyboard.
        if (pos != _mousePos) {
          _mousePos = pos;
          if (QTreeWidgetItem* node = _treeView->itemAt(pos)) {
            // The callback is taken out while the node is selected and put back after. The tree's
            // own directory still changes; hideEvent sets it right when the popup closes.
            const std::function<void()> change = std::move(_treeView->onChange);
            _treeView->onChange = nullptr;
            _treeView->setCurrentItem(node);
            _treeView->onChange = change;
          }
        }
      }
      break;
    case QEvent::MouseButtonRelease:
      if (watched == _treeView->viewport()) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (QTreeWidgetItem* node = _treeView->itemAt(pos)) {
          // The tree's expand button only opens the node.
          const QRect row = _treeView->visualItemRect(node);
          const int indent = _treeView->indentation();
          // With a row starting at 16 and an indentation of 8, a release at x 23 on a node with
          // children goes on to the tree, and one at 24 chooses the node. A node without children
          // is chosen at either.
          if (pos.x() >= row.left() + indent || !node->childCount()) {
            _treeView->setCurrentItem(node);
            // Hovering has usually selected this node already, so setCurrentItem reports no
            // change; taking the selection is what writes the entry.
            closeUp(true);
            return true;
          }
        }
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (watched == this) {
        // A press outside the drop-down: Qt sends it here first; one aimed at the combo must not
        // reopen it.
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!rect().contains(mapFromGlobal(global))) {
          // Qt hands the closing press on to the widget under the pointer unless told not to.
          setAttribute(Qt::WA_NoMouseReplay, _comboBox.rect().contains(_comboBox.mapFromGlobal(global)));
          closeUp(false);
          return true;
        }
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// --- TDirectoryComboBox ---

TDirectoryComboBox::TDirectoryComboBox(QWidget* parent) : QComboBox(parent) {
  setMaxVisibleItems(20);
  _popupForm = new TPopupForm(*this);
  // The form filters its own events too, which is how eventFilter gets to see presses outside the
  // popup.
  _popupForm->installEventFilter(_popupForm);
}

TDirectoryComboBox::~TDirectoryComboBox() = default;

TDirectoryTreeView* TDirectoryComboBox::treeView() const {
  return _popupForm->treeView();
}

bool TDirectoryComboBox::droppedDown() const {
  return _popupForm->isVisible();
}

QString TDirectoryComboBox::getText() const {
  return count() > 0 ? itemText(0) : QString();
}

void TDirectoryComboBox::setText(const QString& text) {
  QString entry = text;
  while (entry.endsWith('/') || entry.endsWith('\\')) entry.chop(1);
  // Cleared first so that there is never a second entry. The root's empty text is still added as
  // an entry.
  clear();
  addItem(entry);
  setCurrentIndex(0);
}

void TDirectoryComboBox::setRootText(const QString& text) {
  treeView()->setCaption(text);
  update();
}

void TDirectoryComboBox::record() {
  // Keyed by the normalized root, so different spellings of one folder share what is remembered.
  _dirs[treeView()->getRoot()] = treeView()->getDirectory();
  setText(QString::fromStdString(treeView()->getDirectory()));
}

void TDirectoryComboBox::setRoot(const std::string& root) {
  setUpdatesEnabled(false);
  treeView()->setRoot(root);
  // Looked up after setRoot, because the tree's getRoot() then returns the normalized form used as
  // the key.
  const auto known = _dirs.find(treeView()->getRoot());
  // "?" names no folder, so an unseen root selects its own node.
  treeView()->setDirectory(known != _dirs.end() ? known->second : std::string("?"));
  record();
  setUpdatesEnabled(true);
  if (onChange) onChange();
}

void TDirectoryComboBox::setDirectory(const std::string& directory) {
  treeView()->setDirectory(directory);
  // Reads the result back from the tree, which stops at the deepest folder it finds and so may
  // hold less than was asked for.
  record();
  if (onChange) onChange();
}

void TDirectoryComboBox::refresh() {
  treeView()->refresh();
  // The tree is already there and ignores the call; it serves to update the entry and call
  // onChange.
  setDirectory(treeView()->getDirectory());
}

void TDirectoryComboBox::directoryUp() {
  std::string directory = getDirectory();
  // "Music/Jazz/Live/" loses its last slash, the next one is found at 10, and "Music/Jazz/"
  // remains. "Music/" leaves no slash and gives the root, and the root stays the root.
  if (!directory.empty()) directory.pop_back();
  const std::size_t slash = directory.find_last_of('/');
  setDirectory(slash == std::string::npos ? std::string() : directory.substr(0, slash + 1));
}

void TDirectoryComboBox::dropDown() {
  if (droppedDown()) return;
  // Done before popup(), which notes the focused widget as the one to return to. The check above
  // keeps a second call from noting the popup's own tree instead.
  setFocus();
  _popupForm->popup();
}

void TDirectoryComboBox::showPopup() {
  dropDown();
}

void TDirectoryComboBox::hidePopup() {
  if (droppedDown()) _popupForm->closeUp(true);
}

void TDirectoryComboBox::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
  // Up and Down open the tree with or without modifiers, and do not reach QComboBox, which would
  // step through its entries.
  if ((event->key() == Qt::Key_F4 && mods == Qt::NoModifier) || event->key() == Qt::Key_Up ||
      event->key() == Qt::Key_Down) {
    dropDown();
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void TDirectoryComboBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dropDown();
    event->accept();
    return;
  }
  QComboBox::mousePressEvent(event);
}

void TDirectoryComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The folder's icon, then its name, or the root's caption for the root itself.
  option.currentIcon = treeView()->topLevelItem(0) ? treeView()->topLevelItem(0)->icon(0) : QIcon();
  // The current node's icon replaces the root's; the root's serves when no node is current.
  if (QTreeWidgetItem* node = treeView()->currentItem()) option.currentIcon = node->icon(0);
  option.iconSize = QSize(16, 16);
  const QString text = getText();
  option.currentText = text.isEmpty() ? getRootText() : text;
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace quorix
