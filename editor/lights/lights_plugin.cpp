#include "editor/lights/lights_plugin.h"

namespace quorix {

CPlugin::~CPlugin() {
  delete _form;
}

HRESULT CPlugin::getDocker(IPtr<IDocker>& docker) {
  docker = _form ? _form->docker() : nullptr;
  return S_OK;
}

HRESULT CPlugin::finalize(IApplication*) {
  delete _form;
  _form = nullptr;
  return S_OK;
}

HRESULT CPlugin::initialize(IApplication* application) {
  _form = new TLightsForm(application);
  return S_OK;
}

IPtr<IInterface> create_lights_plugin() {
  return IPtr<IInterface>(static_cast<INPlugin*>(make<CPlugin>()));
}

}  // namespace quorix
