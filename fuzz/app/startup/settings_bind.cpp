// Any bytes as quorix.ini through the start-up reading of the program settings: nothing raises,
// and once read, the settings write and read back as the same text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/startup/program_settings.h"
#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/format_settings.h"
#include "core/config/ini_files.h"
#include "core/config/paths.h"
#include "platform/program_files.h"
#include "platform/registry_folders.h"

namespace {

using namespace quorix;

struct TFuzzFolders {
  std::string root;
  std::string defaults;

  TFuzzFolders() {
    // TMPDIR on a memory file system keeps the settings files' flushes cheap.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorix-fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern + "/";
    platform::SetProgramFolder(root + "program");
    platform::SetUserFilesFolder(root + "user");
    platform::SetRegistryFolders(root + "etc", root + "home");
    CreateDefaultFormatSettings();
    init_default_folders();
    defaults = root + "defaults.ini";
    SaveConfigurationToINI(BindSettings(CreateConfiguration().get(), 0).get(), defaults);
  }
};

std::string WriteAll(const std::string& path) {
  ::unlink(path.c_str());
  SaveConfigurationToINI(BindSettings(CreateConfiguration().get(), 0).get(), path);
  TMemIniFile ini(path);
  const std::vector<std::uint8_t> bytes = ini.getBytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const TFuzzFolders folders;
  // Every input starts from the defaults.
  LoadConfigurationFromINI(BindSettings(CreateConfiguration().get(), 0).get(), folders.defaults);

  const std::string input = folders.root + "quorix.ini";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  ReadProgramSettings(input);

  // One round makes the texts canonical; from then on they are fixed.
  WriteAll(folders.root + "first.ini");
  ReadProgramSettings(folders.root + "first.ini");
  const std::string second = WriteAll(folders.root + "second.ini");
  ReadProgramSettings(folders.root + "second.ini");
  if (WriteAll(folders.root + "third.ini") != second) std::abort();
  return 0;
}
