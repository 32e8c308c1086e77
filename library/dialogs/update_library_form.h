// The library update: every element and project file of a library folder is read and written back
// in place in the file version the user picks, optionally with the substitution of missing
// materials. The settings dialog asks for the version and the options; the walk rewrites the files
// under the wait cursor with the progress window shown, and names the files it could not rewrite in
// one box at the end.
#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "core/stream/versions.h"
#include "ui/forms/vcl_forms_multimonitor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorix {

// What a walk over a library folder needs: the root's caption and folder (absolute, with a trailing
// "/"), the handler of one file and whether sub-folders are walked.
struct TLibraryWalk {
  std::string rootText;
  std::string root;
  std::function<void(const std::string& fileName)> callback;
  bool recursive = false;
  // Told the shown name (root text, folder and name) before each file.
  std::function<void(const std::string& shownName)> progress;
  // The shown names of the files whose handler raised.
  std::vector<std::string> failures;
};

// Walks root + folder (relative, with a trailing "/", or empty): the sub-folders first when
// recursive, then the folder's regular files matching the ";"-separated masks (ignoring case),
// mask by mask. Hidden and read-only files count; links, pipes and devices do not, and no link
// leads the walk into another folder. A handler that raises is recorded and the walk goes on.
void WalkLibraryFolder(const std::string& folder, const std::string& masks, TLibraryWalk& walk);

// Rewrites the file as an element file, else as a project, in the current write version; raises
// when it is neither.
void ResaveLibraryFile(const std::string& fileName);

// The box that names the files the update could not rewrite.
inline constexpr const char* kUpdateFailedText = "Не удалось обновить файлы (%d):\r\n\r\n%s";

class TUpdateLibraryForm final : public TMultiMonitorForm {
 public:
  explicit TUpdateLibraryForm(QWidget* parent = nullptr);

  // Asks for the settings of the folder (relative to root) and, on OK, rewrites its files: true
  // exactly when the dialog closed with OK.
  bool updateLibrary(const std::string& rootText, const std::string& root, const std::string& folder);

  // The version of the selected entry; none without a selection.
  const TVersionClass* selectedVersion() const;

  QLineEdit* DirectoryEdit() const { return _directoryEdit; }
  QComboBox* VersionComboBox() const { return _versionComboBox; }
  QCheckBox* RecursiveCheckBox() const { return _recursiveCheckBox; }
  QCheckBox* InteractiveCheckBox() const { return _interactiveCheckBox; }
  QPushButton* OKButton() const { return _okButton; }
  QPushButton* CancelButton() const { return _cancelButton; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void run(const std::string& rootText, const std::string& root, const std::string& folder);

  std::vector<TFileVersion> _versions;
  QLineEdit* _directoryEdit = nullptr;
  QComboBox* _versionComboBox = nullptr;
  QCheckBox* _recursiveCheckBox = nullptr;
  QCheckBox* _interactiveCheckBox = nullptr;
  QPushButton* _okButton = nullptr;
  QPushButton* _cancelButton = nullptr;
};

// The one settings dialog, made on first use.
TUpdateLibraryForm* GetUpdateLibraryForm();

}  // namespace quorix
