// The lights window as a built-in plug-in: made by the host's list of built-in plug-ins, it opens
// the window when initialised and frees it when finalised; the main window finds it by
// ILightsDockerHook and binds the window's docker to its lights command.
#pragma once

#include <QPointer>

#include "core/base/interfaced_objects.h"
#include "core/runtime/papi_docker.h"
#include "core/runtime/papi_host.h"
#include "editor/lights/lights_form.h"

namespace quorix {

struct ILightsDockerHook : virtual IDockerHook {
  static constexpr TGUID iid = "{1E82F8B3-0607-4B05-9E9C-98048E8E4824}"_guid;
};

class CPlugin final : public Implements<TSafeInterfacedObject, ILightsDockerHook, IDockerHook,
                                        INPlugin_finalize, INPlugin_initialize, INPlugin> {
 public:
  ~CPlugin() override;

  // The window's docker; the window must be alive.
  HRESULT getDocker(IPtr<IDocker>& docker) override;
  void finalize(IApplication* application) override;
  void initialize(IApplication* application) override;

  TLightsForm* form() const { return _form; }

 private:
  // Guarded: the docker site may take the window down with it first.
  QPointer<TLightsForm> _form;
};

IPtr<IInterface> create_lights_plugin();
// Fills the lights plug-in's slot of the built-in plug-ins.
void RegisterLightsPlugin();

}  // namespace quorix
