// What the main window reaches of the automation layer and of the windows other parts of the shell
// bring: each entry is empty until its owner fills it, and the window then does without (a dialog
// answers false, a plug-in gets no project object).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/interfaces.h"
#include "core/runtime/plugin_host_intf.h"

namespace quorix {

class TPartsEditor;

// The automation objects the plug-ins get.
struct TMainFormAutomation {
  // The project automation object of the editor (looked up or made).
  std::function<IPtr<IInterface>(TPartsEditor* editor)> projectWrapperOf;
  // The automation application object's current project and its settings object.
  std::function<IPtr<IInterface>()> applicationProject;
  std::function<IPtr<IInterface>()> applicationSettings;
};
void SetMainFormAutomation(TMainFormAutomation automation);
const TMainFormAutomation& MainFormAutomation();

// The windows of the shell that the opening and the plug-in commands show modally.
struct TMainFormWindows {
  // The welcome window: its modal result (101 new, 102 template, 103 open, 104 last project).
  std::function<int()> welcome;
  // The library dialog (opening or saving, on a tab), the material and the template dialogs with
  // a file name: true when closed with OK.
  std::function<bool(const std::string& fileName, bool save, TLibraryTabKind tab)> libraryDialog;
  std::function<bool(const std::string& fileName)> materialDialog;
  std::function<bool(const std::string& fileName)> templateDialog;
  // A new project's template: the chosen file, none when cancelled.
  std::function<std::optional<std::string>()> chooseTemplate;
  // The reports window filled from the editor (fill runs inside the editor's long operation),
  // then shown modally.
  std::function<void(TPartsEditor* editor)> fillReports;
  std::function<void()> showReports;
  // The options dialog on the editor's grid flag: OK and Apply call apply with the flag chosen.
  std::function<void(bool showGrid, std::function<void(bool showGrid)> apply)> options;
  // The about window.
  std::function<void()> about;
};
void SetMainFormWindows(TMainFormWindows windows);
const TMainFormWindows& MainFormWindows();

}  // namespace quorix
