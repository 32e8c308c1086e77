/*
 * Ties the lights window's life to the plug-in's: initialize creates it, finalize or the
 * destructor deletes it.
 */
#include "editor/lights/lights_plugin.h"

#include "plugins/host/plugin_host.h"

namespace quorix {

CPlugin::~CPlugin() {
  delete _form;
}

HRESULT CPlugin::getDocker(IPtr<IDocker>& docker) {
  // Before initialize and after finalize the docker is null, yet the call still returns S_OK.
  docker = _form ? _form->docker() : nullptr;
  return S_OK;
}

void CPlugin::finalize(IApplication*) {
  delete _form;
  _form = nullptr;
}

void CPlugin::initialize(IApplication* application) {
  _form = new TLightsForm(application);
}

IPtr<IInterface> create_lights_plugin() {
  return IPtr<IInterface>(static_cast<INPlugin*>(make<CPlugin>()));
}

void RegisterLightsPlugin() {
  BuiltinPluginFactory(TBuiltinPlugin::lights) = create_lights_plugin;
}

}  // namespace quorix
