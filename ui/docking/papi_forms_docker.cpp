/*
 * Places a plug-in's window inside a docker obtained from the application. The constructor goes
 * from application to user interface to docker list to docker, then parents the form to the
 * docker's site and registers it as the client; any missing link raises. After that, visibility
 * and caption are passed on to the docker, and the destructor withdraws the form before letting
 * the docker go.
 */
#include "ui/docking/papi_forms_docker.h"

#include <QEvent>

#include "core/base/exceptions.h"
#include "core/runtime/papi_plugins.h"
#include "ui/docking/window_handles.h"

namespace quorix {

TDockableForm::TDockableForm(QWidget* owner, IApplication* application)
    : QWidget(owner), _application(application) {
  HookApplication(application);
  IPtr<IUserInterface> ui;
  IPtr<IDockerList> dockers;
  if (!application) throw Exception("The tool window has no application");
  OleCheck(application->getUserInterface(ui));
  // A call can succeed and still hand back no object, so each result is tested as well as its
  // return code.
  if (!ui) throw Exception("The application has no user interface");
  OleCheck(ui->getDockers(dockers));
  if (!dockers) throw Exception("The user interface has no docker list");
  OleCheck(dockers->add(_docker));
  if (!_docker) throw Exception("The docker list gave no docker");
  TWindowHandle site = 0;
  OleCheck(_docker->getSiteHandle(site));
  setParent(FindWindowHandle(site));
  setWindowFlags(Qt::Widget);
  // The handle is taken only once the form has its final parent and flags.
  OleCheck(_docker->setClientHandle(GetWindowHandle(this)));
  OleCheck(_docker->setCaption(windowTitle().toStdU16String()));
  // The base method is called by name because this class's own show goes to the docker; here only
  // the form itself is marked as shown within its site.
  QWidget::setVisible(true);
}

TDockableForm::~TDockableForm() {
  if (_docker) {
    set_visible(false);
    // Results are ignored here, so a docker that fails does not raise out of the destructor.
    _docker->setClientHandle(0);
    _docker = nullptr;
  }
  UnhookApplication(_application.get());
}

bool TDockableForm::visible() const {
  std::int16_t shown = 0;
  // A docker that is missing or reports a failure reads as hidden.
  return _docker && _docker->getVisible(shown) >= 0 && shown != 0;
}

void TDockableForm::set_visible(bool value) {
  if (!_docker) return;
  _docker->setVisible(value ? -1 : 0);
}

IPtr<INProject> TDockableForm::nproject() const {
  IPtr<IInterface> project;
  if (!_application || _application->getProject(project) < 0) return nullptr;
  return query<INProject>(project.get());
}

IPtr<INSelection> TDockableForm::nselection() const {
  IPtr<INProject> project = nproject();
  return project ? project->getSelection() : nullptr;
}

void TDockableForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A derived form usually sets its title after this base is constructed, when the caption sent
  // there was still empty; this passes the later one on.
  if (event->type() == QEvent::WindowTitleChange && _docker)
    _docker->setCaption(windowTitle().toStdU16String());
}

}  // namespace quorix
