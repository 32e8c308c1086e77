// The plug-in protocols the host serves, the program's host interface and the global application
// object every plug-in is initialised and finalised with. The older protocol answers statuses, the
// newer one raises.
#pragma once

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/runtime/papi_application.h"
#include "core/runtime/papi_plugins.h"
#include "core/runtime/plugin_host_intf.h"

namespace quorix {

// Delivers the nested plug-ins of an older collection; next is true while it delivered one.
struct IPluginEnumerator : virtual IInterface {
  static constexpr TGUID iid = "{0C4E1F5B-3A0D-4C2B-9F6E-8B1D2A7C5E41}"_guid;
  virtual HRESULT next(IPtr<IInterface>& plugin, bool& delivered) = 0;
  virtual HRESULT reset() = 0;
};

struct IInitializePlugin : virtual IPlugin {
  static constexpr TGUID iid = "{6F0F1740-5872-4AE9-9C33-9BA6A67E4C14}"_guid;
  virtual HRESULT initialize(IApplication* application) = 0;
};

struct IFinalizePlugin : virtual IPlugin {
  static constexpr TGUID iid = "{B4DEE719-24E8-4FEB-87B9-A18B9FB5385A}"_guid;
  virtual HRESULT finalize(IApplication* application) = 0;
};

struct IPluginCollection : virtual IPlugin {
  static constexpr TGUID iid = "{F10DC24A-8E1F-40FE-9266-2F072D9FECAA}"_guid;
  virtual HRESULT enumPlugins(IPtr<IPluginEnumerator>& enumerator) = 0;
};

// Answering it makes an object a plug-in of the newer protocol.
struct INPlugin : virtual IInterface {
  static constexpr TGUID iid = "{E03BA4FB-5D1D-4894-A30C-91FFECF74F2F}"_guid;
};

struct INPlugin_initialize : virtual IInterface {
  static constexpr TGUID iid = "{372AF292-2F5B-4243-BBD0-1BCF4D048003}"_guid;
  virtual void initialize(IApplication* application) = 0;
};

struct INPlugin_finalize : virtual IInterface {
  static constexpr TGUID iid = "{71259F7B-755A-47A0-8555-D5D4EEF666C9}"_guid;
  virtual void finalize(IApplication* application) = 0;
};

struct INPlugin_collection : virtual IInterface {
  static constexpr TGUID iid = "{83EAC129-CC3C-48FB-8AB8-2AD6C586B636}"_guid;
  virtual IPtr<IIterator<IInterface>> getPlugins() = 0;
};

// The program's host: registers the built-in plug-ins (and the modules of the plug-ins folder) when
// the main window is made, and finalises them all when it goes.
struct IQuor_PluginHost : virtual IPluginHost {
  static constexpr TGUID iid = "{338F85C6-EAAA-491E-996B-E7D09660626C}"_guid;
  virtual void registerBuiltins() = 0;
  virtual void shutdown() = 0;
};

namespace detail {
inline IPtr<IApplication> application;
}

// The application object, or nullptr before start-up has made it and after shutdown released it.
inline IApplication* GetApplication() {
  return detail::application.get();
}
inline void SetApplication(IApplication* application) {
  detail::application = application;
}

}  // namespace quorix

// What a plug-in module of the plug-ins folder exports:
//   extern "C" const TPluginModuleEntry* quorix_plugin_entry();
// The module links its own copies of what it uses and reaches the program only through the
// interfaces it is given; it exports its entry alone (a version script), so that closing it unloads
// it. Bump the first factor with any change of the plug-in interfaces.
#define QUORIX_PLUGIN_ABI (2 * 100000 + __GXX_ABI_VERSION)

namespace quorix {

struct TPluginModuleEntry {
  std::int32_t abi;  // QUORIX_PLUGIN_ABI of the module's build
  const char* name;
  const char* version;
  // A new plug-in holding one reference for the caller; may raise.
  IInterface* (*create)();
};

using TPluginModuleEntryFunction = const TPluginModuleEntry* (*)();
inline constexpr const char* PluginModuleEntryName = "quorix_plugin_entry";

}  // namespace quorix
