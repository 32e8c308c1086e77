/*
 * Carries out two commands on the library window, each returning quietly when the current object
 * type or selection does not suit it. The update command hands the chosen folder to the update
 * form and reloads the window if that reports success. The clone command asks for a name in the
 * material dialog, copies the file and then its texture data. Both are reached through the
 * window's actions, once those are connected.
 */
#include "library/dialogs/library_window_commands.h"

#include <filesystem>
#include <system_error>

#include "library/dialogs/lib_open_form.h"
#include "library/dialogs/update_library_form.h"
#include "library/model/libitems.h"
#include "scene/materials/renderer_textures.h"
#include "ui/forms/vcl_forms_overlay.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

namespace {

namespace fs = std::filesystem;

std::string WithDelimiter(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// The name with the extension (with its dot) of another name in place of its own.
std::string WithExtensionOf(const std::string& name, const std::string& other) {
  // A dot counts only inside the last path part and not as its first character after a slash, so
  // "a.b/c" has no extension.
  const auto extensionAt = [](const std::string& text) {
    const std::size_t slash = text.find_last_of('/');
    const std::size_t dot = text.rfind('.');
    const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return has ? dot : text.size();
  };
  // "Wood/Oak.jpg" with the extension of "/lib/Wood/Ash.png" becomes "Wood/Oak.png".
  return name.substr(0, extensionAt(name)) + other.substr(extensionAt(other));
}

}  // namespace

void UpdateItemClick(TThreadForm& form) {
  if (form.getObjectType() != TObjectType::otFurniture) return;
  TDirectoryComboBox* combo = form.DirectoryComboBox();
  // The folder is relative to the root: in "Doors/" with the folder "Oak" selected it becomes
  // "Doors/Oak/".
  std::string folder = combo->getDirectory();
  if (TLibraryItem* item = form.libraryView()->getSelectedItem(); item && item->isFolder())
    folder += item->getShortName() + "/";
  if (GetUpdateLibraryForm()->updateLibrary(combo->getRootText().toStdString(),
                                            WithDelimiter(combo->getRoot()), folder)) {
    form.update();
  }
}

void CloneItemClick(TThreadForm& form) {
  if (form.getObjectType() != TObjectType::otMaterial) return;
  TLibraryItem* item = form.libraryView()->getSelectedItem();
  if (!item || item->isFolder()) return;
  TDirectoryComboBox* combo = form.DirectoryComboBox();
  const std::string name = combo->getDirectory() + item->getShortName();
  TMaterialForm* dialog = GetMaterialForm(1);
  dialog->setFileName(name);
  if (dialog->ShowModal() != mrOk) return;
  const std::string root = WithDelimiter(combo->getRoot());
  const std::string source = root + name;
  // The copy holds the same bytes as the source, so it keeps the source's extension whatever the
  // dialog added.
  const std::string target = root + WithExtensionOf(dialog->getFileName(), source);
  // An existing target makes the copy fail, and nothing else happens.
  std::error_code error;
  if (!fs::copy_file(source, target, fs::copy_options::none, error) || error) return;
  // Texture data follows only a successful copy, so a failed one leaves the target's settings
  // untouched.
  CopyTextureData(source, target);
  if (!form.getNotify()) form.libraryView()->refresh(true);
}

void ConnectLibraryWindowCommands(TThreadForm& form) {
  // Passing the form as context makes Qt drop the connection when the form is destroyed, so the
  // captured reference is not used after that.
  QObject::connect(form.action("UpdateItem"), &QAction::triggered, &form,
                   [&form] { RunGuarded([&form] { UpdateItemClick(form); }); });
  QObject::connect(form.action("CloneItem"), &QAction::triggered, &form,
                   [&form] { RunGuarded([&form] { CloneItemClick(form); }); });
}

}  // namespace quorix
