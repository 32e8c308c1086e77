#include "editor/lights/lights_form.h"

#include <QVBoxLayout>

namespace quorix {

TLightsForm::TLightsForm(IApplication* application)
    : TDockableForm(application), LightListFrame(new TLightListFrame(this)) {
  LightListFrame->setObjectName("LightListFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(LightListFrame);
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(DesignClientSize);
  setWindowTitle(QString::fromUtf8(Caption));
  // Shown now that it is in its docker: the list rebuilds on the editor's next refresh.
  LightListFrame->show();
}

}  // namespace quorix
