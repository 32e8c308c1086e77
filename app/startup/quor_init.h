// How the program comes up and goes down. The program's own units first run their initialisations
// in link order (class registrations, the default folders, the micro-thread pump); then the
// start-up proper builds the global services and reads the settings. Shutdown mirrors it: the
// start-up's finalisation writes the settings back, then the units are finalised in reverse order.
// Everything here runs on the main thread, after the application object exists.
#pragma once

#include <functional>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

struct IBatchProcessor;
class TCommandLine;

// The initialisations of the program's units, in link order. Only the first call does anything.
void RunUnitInitialisations();
// Their finalisations, in reverse order; after it the units may be initialised again.
void RunUnitFinalisations();

// What the shell's later areas hand to start-up. Each slot is empty until its area exists; an empty
// slot leaves its step out.
struct TStartupSlots {
  // The automation application object and the plug-in host; released before the format settings.
  std::function<void()> createPluginHost;
  std::function<void()> releasePluginHost;
  // The splash window (shown unless the first parameter is exactly "-Embedding").
  std::function<void()> showSplash;
  // The interactive texture substitute; it returns its service, kept until shutdown.
  std::function<IPtr<IInterface>()> createTextureSubstitute;
  // The price-list folder to load the supplier tables from: the prices folder itself, or the
  // sub-folder the user picks when it has several.
  std::function<std::string(const std::string& pricesFolder)> selectPriceListFolder;
};
TStartupSlots& StartupSlots();

// The recent-files list's path hooks: a stored path is expanded when read and collapsed to folder
// placeholders when written. Installed by start-up, empty before and after.
struct TRecentFilesHooks {
  std::function<std::string(const std::string&)> read;
  std::function<std::string(const std::string&)> write;
};
const TRecentFilesHooks& RecentFilesHooks();

// The start-up unit's initialisation. Failures of single steps that the user can live with (a
// price list, a picture) are reported or ignored as each step says; nothing here ends the program.
void StartupInitialize(const TCommandLine& commandLine);
// The start-up unit's finalisation. False when the settings could not be written: the failure is
// logged and named on stderr, and the rest of the shutdown still runs.
bool StartupFinalize();

// The batch chains the scene model runs after an element file was inserted (group a multi-entity
// import, then unlock it) and after a project was loaded (unlock everything). Nil outside start-up.
IBatchProcessor* ImportBatchChain();
IBatchProcessor* LoadBatchChain();

// A price-category file: the name itself when that file exists, else the prices folder followed by
// the name's last component.
std::string LocatePriceCategoryFile(const std::string& fileName);
// The supplier price tables of the chosen price-list folder. A line error and any other failure
// each show their warning; start-up goes on.
void LoadSupplierPriceTables();

}  // namespace quorix
