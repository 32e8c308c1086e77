/*
 * Works the folders out afresh on each call: a non-empty override, held in one static pair for the
 * process, comes before the environment or the fixed default.
 */
#include "platform/registry_folders.h"

#include <cstdlib>

namespace quorix::platform {

namespace {

struct TFolders {
  std::string machine;
  std::string user;
};

TFolders& overrides() {
  static TFolders folders;
  return folders;
}

std::string withSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string MachineRegistryFolder() {
  if (!overrides().machine.empty()) return overrides().machine;
  return "/etc/xdg/";
}

std::string UserRegistryFolder() {
  if (!overrides().user.empty()) return overrides().user;
  // Only an absolute path counts here: "/a" gives "/a/", while "cfg" falls through to HOME, so
  // "/home/u" gives "/home/u/.config/".
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return withSlash(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return withSlash(home) + ".config/";
  return "/tmp/";
}

void SetRegistryFolders(const std::string& machine, const std::string& user) {
  overrides().machine = withSlash(machine);
  overrides().user = withSlash(user);
}

}  // namespace quorix::platform
