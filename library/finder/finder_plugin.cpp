/*
 * Binds the finder form's life to the plugin's: initialize makes it, finalize or the destructor
 * deletes it, and calls outside that span find no form and still return S_OK.
 */
#include "library/finder/finder_plugin.h"

#include "plugins/host/plugin_host.h"

namespace quorix {

namespace finder {

CPlugin::~CPlugin() {
  delete _form;
}

HRESULT CPlugin::getName(std::string& name) {
  name = "Finder";
  return S_OK;
}

void CPlugin::initialize(IApplication* application) {
  _form = new TFinderForm(application);
}

void CPlugin::finalize(IApplication*) {
  delete _form;
  // Without this the destructor would delete the form a second time.
  _form = nullptr;
}

HRESULT CPlugin::settingsChanged(IInterface*) {
  if (_form) _form->updateRoots();
  return S_OK;
}

HRESULT CPlugin::getDocker(IPtr<IDocker>& docker) {
  docker = _form ? _form->docker() : nullptr;
  return S_OK;
}

}  // namespace finder

IPtr<IInterface> create_finder_plugin() {
  return IPtr<IInterface>(static_cast<INPlugin*>(make<finder::CPlugin>()));
}

void RegisterFinderPlugin() {
  BuiltinPluginFactory(TBuiltinPlugin::finder) = create_finder_plugin;
}

}  // namespace quorix
