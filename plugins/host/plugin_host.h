// The plug-in host: the one ordered list of registered plug-ins that every hook walks. It accepts
// objects of either protocol, initialises each with the application object when it is added
// (nested plug-ins of a collection after their container) and finalises it when it is removed
// (nested ones first).
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "core/base/list.h"
#include "core/runtime/papi_host.h"
#include "plugins/host/plugin_modules.h"

namespace quorix {

class CPluginHost : public TSafeInterfacedObject, public virtual IPluginHost, public virtual IPluginSequence {
 public:
  CPluginHost();
  ~CPluginHost() override;

  void add(IInterface* plugin) override;
  void addAll(IIterable<IInterface>* plugins) override;
  void removeAll() override;
  IPtr<IIterator<IInterface>> getPlugins() override;

  const IPtr<IInterface>* peekPlugins(std::int32_t& count) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  virtual bool accept(IInterface* plugin);
  virtual void onAdd(IInterface* plugin);
  virtual void onRemove(IInterface* plugin);

 private:
  IPtr<CList<IInterface>> _plugins;
};

// The built-in plug-ins in their order of registration; each plug-in area fills its slot from its
// Register function. The last one is registered only in developers' mode.
enum class TBuiltinPlugin : std::uint8_t {
  finder,
  lights,
  krayExport,
  imageExport,
  cubeExport,
  objExport,
  shapeDxfExport,
  meshProperties,
  lathe,
  text3d,
  replaceElement,
  explode,
  textureImport,
  cameraTracker,
  notification,
  updateCheck,
  replaceTools,
  multimesh,
  dimensionLayers,
  propertiesEditor
};
inline constexpr std::size_t BuiltinPluginCount = 20;

using TPluginFactory = std::function<IPtr<IInterface>()>;
TPluginFactory& BuiltinPluginFactory(TBuiltinPlugin plugin);
// The factory's name, for the log.
std::string_view BuiltinPluginName(TBuiltinPlugin plugin);

// Adds the built-ins in order; an empty slot is skipped and logged, a raising factory ends the
// registration and its failure reaches the caller.
void register_builtin_plugins(IPluginHost* host, bool developersMode);

class CQuor_PluginHost : public CPluginHost, public virtual IQuor_PluginHost {
 public:
  using TWarning = std::function<void(const std::string& text)>;

  // developersMode is asked when the built-ins are registered, after the settings are read. After
  // them the modules of modulesFolder (none when empty) are loaded; warning is told of those that
  // were not.
  CQuor_PluginHost(std::function<bool()> developersMode, std::string modulesFolder, TWarning warning);
  // The plug-ins are released before their modules close.
  ~CQuor_PluginHost() override;

  const CPluginModules& modules() const noexcept { return _modules; }

  void registerBuiltins() override;
  void shutdown() override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  bool accept(IInterface* plugin) override;
  void onAdd(IInterface* plugin) override;
  void onRemove(IInterface* plugin) override;

 private:
  std::function<bool()> _developersMode;
  std::string _modulesFolder;
  TWarning _warning;
  CPluginModules _modules;
};

IPtr<IQuor_PluginHost> create_plugin_host(std::function<bool()> developersMode,
                                          std::string modulesFolder = {},
                                          CQuor_PluginHost::TWarning warning = {});

}  // namespace quorix
