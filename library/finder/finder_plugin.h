// The finder as a built-in plug-in: made first by the host's list of built-in plug-ins, it opens
// the finder window when initialised, frees it when finalised, searches again when the settings
// change, and gives the main window the window's docker, also under the finder's own identifier.
#pragma once

#include <QPointer>

#include "core/base/interfaced_objects.h"
#include "core/runtime/papi_docker.h"
#include "core/runtime/papi_host.h"
#include "core/runtime/papi_plugins.h"
#include "library/finder/finder_form.h"

namespace quorix {

struct IFinderDockerHook : virtual IDockerHook {
  static constexpr TGUID iid = FinderPluginId;
};

namespace finder {

class CPlugin final
    : public Implements<TSafeInterfacedObject, IPlugin, INPlugin_initialize, INPlugin_finalize,
                        ISettingsChangedPlugin, IFinderDockerHook, IDockerHook, INPlugin> {
 public:
  ~CPlugin() override;

  HRESULT getName(std::string& name) override;
  void initialize(IApplication* application) override;
  void finalize(IApplication* application) override;
  HRESULT settingsChanged(IInterface* settings) override;
  // The window's docker; none without the window.
  HRESULT getDocker(IPtr<IDocker>& docker) override;

  TFinderForm* form() const { return _form; }

 private:
  // Guarded: the docker site may take the window down with it first.
  QPointer<TFinderForm> _form;
};

}  // namespace finder

IPtr<IInterface> create_finder_plugin();
// Fills the finder plug-in's slot of the built-in plug-ins.
void RegisterFinderPlugin();

}  // namespace quorix
