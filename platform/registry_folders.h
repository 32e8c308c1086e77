// Where the two stores that stand in for the registry keep their files: the system's store
// (read only: /etc/xdg/) and the user's ($XDG_CONFIG_HOME/, else ~/.config/). The store of the
// key Software\<maker>\<name> is the INI file <maker>/<name>.ini below these folders.
#pragma once

#include <string>

namespace quorix::platform {

// The folder of the system's store, ending with "/".
std::string MachineRegistryFolder();
// The folder of the user's store, ending with "/".
std::string UserRegistryFolder();
// Tests point the stores elsewhere; an empty folder restores the default.
void SetRegistryFolders(const std::string& machine, const std::string& user);

}  // namespace quorix::platform
