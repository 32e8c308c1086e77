// The library window as a modal dialog: the user picks a file in a library tab, or types a name, to
// insert an element, to add one to the library, to choose a template, or to choose or clone a
// material. The dialog keeps its tab, folder, view and name between uses; a caller sets the kind,
// optionally the file name, shows it modally and, on OK, reads the file name.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <string>

#include "library/window/thread_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSizeGrip;

namespace quorix {

enum class TLibOpenFormKind : std::uint8_t { loTemplate, loSelectMaterial, loCloneMaterial, loOpen, loSave };
enum class TLibOpenFormMode : std::uint8_t { lmOpenMode, lmSaveMode };

// [general] "library.defaultexporttab": the tab the insert and add dialogs start on.
extern TLibraryTabKind LibraryDefaultExportTab;

// What a kind makes of the dialog.
struct TLibOpenFormKindRow {
  const char* caption;
  const char* okCaption;
  TTabKinds tabs;
  std::optional<TLibraryTabKind> tab;  // none: the tab used last
  const char* defaultExt;
  TLibOpenFormMode mode;
  std::optional<TLibraryIconSize> iconSize;  // none: the size stays
};
const TLibOpenFormKindRow& LibOpenFormKindRow(TLibOpenFormKind kind);

// The texts of the acceptance.
inline constexpr const char* kFileExistsText = "Файл %s уже существует.\r\n\r\nЗаменить существующий файл?";
inline constexpr const char* kFileNotFoundText = "Файл не найден: %s";

class TLibOpenForm : public TThreadForm {
 public:
  explicit TLibOpenForm(QWidget* parent = nullptr);
  ~TLibOpenForm() override;

  TLibOpenFormKind getKind() const { return _kind; }
  void setKind(TLibOpenFormKind value);
  TLibOpenFormMode mode() const { return _mode; }
  const std::string& defaultExt() const { return _defaultExt; }
  TLibraryTabKind lastLibTab() const { return _lastLibTab; }

  // Empty for an empty name; else the folder (relative to the tab's root for materials, the list's
  // absolute folder for the others) with the typed name, and the default extension when the name
  // has none the tab accepts.
  std::string getFileName() const;
  void setFileName(const std::string& value);

  // Shows the dialog application-modal until it closes: mrOk or mrCancel.
  int ShowModal();
  int modalResult() const { return _modalResult; }

  // ILibraryViewEvents and the window's operations, with the dialog's additions.
  void refresh(ILibraryView* sender) override;
  void listLoaded(ILibraryView* sender) override;
  void itemOpened(ILibraryView* sender, TLibraryItem* item) override;
  void itemSelected(ILibraryView* sender, TLibraryItem* item) override;
  void itemRenamed(ILibraryView* sender, TLibraryItem* item, bool& accept, std::string& text) override;
  // The acceptance: refusals show their box and keep the dialog open; else it closes with OK.
  void openItem(const std::string& fileName) override;
  void folderUp() override;
  bool pluginsEnabled() override { return false; }

  void OKButtonClick();
  QLineEdit* NameEdit() const { return _nameEdit; }
  QPushButton* OKButton() const { return _okButton; }
  QPushButton* CancelButton() const { return _cancelButton; }
  QWidget* ButtonPanel() const { return _buttonPanel; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void syncName();
  void close(int result);

  std::string _defaultExt;
  TLibOpenFormMode _mode = TLibOpenFormMode::lmOpenMode;
  TLibOpenFormKind _kind = TLibOpenFormKind::loOpen;
  TLibraryTabKind _lastLibTab = TLibraryTabKind::ltVaria;
  int _modalResult = 0;
  QPointer<QEventLoop> _loop;

  QWidget* _buttonPanel = nullptr;
  QLabel* _nameLabel = nullptr;
  QLineEdit* _nameEdit = nullptr;
  QPushButton* _okButton = nullptr;
  QPushButton* _cancelButton = nullptr;
  QSizeGrip* _sizeGrip = nullptr;
};

// The same dialog as a form of its own for materials.
class TMaterialForm final : public TLibOpenForm {
 public:
  explicit TMaterialForm(QWidget* parent = nullptr);
};

// The one library dialog, made on first use.
TLibOpenForm* GetLibOpenForm();
// The one material dialog, made on first use, set to select (0) or clone (1) materials.
TMaterialForm* GetMaterialForm(int index);

// The material dialog on a material name: the chosen name, none when cancelled.
std::optional<std::string> SelectMaterialInLibrary(const std::string& fileName);
// The dialogs of the main window's automation: the library dialog opening (or saving) on the tab,
// the material dialog; each on the file name, true when closed with OK.
bool ShowLibraryDialog(const std::string& fileName, bool save, TLibraryTabKind tab);
bool ShowMaterialDialog(const std::string& fileName);
// Fills the material pickers of the property dialogs with the material dialog.
void RegisterLibraryDialogs();

}  // namespace quorix
