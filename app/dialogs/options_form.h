// The options dialog: grid and snap steps, handle size, the fonts of dimensions and names, the wall
// clip distance, the library folders, the start-up action, autosave, the version projects are saved
// in, the printed stamp and, on a page that is not shown, the number formats. It only moves values
// between its controls and the setting variables; the main window applies them in onChange, fired
// by OK and Apply. Cancel changes nothing.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "core/base/update.h"
#include "core/runtime/plugin_host_intf.h"
#include "core/stream/versions.h"
#include "ui/forms/vcl_forms_multimonitor.h"
#include "ui/widgets/spins.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace quorix {

class TFormatSettingsFrame;
class TUnitSpinEdit;

inline constexpr const char* kOptionsCaption = "Параметры работы Quorix";
inline constexpr const char* kOptionsApply = "&Применить";
inline constexpr const char* kOptionsCancel = "Отмена";
inline constexpr std::array<const char*, 6> kStartUpItems = {
    "показать стартовое окно",     "создать новый проект",      "создать новый проект по шаблону",
    "открыть существующий проект", "открыть последний  проект", ""};
inline constexpr std::array<const char*, 3> kHandleItems = {"&Мелкие", "&Нормальные", "&Крупные"};
inline constexpr std::array<const char*, 4> kAlignmentItems = {
    "в левый нижний угол", "в правый нижний угол", "в левый верхний угол", "в правый верхний угол"};
inline constexpr const char* kBrowseFolderPrompt = "Выбрать папку '%s'";
inline constexpr const char* kLabelFontSampleText = "Угловой шкаф";

// What the caller passes in and takes back besides the settings: the editor's grid flag.
struct TOptionsData {
  bool odShowGrid = false;
};

// The folders of the Folders page, in the order of their browse buttons' tags.
enum TOptionsFolder : std::uint8_t {
  ofMaterials,
  ofFurniture,
  ofElements,
  ofClipboard,
  ofProjects,
  ofTemplates
};
inline constexpr int OptionsFolderCount = 6;

// Every value the dialog shows, in the settings' own units (metres, points, minutes).
struct TOptionsState {
  bool showGrid = false;
  std::array<double, 3> grid{};
  bool snapToGrid = false;
  std::array<double, 3> snap{};
  std::int32_t handleSize = 3;
  std::string dimensionFontName;
  std::int32_t dimensionFontSize = 10;
  std::string labelFontName;
  std::int32_t labelFontSize = 10;
  double clipDistance = 0;  // 0: off
  std::array<std::string, OptionsFolderCount> folders;
  std::int32_t startup = 0;
  bool autorestore = true;
  std::int32_t autosaveInterval = 5;
  bool autosave = false;
  const TVersionClass* writeVersion = nullptr;
  bool print = true;
  bool printFrame = true;
  std::int32_t printAlign = 3;
};

// The settings and data as the dialog shows them.
TOptionsState ReadOptionsState(const TOptionsData& data);
// Writes the state into the settings and data.
void WriteOptionsState(const TOptionsState& state, TOptionsData& data);
// The library tab kind whose caption names the folder.
TLibraryTabKind OptionsFolderKind(TOptionsFolder folder);

// Asks the user for a folder: the prompt, the folder to start in; nullopt when cancelled.
using TFolderChooser = std::function<std::optional<std::string>(QWidget* parent, const std::string& prompt,
                                                                const std::string& folder)>;

class TFontSampleBox;

class TOptionsForm : public TMultiMonitorForm {
 public:
  TOptionsForm();
  ~TOptionsForm() override;

  void setData(const TOptionsData& data);
  TOptionsData getData();
  // Fired by OK and Apply; the caller takes the values with getData.
  void setOnChange(TNotifyEvent handler) { _onChange = std::move(handler); }
  // The chooser the browse buttons use; the default is the toolkit's folder dialog.
  void setFolderChooser(TFolderChooser chooser) { _folderChooser = std::move(chooser); }

  // The controls, for the main window's tests and the look of the dialog.
  QTabWidget* pages() const { return _pages; }
  QPushButton* okButton() const { return _ok; }
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* applyButton() const { return _apply; }
  QComboBox* startUpComboBox() const { return StartUpComboBox; }
  QPushButton* fileExtensionsButton() const { return FileExtensionsButton; }
  QCheckBox* showGridCheck() const { return ShowGridCheck; }
  TUnitSpinEdit* gridSpin(int axis) const { return _gridSpins[axis]; }
  QCheckBox* gridLockCheck() const { return GridLockCheck; }
  QCheckBox* snapToGridCheck() const { return SnapToGridCheck; }
  TUnitSpinEdit* snapSpin(int axis) const { return _snapSpins[axis]; }
  QCheckBox* snapLockCheck() const { return SnapLockCheck; }
  QRadioButton* handleButton(int index) const { return _handleButtons[index]; }
  QComboBox* dimFontCombo() const { return DimFontCombo; }
  TIntSpinEdit* dimFontSizeSpin() const { return DimFontSizeSpin; }
  QComboBox* labelFontCombo() const { return LabelFontCombo; }
  TIntSpinEdit* labelFontSizeSpin() const { return LabelFontSizeSpin; }
  QCheckBox* throwCheck() const { return ThrowCheck; }
  TUnitSpinEdit* throwSpin() const { return ThrowSpin; }
  QCheckBox* printCheckBox() const { return PrintCheckBox; }
  QCheckBox* printFrameCheckBox() const { return PrintFrameCheckBox; }
  QComboBox* alignmentCombo() const { return AlignmentCombo; }
  QLineEdit* folderEdit(TOptionsFolder folder) const { return _folderEdits[folder]; }
  QLabel* folderLabel(TOptionsFolder folder) const { return _folderLabels[folder]; }
  QToolButton* browseButton(TOptionsFolder folder) const { return _browseButtons[folder]; }
  QCheckBox* autoSaveCheck() const { return AutoSaveCheck; }
  TIntSpinEdit* autoSaveIntervalSpin() const { return AutoSaveIntervalSpin; }
  QCheckBox* savModeCheck() const { return SAVModeCheck; }
  QWidget* versionPanel() const { return VersionPanel; }
  QComboBox* versionComboBox() const { return VersionComboBox; }
  TFormatSettingsFrame* formatSettingsFrame() const { return FormatSettingsFrame; }

  // The handlers of Apply and of a browse button.
  void apply();
  void browseFolder(TOptionsFolder folder);

 protected:
  void showEvent(QShowEvent* event) override;
  void accept() override;

 private:
  QWidget* makeGeneralPage();
  QWidget* makeEditPage();
  QWidget* makeDisplayPage();
  QWidget* makePrintPage();
  QWidget* makeFoldersPage();
  QWidget* makeSavePage();
  QGroupBox* makeStepsBox(const char* title, const char* onText, QCheckBox*& onCheck,
                          std::array<TUnitSpinEdit*, 3>& spins, QCheckBox*& lockCheck);
  void Changed();
  // A step spin changed: with its lock box ticked the value goes to the other two.
  void stepChanged(std::array<TUnitSpinEdit*, 3>& spins, QCheckBox* lockCheck, int axis);
  void enableControls();
  void fireChange();

  TNotifyEvent _onChange;
  TOptionsData _data;
  TBinaryLock _lock;
  TFolderChooser _folderChooser;

  QTabWidget* _pages;
  QDialogButtonBox* _buttons;
  QPushButton* _ok;
  QPushButton* _cancel;
  QPushButton* _apply;
  QComboBox* StartUpComboBox;
  QPushButton* FileExtensionsButton;
  QCheckBox* ShowGridCheck;
  std::array<TUnitSpinEdit*, 3> _gridSpins{};
  QCheckBox* GridLockCheck;
  QCheckBox* SnapToGridCheck;
  std::array<TUnitSpinEdit*, 3> _snapSpins{};
  QCheckBox* SnapLockCheck;
  QButtonGroup* HandlesRadioGroup;
  std::array<QRadioButton*, 3> _handleButtons{};
  QComboBox* DimFontCombo;
  TIntSpinEdit* DimFontSizeSpin;
  TFontSampleBox* DimFontHSample;
  TFontSampleBox* DimFontVSample;
  QComboBox* LabelFontCombo;
  TIntSpinEdit* LabelFontSizeSpin;
  TFontSampleBox* LabelFontSample;
  QCheckBox* ThrowCheck;
  TUnitSpinEdit* ThrowSpin;
  QCheckBox* PrintCheckBox;
  QCheckBox* PrintFrameCheckBox;
  QComboBox* AlignmentCombo;
  std::array<QLabel*, OptionsFolderCount> _folderLabels{};
  std::array<QLineEdit*, OptionsFolderCount> _folderEdits{};
  std::array<QToolButton*, OptionsFolderCount> _browseButtons{};
  QCheckBox* AutoSaveCheck;
  TIntSpinEdit* AutoSaveIntervalSpin;
  QCheckBox* SAVModeCheck;
  QWidget* VersionPanel;
  QComboBox* VersionComboBox;
  TFormatSettingsFrame* FormatSettingsFrame;
};

TOptionsForm* GetOptionsForm();

}  // namespace quorix
