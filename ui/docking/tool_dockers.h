// The docker of a foreign window: a docked tool window whose panel hosts a window that a plug-in
// names by its handle. A window that leaves the panel, or whose panel goes, is parked hidden on the
// one hidden parking form, so it outlives the docker's panel.
#pragma once

#include <QFrame>
#include <QPointer>

#include "core/runtime/papi_docker.h"
#include "ui/docking/docker_base.h"

namespace quorix {

// The hidden parking form, made by InstallToolDockers and freed by UninstallToolDockers; nullptr
// outside.
QWidget* GetParkingForm() noexcept;
void InstallToolDockers();
void UninstallToolDockers();

class TToolDockerPanel final : public QFrame {
 public:
  static constexpr int BorderWidth = 2;

  explicit TToolDockerPanel(QWidget* owner);
  ~TToolDockerPanel() override;

  QWidget* client() const { return _client; }
  // Hosts the window; the one hosted before goes to the parking form.
  void setClient(QWidget* window);
  // Moves the client over the panel less the border.
  void placeClient();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPointer<QWidget> _client;
};

class TToolDocker final : public TDockerForm {
 public:
  explicit TToolDocker(QWidget* owner = nullptr);

  TToolDockerPanel* panel() const { return _panel; }
  TWindowHandle site_handle() const;
  TWindowHandle client_handle() const;
  // An id the registry does not know does nothing. A new window gives the form its size plus the
  // panel's border on each side.
  void set_client_handle(TWindowHandle window);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void focusClient();

  TToolDockerPanel* _panel;
};

// The nearest docker among the widget and its parents; nullptr when none.
TToolDocker* FindToolDocker(QWidget* widget);

}  // namespace quorix
