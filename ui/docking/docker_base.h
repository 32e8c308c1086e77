// The base of the program's docked tool windows. A form designed as dockable puts itself into a
// QDockWidget that the main window makes for it, and keeps the dock's title, key (its object name,
// by which a saved layout finds it again) and icon in step with its own caption and menu action.
#pragma once

#include <QAction>
#include <QDockWidget>
#include <QPointer>
#include <QWidget>
#include <string>

#include "core/base/guid.h"
#include "core/base/interfaces.h"

namespace quorix {

struct IDockingHost : virtual IInterface {
  static constexpr TGUID iid = "{A464243B-E59A-4730-9F2A-7D0BB0D16AC1}"_guid;
  // A new dock of the main window, hidden; the main window owns it.
  virtual QDockWidget* createDockingControl() = 0;
  // Called before a docked form goes; the dock stays the main window's.
  virtual void releaseDockingControl(QDockWidget* control) = 0;
};

// The main window's docking host while the window lives, else nullptr.
IDockingHost* GetDockingHost() noexcept;
void SetDockingHost(IDockingHost* host) noexcept;

// The key of a form named name with the caption: the UTF-16 code units' low bytes of name followed
// by caption, summed into 16 bytes in turn, as an identifier; a random one for an empty text.
TGUID MakeDockingKey(const std::string& name, const std::string& caption);

class TDockerForm : public QWidget {
 public:
  // A dockable form docks itself at once into a dock of the docking host (none without a host);
  // any other keeps its own frame.
  TDockerForm(const QString& name, const QString& caption, bool dockable, QWidget* parent = nullptr);
  ~TDockerForm() override;

  QAction* menu_action() const { return _menu_action; }
  void set_menu_action(QAction* action);
  // None once the dock is going: a dock that deletes its form is no dock by then.
  QDockWidget* control() const { return qobject_cast<QDockWidget*>(_control.data()); }
  QString caption() const { return windowTitle(); }
  void setCaption(const QString& value);
  bool docker_visible() const;
  void set_docker_visible(bool value);
  void updateDockingControl();
  // The key the dock gets: the stable one unless another dock of the window already has it.
  QString makeDockingKey() const;

 protected:
  bool event(QEvent* event) override;

 private:
  QPointer<QAction> _menu_action;
  QMetaObject::Connection _executeConnection;
  QPointer<QWidget> _control;
};

}  // namespace quorix
