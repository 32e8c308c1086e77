/*
 * Hosts a foreign window inside a docked form. A client handle given to TToolDocker is resolved to
 * a widget, which its panel adopts and keeps fitted inside the border; showing, focusing or
 * activating the docker passes the focus on to that client. Windows taken out of a panel move to
 * one hidden parking form, which should be installed before dockers are used and removed after
 * them.
 */
#include "ui/docking/tool_dockers.h"

#include <QEvent>
#include <QTimer>

#include "ui/docking/window_handles.h"

namespace quorix {

namespace {

QWidget* gParkingForm = nullptr;

// Taking a new parent keeps the window alive: left as a child of the panel, it would be deleted
// with it. Without a parking form it becomes a hidden window with no parent.
void Park(QWidget* window) {
  window->hide();
  window->setParent(gParkingForm);
}

}  // namespace

QWidget* GetParkingForm() noexcept {
  return gParkingForm;
}

void InstallToolDockers() {
  if (gParkingForm) return;
  gParkingForm = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  gParkingForm->setObjectName("ToolDockerParking");
}

void UninstallToolDockers() {
  // Windows still parked here are children of the form and are deleted with it.
  delete gParkingForm;
  gParkingForm = nullptr;
}

TToolDockerPanel::TToolDockerPanel(QWidget* owner) : QFrame(owner) {
  setFrameShape(QFrame::NoFrame);
  setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
}

TToolDockerPanel::~TToolDockerPanel() {
  if (_client) Park(_client);
}

void TToolDockerPanel::setClient(QWidget* window) {
  if (window == _client) return;
  // The former client is parked before the new one is taken, so the panel holds at most one.
  if (_client) Park(_client);
  _client = window;
  if (!window) return;
  window->setParent(this);
  // Placed before it is shown, so the client first appears at its final size.
  placeClient();
  window->show();
}

void TToolDockerPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeClient();
}

void TToolDockerPanel::placeClient() {
  if (_client) _client->setGeometry(rect().adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth));
}

TToolDocker::TToolDocker(QWidget* owner) : TDockerForm(QString(), QString(), true, owner) {
  // Used only while it floats: a sizeable window above the main window, at (40, 110).
  if (!control()) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    move(40, 110);
  }
  _panel = new TToolDockerPanel(this);
  _panel->setGeometry(rect());
  setFocusPolicy(Qt::StrongFocus);
}

TWindowHandle TToolDocker::site_handle() const {
  return GetWindowHandle(_panel);
}

TWindowHandle TToolDocker::client_handle() const {
  return GetWindowHandle(_panel->client());
}

void TToolDocker::set_client_handle(TWindowHandle window) {
  QWidget* client = FindWindowHandle(window);
  // A handle that matches no widget changes nothing, while a zero handle goes on and takes the
  // present client out.
  if (window && !client) return;
  if (client == _panel->client()) return;
  // The size must be read now, because setClient fits the window to the panel's old area.
  const QSize size = client ? client->size() : QSize();
  _panel->setClient(client);
  if (!client) return;
  // The docker grows around the client: with a border of 2, a 300 by 200 window would make it 304
  // by 204, and placing the client inside gives 300 by 200 again.
  const QSize area = size + QSize(2 * TToolDockerPanel::BorderWidth, 2 * TToolDockerPanel::BorderWidth);
  resize(area);
  // A hidden form gets its resize event only when it shows; the panel and client follow now.
  _panel->setGeometry(rect());
  _panel->placeClient();
}

void TToolDocker::resizeEvent(QResizeEvent* event) {
  TDockerForm::resizeEvent(event);
  _panel->setGeometry(rect());
}

void TToolDocker::showEvent(QShowEvent* event) {
  TDockerForm::showEvent(event);
  // Once the form shows, the focus moves on into the hosted window.
  QTimer::singleShot(0, this, [this] { focusClient(); });
}

void TToolDocker::focusInEvent(QFocusEvent* event) {
  TDockerForm::focusInEvent(event);
  focusClient();
}

void TToolDocker::changeEvent(QEvent* event) {
  TDockerForm::changeEvent(event);
  // The event comes on losing activation too, so only a window that is now active passes the focus
  // on.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) focusClient();
}

void TToolDocker::focusClient() {
  if (QWidget* client = _panel->client(); client && client->isVisible())
    client->setFocus(Qt::OtherFocusReason);
}

// The search starts at the widget itself and climbs through its parents, so the nearest docker
// wins; a null widget gives null.
TToolDocker* FindToolDocker(QWidget* widget) {
  for (QWidget* at = widget; at; at = at->parentWidget()) {
    if (auto* docker = dynamic_cast<TToolDocker*>(at)) return docker;
  }
  return nullptr;
}

}  // namespace quorix
