// The plug-in modules of the program's own plug-ins folder: shared libraries named "*.plg", loaded
// in name order, each giving one plug-in to the host. Modules are code, so only regular files (or
// links that stay inside the folder) that neither the group nor others may write and that belong
// to us or to root are loaded; every module refused or failing is named in one warning.
#pragma once

#include <string>
#include <vector>

#include "core/runtime/papi_host.h"

namespace quorix {

class CPluginModules {
 public:
  CPluginModules() = default;
  CPluginModules(const CPluginModules&) = delete;
  CPluginModules& operator=(const CPluginModules&) = delete;
  // Closes the modules; their plug-ins must be released by now.
  ~CPluginModules();

  // Loads the modules of folder and adds their plug-ins to host. Returns one line per module
  // that was not loaded, each also logged.
  std::vector<std::string> load(const std::string& folder, IPluginHost* host);

  struct TModule {
    std::string file;
    std::string name;
    std::string version;
    void* handle;
  };
  const std::vector<TModule>& modules() const noexcept { return _modules; }

 private:
  std::vector<TModule> _modules;
};

// The warning shown after start-up for the lines load returned.
std::string PluginModulesWarning(const std::vector<std::string>& lines);

}  // namespace quorix
