/*
 * Keeps a tool window and the dock around it in step. On construction a dockable form asks the
 * global docking host for a dock, names it and puts itself inside; later changes of caption or
 * menu action go through updateDockingControl, which writes title, key and icon again. The host
 * pointer is not owned here and may be null, and the dock may go before the form, so both are
 * fetched and tested at each use.
 */
#include "ui/docking/docker_base.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <exception>

#include "core/base/exception_log.h"

namespace quorix {

namespace {

IDockingHost* gDockingHost = nullptr;

// Looks through the docks of the window that own sits in. With no dock, or a dock without a
// parent, there is nothing to clash with and the key counts as free.
bool IsDockingKeyTaken(const QDockWidget* own, const QString& key) {
  const QWidget* window = own ? own->parentWidget() : nullptr;
  if (!window) return false;
  for (const QDockWidget* dock : window->findChildren<QDockWidget*>()) {
    if (dock != own && dock->objectName() == key) return true;
  }
  return false;
}

}  // namespace

IDockingHost* GetDockingHost() noexcept {
  return gDockingHost;
}

void SetDockingHost(IDockingHost* host) noexcept {
  gDockingHost = host;
}

// Unit i is added to byte i % 16, so units 0 and 16 share byte 0 and sums wrap at 256. The name
// "ab" with no caption puts 0x61 and 0x62 into the first two bytes, which makes D1 0x00006261.
// Only the joined text counts: "ab" with "c" and "a" with "bc" give the same key.
TGUID MakeDockingKey(const std::string& name, const std::string& caption) {
  const std::u16string text = QString::fromStdString(name + caption).toStdU16String();
  if (text.empty()) return CreateGUID();
  std::uint8_t bytes[16] = {};
  for (std::size_t i = 0; i < text.size(); ++i)
    bytes[i % 16] = static_cast<std::uint8_t>(bytes[i % 16] + (text[i] & 0xFF));
  // The bytes in memory order: the first three fields are little-endian.
  TGUID key;
  // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would
  // run into the sign bit of an int.
  key.D1 = static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) |
           static_cast<std::uint32_t>(bytes[3]) << 24;
  key.D2 = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
  key.D3 = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
  for (int i = 0; i < 8; ++i) key.D4[i] = bytes[8 + i];
  return key;
}

TDockerForm::TDockerForm(const QString& name, const QString& caption, bool dockable, QWidget* parent)
    : QWidget(parent) {
  // Name and caption are set before the dock is asked for, because updateDockingControl derives
  // the dock's key from both.
  setObjectName(name);
  setWindowTitle(caption);
  IDockingHost* host = GetDockingHost();
  if (!dockable || !host) return;
  setWindowFlags(Qt::Widget);
  QDockWidget* dock = host->createDockingControl();
  _control = dock;
  if (!dock) return;
  dock->hide();
  updateDockingControl();
  try {
    dock->setWidget(this);
    // The dock is still hidden, so this puts nothing on the screen; it only lets the form appear
    // together with its dock.
    show();
  } catch (...) {
    // A form that cannot be parented into its dock stays without a parent.
    LogException(std::current_exception(), nullptr);
  }
}

TDockerForm::~TDockerForm() {
  // Drops the connection and takes the icon off the dock while the form is still whole; only then
  // is the host told to release the dock.
  set_menu_action(nullptr);
  if (IDockingHost* host = GetDockingHost(); host && control()) host->releaseDockingControl(control());
}

void TDockerForm::setCaption(const QString& value) {
  if (value == windowTitle()) return;
  if (_menu_action) _menu_action->setText(value);
  // The title must change before the update below, which reads the caption back from it.
  setWindowTitle(value);
  updateDockingControl();
}

void TDockerForm::set_menu_action(QAction* action) {
  if (action == _menu_action) return;
  // Without this the former action would go on showing the dock when triggered.
  if (_executeConnection) disconnect(_executeConnection);
  _executeConnection = {};
  _menu_action = action;
  if (action) {
    action->setText(caption());
    // The short hint is the caption; the long one is empty.
    action->setToolTip(caption());
    action->setStatusTip(QString());
    _executeConnection = connect(action, &QAction::triggered, this, [this] { set_docker_visible(true); });
  }
  updateDockingControl();
}

bool TDockerForm::docker_visible() const {
  const QDockWidget* dock = control();
  // Asks whether the dock was hidden explicitly, so a shown dock counts as visible even before its
  // main window is on the screen.
  return dock && !dock->isHidden();
}

void TDockerForm::set_docker_visible(bool value) {
  QDockWidget* dock = control();
  if (!dock) return;
  dock->setVisible(value);
  if (value) dock->raise();
}

void TDockerForm::updateDockingControl() {
  QDockWidget* dock = control();
  if (!dock) return;
  dock->setWindowTitle(caption());
  dock->setObjectName(makeDockingKey());
  dock->setWindowIcon(_menu_action ? _menu_action->icon() : QIcon());
}

// With both texts empty, MakeDockingKey already gives a random identifier, so no check for a clash
// is made and each call returns a different key. Otherwise the first dock with a given name and
// caption gets the computed key, and a second one gets a random key.
QString TDockerForm::makeDockingKey() const {
  const std::string name = objectName().toStdString();
  const std::string text = caption().toStdString();
  QString key = QString::fromStdString(GUIDToString(MakeDockingKey(name, text)));
  if (!name.empty() || !text.empty()) {
    // The dock keeps the key it has; a key another dock holds would make the layout find the other.
    const QDockWidget* dock = control();
    if (dock && dock->objectName() == key) return key;
    if (IsDockingKeyTaken(dock, key)) key = QString::fromStdString(GUIDToString(CreateGUID()));
  }
  return key;
}

bool TDockerForm::event(QEvent* event) {
  // Accepting the ShortcutOverride makes Qt deliver the keys as a KeyPress instead of a shortcut.
  // The focus moves only on the KeyPress, so one stroke moves it once.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (tab && (mods & Qt::ControlModifier) && (mods & Qt::AltModifier) && window() != this) {
      if (event->type() == QEvent::KeyPress) {
        // Among the main window's controls, from its focused one on, by tab stops.
        QWidget* from = window()->focusWidget() ? window()->focusWidget() : this;
        const bool forward = mods & Qt::ShiftModifier;
        QWidget* at = from;
        // The focus chain is a ring, so the walk ends at its starting widget when no other one can
        // take the focus.
        do {
          at = forward ? at->nextInFocusChain() : at->previousInFocusChain();
        } while (at != from && !((at->focusPolicy() & Qt::TabFocus) && at->isVisible() && at->isEnabled()));
        at->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      }
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace quorix
