// The main window's opening and closing of projects: the command line, the start-up action, the
// File commands' opening, dropped files, the recent files and the close service.
#include <filesystem>

#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/main_frm.h"
#include "app/startup/command_line.h"
#include "app/startup/open_failure.h"
#include "app/startup/program_settings.h"
#include "app/startup/unattended.h"
#include "core/runtime/papi_plugins.h"
#include "editor/hooks/partsed_hooks.h"
#include "ui/forms/fm_drag_drop.h"
#include "ui/forms/mbox.h"

namespace quorix {

namespace {

constexpr std::string_view kSaveChangesText = "Сохранить изменения в проекте %s?";
constexpr std::string_view kUnnamedProjectText = "без имени";
// The welcome window's results are the start-up actions plus this.
constexpr int kWelcomeResultBase = 100;

// The scene area's drop target: it hands the dropped files to the window while the window lives.
class CMainFormDropTarget final : public Implements<TSafeInterfacedObject, IFMDragDropTarget> {
 public:
  explicit CMainFormDropTarget(TMainForm* form) : _form(form) {}

  void filesDropped(IFMDragDropInfo* info) override {
    if (_form && info) _form->drop_files(info->getFiles());
  }

 private:
  QPointer<TMainForm> _form;
};

}  // namespace

void TMainForm::createRecentFiles() {
  _mru = CreateMRU("FileOpenMRU", [this](IMRU*, const std::string& fileName) { open_file(fileName); });
  // The recent files stand between the two separators above Exit.
  const QList<QAction*> items = _mainFileMenu->actions();
  const qsizetype exit = items.indexOf(action("FileExit"));
  if (exit > 0) _mru->setMenuItem(items[exit - 1]);
}

void TMainForm::command_line(const TCommandLine& commandLine) {
  const bool embedded = commandLine.isEmbedded();
  // The engine was chosen when the editor was made: the switches take effect at the next start.
  if (commandLine.hasSwitch("opengl")) ProgramSettings.display.openglUse = true;
  if (commandLine.hasSwitch("software")) ProgramSettings.display.openglUse = false;
  std::optional<std::string> fileName;
  if (!embedded) {
    show();
    repaint();
    fileName = commandLine.getFileName();
  }
  if (_editor) _editor->update(true, true);
  // Started for automation, the window stays hidden and opens nothing.
  if (embedded) return;
  if (fileName) {
    open_file(*fileName);
    return;
  }
  std::int32_t startupAction = ProgramSettings.general.startup;
  if (startupAction == 0) {
    const TMainFormWindows& windows = MainFormWindows();
    startupAction = windows.welcome ? windows.welcome() - kWelcomeResultBase : 0;
  }
  RunStartupAction(startupAction);
}

void TMainForm::RunStartupAction(std::int32_t startupAction) {
  switch (startupAction) {
    case 1:
      runAction("FileNew");
      break;
    case 2:
      runAction("FileNewTemplate");
      break;
    case 3:
      runAction("FileOpen");
      break;
    case 4:
      OpenLastProject();
      break;
    default:
      break;
  }
}

void TMainForm::OpenLastProject() {
  // A copy: closing the current project rewrites the setting.
  const std::string fileName = ProgramSettings.general.lastProject;
  std::error_code error;
  if (!fileName.empty() && std::filesystem::exists(fileName, error)) open_file(fileName);
}

bool TMainForm::open_file(const std::string& fileName) {
  const bool opened = do_open_file(fileName);
  update_caption();
  refreshCommands();
  return opened;
}

bool TMainForm::do_open_file(const std::string& fileName) {
  if (!_editor) return false;
  bool opened = false;
  try {
    opened = _editor->openFile(fileName);
    if (opened) LogMilestone("opened");
  } catch (...) {
    ReportOpenFailure(fileName, std::current_exception());
  }
  // An open project is never listed: it comes back to the top when it closes.
  if (_mru) _mru->remove(fileName);
  return opened;
}

void TMainForm::open_template(const std::string& fileName) {
  do_open_file(fileName);
  // Saving asks for a new name.
  if (_editor) _editor->setFileName("");
  update_caption();
  refreshCommands();
}

bool TMainForm::askSaveChanges() {
  const std::string fileName = _editor->fileName();
  const int answer = FormatMessageBox(kSaveChangesText, {fileName.empty() ? kUnnamedProjectText : fileName},
                                      MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  std::string target = fileName;
  if (target.empty()) {
    const std::optional<std::string> chosen = _fileDialogs->chooseSaveFile();
    if (!chosen) return false;
    target = *chosen;
  }
  return saveProject(target);
}

bool TMainForm::can_close_project() {
  bool may = true;
  CallHooks<IBeforeCloseHook>([this](IBeforeCloseHook* hook) {
    const TMainFormAutomation& automation = MainFormAutomation();
    const IPtr<IInterface> project =
        automation.projectWrapperOf ? automation.projectWrapperOf(_editor ? _editor->partsEditor() : nullptr)
                                    : nullptr;
    return hook->beforeClose(project.get());
  });
  INProject* project = _editor ? _editor->project() : nullptr;
  // A hook that refused before it raised has refused.
  CallHooks<INHook_before_project_close>(
      [project, &may](INHook_before_project_close* hook) { hook->execute(project, may); });
  if (!_editor || !may) return may;
  if (_editor->modified() && !askSaveChanges()) return false;
  const std::string fileName = _editor->fileName();
  if (!fileName.empty() && _mru) _mru->add(fileName);
  // A new, unsaved project clears the last project.
  ProgramSettings.general.lastProject = fileName;
  return true;
}

bool TMainForm::FormCloseQuery() {
  return !_editor || _editor->canClose();
}

void TMainForm::drop_files(const std::vector<std::string>& files) {
  if (!_editor) return;
  // Element files are inserted and keep the name; the first project opened ends the drop.
  const std::string reference = _editor->fileName();
  for (const std::string& fileName : files) {
    if (!_editor || _editor->fileName() != reference) break;
    open_file(fileName);
  }
}

void TMainForm::scrollbox_created(TClearScrollbox* control) {
  const IPtr<IFMDragDropTarget> target = make<CMainFormDropTarget>(this);
  _dragDropHandler = CreateFileDropHandler(target.get(), control);
}

bool TMainForm::show_library_dialog(const std::string& fileName, std::int32_t kind, std::int32_t tab) {
  // Remainders keep the sign of the dividend: a negative kind names no dialog, a negative tab is
  // the last one.
  const std::int32_t dialog = kind % 4;
  const std::int32_t page = tab % 3;
  const TLibraryTabKind tabKind = page == 0   ? TLibraryTabKind::ltFurniture
                                  : page == 1 ? TLibraryTabKind::ltElements
                                              : TLibraryTabKind::ltVaria;
  const TMainFormWindows& windows = MainFormWindows();
  switch (dialog) {
    case 0:
    case 1:
      return windows.libraryDialog && windows.libraryDialog(fileName, dialog == 1, tabKind);
    case 2:
      return windows.materialDialog && windows.materialDialog(fileName);
    case 3:
      return windows.templateDialog && windows.templateDialog(fileName);
    default:
      return false;
  }
}

}  // namespace quorix
