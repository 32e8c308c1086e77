// The main of the window areas' tests: a widget application, and the settings stores and the files
// beside the program in a folder of the run's own, so that no test reads or writes the user's. The
// tests run under a display (xvfb-run, or QT_QPA_PLATFORM=offscreen for widgets without GL).
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "platform/program_files.h"
#include "platform/registry_folders.h"
#include "support/lsan_suppressions.h"
#include "support/temp_folder.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (CTest's discovery at build time) needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const quorix::testing::TTempFolder settings;
  quorix::platform::SetRegistryFolders(settings.file("machine/"), settings.file("user/"));
  quorix::platform::SetUserFilesFolder(settings.file("user-files/"));
  std::filesystem::create_directories(settings.file("program"));
  quorix::platform::SetProgramFolder(settings.file("program/"));
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
