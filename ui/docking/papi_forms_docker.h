// The base of the plug-ins' tool windows. Such a form never talks to the docks: it asks the
// application's user interface for a docker and puts its own window into it as the docker's
// client, and the docker follows its caption.
#pragma once

#include <QWidget>

#include "core/geometry/papi_structure.h"
#include "core/runtime/papi_application.h"

namespace quorix {

class TDockableForm : public QWidget {
 public:
  // Raises when the application gives no docker.
  TDockableForm(QWidget* owner, IApplication* application);
  explicit TDockableForm(IApplication* application) : TDockableForm(nullptr, application) {}
  ~TDockableForm() override;

  IApplication* application() const { return _application.get(); }
  IDocker* docker() const { return _docker.get(); }
  bool visible() const;
  // Through the docker: the docker's dock shows and hides.
  void set_visible(bool value);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  // The current project, or none.
  IPtr<INProject> nproject() const;
  IPtr<INSelection> nselection() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  IPtr<IApplication> _application;
  IPtr<IDocker> _docker;
};

}  // namespace quorix
