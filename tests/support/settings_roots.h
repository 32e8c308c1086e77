// The settings stores and the files beside the program in a folder of the run's own, for as long as
// the object lives, so that no test reads or writes the user's. Window tests set it up in their main.
#pragma once

#include <filesystem>

#include "platform/program_files.h"
#include "platform/registry_folders.h"
#include "support/temp_folder.h"

namespace quorix::testing {

class TTestSettingsRoots {
 public:
  TTestSettingsRoots() {
    platform::SetRegistryFolders(_folder.file("machine/"), _folder.file("user/"));
    platform::SetUserFilesFolder(_folder.file("user-files/"));
    std::filesystem::create_directories(_folder.file("program"));
    platform::SetProgramFolder(_folder.file("program/"));
  }
  ~TTestSettingsRoots() {
    platform::SetRegistryFolders("", "");
    platform::SetUserFilesFolder("");
    platform::SetProgramFolder("");
  }
  TTestSettingsRoots(const TTestSettingsRoots&) = delete;
  TTestSettingsRoots& operator=(const TTestSettingsRoots&) = delete;

  const std::filesystem::path& path() const noexcept { return _folder.path(); }

 private:
  TTempFolder _folder;
};

}  // namespace quorix::testing
