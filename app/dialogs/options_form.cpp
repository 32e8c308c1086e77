/*
 * Builds the tabbed options dialog and carries settings between global variables and its widgets,
 * with a TOptionsState as the halfway form. setData reads the globals and fills the widgets, and
 * getData reads the widgets and writes the globals back. In between, a user's edit reaches Changed
 * or stepChanged, which enables Apply, while OK and Apply only run the owner's callback. The
 * shared _lock tells filling from editing: while setData or a step copy holds it, change signals
 * are ignored. setData has to run before getData, which starts from the TOptionsData kept there.
 */
#include "app/dialogs/options_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dialogs/file_associations.h"
#include "app/dialogs/format_settings_frame.h"
#include "app/startup/program_settings.h"
#include "core/base/rtl_math.h"
#include "core/config/paths.h"
#include "core/raster/graphics_colors.h"
#include "editor/forms/editor_form_settings.h"
#include "editor/partsed_transforms.h"
#include "library/window/thread_form.h"
#include "render/data/renderer_handles.h"
#include "render/data/renderer_labels.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_labels.h"
#include "render/software/scene_scan.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

TOptionsForm* gOptionsForm = nullptr;

constexpr int kMinFontSize = 4;
constexpr int kMaxFontSize = 72;
constexpr int kMaxAutoSaveInterval = 120;
// Lower limit for grid and snap steps, so that a zero or negative step cannot be entered.
constexpr long double kMinStep = 0.01L;
// Applied with both signs: the wall distance runs from -100 to 100.
constexpr long double kThrowLimit = 100;

// The folder variables behind the Folders page, by TOptionsFolder.
std::array<std::string*, OptionsFolderCount> FolderVariables() {
  // Pointers rather than values, so one table serves both reading and writing. The order must
  // match TOptionsFolder and the table in OptionsFolderKind, because all are indexed by it; a swap
  // here would save one folder's path into another's variable.
  return {&MaterialsFolder, &FurnitureFolder, &ElementsFolder,
          &VariaFolder,     &ProjectsFolder,  &TemplatesFolder};
}

// Indexed like the step arrays, whose elements 0, 1 and 2 are x, y and z of the snap steps.
constexpr std::array<const char*, 3> kAxisLabels = {"Ширина", "Высота", "Глубина"};

// Compares the second and third step with the first. setData uses the answer to decide whether the
// "same values" box may stay checked.
bool SameSteps(const std::array<double, 3>& steps) {
  return SameValue(steps[0], steps[1]) && SameValue(steps[0], steps[2]);
}

// The default folder chooser, which the constructor stores in _folderChooser. Qt returns an empty
// string when the user cancels, and that becomes nullopt, so browseFolder leaves the edit alone.
std::optional<std::string> ChooseFolderWithDialog(QWidget* parent, const std::string& prompt,
                                                  const std::string& folder) {
  const QString chosen = QFileDialog::getExistingDirectory(parent, QString::fromStdString(prompt),
                                                           QString::fromStdString(folder));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

QWidget* Page(QLayout* layout) {
  auto* page = new QWidget;
  // Setting the layout makes the page the parent of the widgets already in it. That is why the
  // page makers can create widgets without a parent and still have them deleted with the form.
  page->setLayout(layout);
  return page;
}

// The parent may be null when the label goes straight into a layout, which then gives it one.
QLabel* WarningLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(128, 0, 0));  // maroon
  label->setPalette(palette);
  return label;
}

}  // namespace

// A font sample: the dialog paints it through its painter function.
class TFontSampleBox : public QWidget {
 public:
  using TPainter = std::function<void(QPainter& painter, QSize size)>;
  TFontSampleBox(TPainter painter, QWidget* parent) : QWidget(parent), _painter(std::move(painter)) {
    // Qt fills the box with the palette's input-field colour before each paint, so the painter
    // function draws only the sample itself.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Called on each repaint with the current size, and with no check for an empty function, so
    // the box must be given a real painter.
    _painter(painter, size());
  }

 private:
  TPainter _painter;
};

// Only showGrid comes from data; the rest is read from globals at the moment of the call. Two
// calls with the same data can therefore give different states.
TOptionsState ReadOptionsState(const TOptionsData& data) {
  TOptionsState state;
  state.showGrid = data.odShowGrid;
  state.grid = GridSteps;
  state.snapToGrid = ProgramSettings.edit.snapToGrid;
  state.snap = {SnapGridSteps.x, SnapGridSteps.y, SnapGridSteps.z};
  state.handleSize = HandleSize;
  state.dimensionFontName = DimensionFontName;
  state.dimensionFontSize = DimensionFontSize;
  state.labelFontName = LabelFontName;
  state.labelFontSize = LabelFontSize;
  state.clipDistance = WallHidingDistance;
  const auto variables = FolderVariables();
  for (int i = 0; i < OptionsFolderCount; ++i) state.folders[i] = *variables[i];
  state.startup = ProgramSettings.general.startup;
  state.autorestore = ProgramSettings.general.autorestore;
  state.autosaveInterval = ProgramSettings.general.autosaveInterval;
  state.autosave = ProgramSettings.general.autosave;
  state.writeVersion = FileWriteVersion;
  state.print = ProgramSettings.info.print;
  state.printFrame = ProgramSettings.info.printFrame;
  state.printAlign = ProgramSettings.info.printAlign;
  return state;
}

// The reverse of ReadOptionsState, effective at once for all code that reads these globals. A
// field added to one of the two functions must be added to the other, or it is lost on the way.
void WriteOptionsState(const TOptionsState& state, TOptionsData& data) {
  data.odShowGrid = state.showGrid;
  GridSteps = state.grid;
  ProgramSettings.edit.snapToGrid = state.snapToGrid;
  SnapGridSteps = {state.snap[0], state.snap[1], state.snap[2]};
  HandleSize = state.handleSize;
  DimensionFontName = state.dimensionFontName;
  DimensionFontSize = state.dimensionFontSize;
  LabelFontName = state.labelFontName;
  LabelFontSize = state.labelFontSize;
  WallHidingDistance = state.clipDistance;
  const auto variables = FolderVariables();
  for (int i = 0; i < OptionsFolderCount; ++i) *variables[i] = state.folders[i];
  ProgramSettings.general.startup = state.startup;
  ProgramSettings.general.autorestore = state.autorestore;
  ProgramSettings.general.autosaveInterval = state.autosaveInterval;
  ProgramSettings.general.autosave = state.autosave;
  // A null version means nothing was chosen, and the version in force stays.
  if (state.writeVersion) FileWriteVersion = state.writeVersion;
  ProgramSettings.info.print = state.print;
  ProgramSettings.info.printFrame = state.printFrame;
  ProgramSettings.info.printAlign = state.printAlign;
}

TLibraryTabKind OptionsFolderKind(TOptionsFolder folder) {
  // Listed in the order of TOptionsFolder. The index is not checked, so folder must be below
  // OptionsFolderCount.
  static constexpr std::array<TLibraryTabKind, OptionsFolderCount> kinds = {
      TLibraryTabKind::ltMaterials, TLibraryTabKind::ltFurniture, TLibraryTabKind::ltElements,
      TLibraryTabKind::ltVaria,     TLibraryTabKind::ltProjects,  TLibraryTabKind::ltTemplates};
  return kinds[folder];
}

// The pages are built before the Apply button exists, and Changed uses that button. Each page
// maker therefore fills its lists and sets its limits before it connects the handlers; a combo box
// already signals a change when its first item is added.
TOptionsForm::TOptionsForm() : _folderChooser(ChooseFolderWithDialog) {
  setWindowTitle(kOptionsCaption);
  setObjectName("OptionsForm");
  _pages = new QTabWidget(this);
  _pages->addTab(makeGeneralPage(), "Общее");
  _pages->addTab(makeEditPage(), "Редактирование");
  _pages->addTab(makeDisplayPage(), "Вид");
  _pages->addTab(makePrintPage(), "Печать");
  _pages->addTab(makeFoldersPage(), "Расположение");
  _pages->addTab(makeSavePage(), "Сохранение");
  FormatSettingsFrame = new TFormatSettingsFrame;
  const int unitsPage = _pages->addTab(FormatSettingsFrame, "Ед.изм.");
  // The number formats are set elsewhere: their page stays out of reach.
  _pages->setTabVisible(unitsPage, false);
  // The hidden page still takes part: setData and getData call the frame as well, and a change
  // reported by it enables Apply.
  FormatSettingsFrame->setOnChanged([this] { Changed(); });
  _pages->setCurrentIndex(0);

  _buttons = new QDialogButtonBox(this);
  _ok = _buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  _cancel = _buttons->addButton(kOptionsCancel, QDialogButtonBox::RejectRole);
  _apply = _buttons->addButton(kOptionsApply, QDialogButtonBox::ApplyRole);
  _ok->setDefault(true);
  // Nothing to apply yet; Changed and stepChanged enable the button.
  _apply->setEnabled(false);
  connect(_ok, &QPushButton::clicked, this, &TOptionsForm::accept);
  connect(_cancel, &QPushButton::clicked, this, &TOptionsForm::reject);
  connect(_apply, &QPushButton::clicked, this, &TOptionsForm::apply);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_pages, 1);
  layout->addWidget(_buttons);
  setSizeGripEnabled(false);
}

TOptionsForm::~TOptionsForm() = default;

QWidget* TOptionsForm::makeGeneralPage() {
  auto* grid = new QGridLayout;
  StartUpComboBox = new QComboBox;
  // The items' positions are the stored startup values, so their order must not change.
  for (const char* item : kStartUpItems) StartUpComboBox->addItem(item);
  connect(StartUpComboBox, &QComboBox::currentIndexChanged, this, [this](int) { Changed(); });
  grid->addWidget(new QLabel("При запуске программы:"), 0, 0);
  grid->addWidget(StartUpComboBox, 0, 1);
  FileExtensionsButton = new QPushButton("Связать с *.sto, *.meb");
  // Written at once, whatever OK or Cancel do later.
  connect(FileExtensionsButton, &QPushButton::clicked, this,
          [] { RegisterFileAssociations(DefaultDataHome()); });
  grid->addWidget(new QLabel("Расширения файлов:"), 1, 0);
  grid->addWidget(FileExtensionsButton, 1, 1, Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(2, 1);
  return Page(grid);
}

// Makes one of the two step boxes, for the grid or for snapping. The controls are handed back
// through the reference parameters, which must be members of the form because the handlers go on
// using them after this call.
QGroupBox* TOptionsForm::makeStepsBox(const char* title, const char* onText, QCheckBox*& onCheck,
                                      std::array<TUnitSpinEdit*, 3>& spins, QCheckBox*& lockCheck) {
  auto* box = new QGroupBox(title);
  auto* grid = new QGridLayout(box);
  onCheck = new QCheckBox(onText, box);
  grid->addWidget(onCheck, 0, 0, 1, 2);
  for (int axis = 0; axis < 3; ++axis) {
    auto* spin = new TUnitSpinEdit(box);
    spin->setUseMinValue(true);
    spin->setMinValue(kMinStep);
    spin->setUseMaxValue(false);
    // Both spins and lockCheck are captured by reference: the lock box is created only after this
    // loop, and the handler has to see the final pointer, not the value it has now.
    spin->setOnChange([this, &spins, &lockCheck, axis](QObject*) { stepChanged(spins, lockCheck, axis); });
    spins[axis] = spin;
    grid->addWidget(new QLabel(kAxisLabels[axis], box), axis + 1, 0);
    grid->addWidget(spin, axis + 1, 1);
  }
  lockCheck = new QCheckBox("Одинаковые значения", box);
  grid->addWidget(lockCheck, 4, 0, 1, 2);
  connect(onCheck, &QCheckBox::toggled, this, [this](bool) {
    enableControls();
    Changed();
  });
  // Checking the box copies nothing by itself; the values are made equal at the next edit of a
  // step.
  connect(lockCheck, &QCheckBox::toggled, this, [this](bool) { Changed(); });
  return box;
}

QWidget* TOptionsForm::makeEditPage() {
  auto* layout = new QVBoxLayout;
  auto* steps = new QHBoxLayout;
  steps->addWidget(makeStepsBox("&Сетка", "Показать", ShowGridCheck, _gridSpins, GridLockCheck));
  steps->addWidget(makeStepsBox("&Привязка к сетке", "Вкл", SnapToGridCheck, _snapSpins, SnapLockCheck));
  layout->addLayout(steps);
  auto* handles = new QGroupBox("&Маркеры выделения");
  auto* row = new QHBoxLayout(handles);
  HandlesRadioGroup = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    _handleButtons[i] = new QRadioButton(kHandleItems[i], handles);
    // The ids 0, 1 and 2 stand for handle sizes 2, 3 and 4; setData subtracts the 2 and getData
    // adds it back.
    HandlesRadioGroup->addButton(_handleButtons[i], i);
    row->addWidget(_handleButtons[i]);
  }
  // Choosing another button signals twice, once for the button going off and once for the one
  // going on. Only the second counts.
  connect(HandlesRadioGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) Changed();
  });
  layout->addWidget(handles);
  layout->addStretch(1);
  return Page(layout);
}

QWidget* TOptionsForm::makeDisplayPage() {
  // The font list is read and sorted once and then shared by both font combo boxes.
  const QStringList families = [] {
    QStringList list = QFontDatabase::families();
    list.sort(Qt::CaseInsensitive);
    return list;
  }();
  const auto fontCombo = [&] {
    auto* combo = new QComboBox;
    combo->addItems(families);
    return combo;
  };
  const auto sizeSpin = [] {
    auto* spin = new TIntSpinEdit;
    spin->setMinValue(kMinFontSize);
    spin->setMaxValue(kMaxFontSize);
    return spin;
  };
  auto* layout = new QVBoxLayout;

  auto* dimensions = new QGroupBox("&Размерные линии");
  auto* dimGrid = new QGridLayout(dimensions);
  DimFontCombo = fontCombo();
  DimFontSizeSpin = sizeSpin();
  // Reads the controls at the time of painting, so the samples show the current choice. It is
  // copied into the painters and holds only the form pointer, so it stays valid after this
  // function returns.
  const auto dimFont = [this] {
    return std::pair(DimFontCombo->currentText().toStdString(), DimFontSizeSpin->getValue());
  };
  DimFontHSample = new TFontSampleBox(
      [dimFont](QPainter& painter, QSize size) {
        const int w = size.width(), h = size.height();
        painter.drawLine(0, h - 5, w - 1, h - 5);
        painter.drawLine(0, h - 9, 0, h);
        painter.drawLine(w - 1, h - 9, w - 1, h);
        const IPtr<ITextLabels> labels = new_text_label_list();
        TTextLabelRec label;
        // The label stands at the middle of the line and shows the box's own width: a box 160 by
        // 48 shows "160" at (80, 43).
        label.labelPosition = {w / 2, h - 5};
        label.labelText = std::to_string(w);
        label.labelOrientation = tloHorizontal;
        labels->add(label);
        const auto [name, points] = dimFont();
        DrawTextLabels(*labels, painter, clBlack, 0, false, points, name);
      },
      dimensions);
  DimFontVSample = new TFontSampleBox(
      [dimFont](QPainter& painter, QSize size) {
        const int w = size.width(), h = size.height();
        // The same drawing turned upright: in a box 48 wide and 90 high the line lies at x = 43,
        // and the label "90" stands at (43, 45).
        painter.drawLine(w - 5, 0, w - 5, h - 1);
        painter.drawLine(w - 9, 0, w, 0);
        painter.drawLine(w - 9, h - 1, w, h - 1);
        const IPtr<ITextLabels> labels = new_text_label_list();
        TTextLabelRec label;
        label.labelPosition = {w - 5, h / 2};
        label.labelText = std::to_string(h);
        label.labelOrientation = tloVertical;
        labels->add(label);
        const auto [name, points] = dimFont();
        DrawTextLabels(*labels, painter, clBlack, 0, false, points, name);
      },
      dimensions);
  DimFontHSample->setMinimumSize(160, 48);
  DimFontVSample->setMinimumSize(48, 90);
  dimGrid->addWidget(DimFontCombo, 0, 0);
  dimGrid->addWidget(DimFontSizeSpin, 0, 1);
  dimGrid->addWidget(DimFontHSample, 1, 0, 1, 2);
  dimGrid->addWidget(DimFontVSample, 0, 2, 2, 1);
  dimGrid->setColumnStretch(0, 1);
  layout->addWidget(dimensions);

  auto* names = new QGroupBox("&Наименование");
  auto* nameGrid = new QGridLayout(names);
  LabelFontCombo = fontCombo();
  LabelFontSizeSpin = sizeSpin();
  LabelFontSample = new TFontSampleBox(
      [this](QPainter& painter, QSize size) {
        const IPtr<ITextLabels> labels = new_text_label_list();
        TTextLabelRec label;
        label.labelPosition = {size.width() / 2, size.height() / 2};
        label.labelText = kLabelFontSampleText;
        label.labelOrientation = tloHorizontal;
        labels->add(label);
        DrawTextLabels(*labels, painter, clBlack, 0, true, LabelFontSizeSpin->getValue(),
                       LabelFontCombo->currentText().toStdString());
      },
      names);
  LabelFontSample->setMinimumSize(160, 48);
  nameGrid->addWidget(LabelFontCombo, 0, 0);
  nameGrid->addWidget(LabelFontSizeSpin, 0, 1);
  nameGrid->addWidget(LabelFontSample, 1, 0, 1, 2);
  nameGrid->setColumnStretch(0, 1);
  layout->addWidget(names);

  // The repaint is requested even while setData holds the lock; only the enabling of Apply is held
  // back then.
  const auto repaintDimensions = [this] {
    DimFontHSample->update();
    DimFontVSample->update();
    Changed();
  };
  const auto repaintNames = [this] {
    LabelFontSample->update();
    Changed();
  };
  // Connected only now, when both samples exist, as the handler repaints them.
  connect(DimFontCombo, &QComboBox::currentIndexChanged, this,
          [repaintDimensions](int) { repaintDimensions(); });
  DimFontSizeSpin->setOnChange([repaintDimensions](QObject*) { repaintDimensions(); });
  connect(LabelFontCombo, &QComboBox::currentIndexChanged, this, [repaintNames](int) { repaintNames(); });
  LabelFontSizeSpin->setOnChange([repaintNames](QObject*) { repaintNames(); });

  auto* walls = new QGroupBox("&Стены");
  auto* wallRow = new QHBoxLayout(walls);
  ThrowCheck = new QCheckBox("Скрыть элемент, расположенный за стеной далее, чем", walls);
  ThrowSpin = new TUnitSpinEdit(walls);
  // Negative distances are allowed, and zero is what the setting uses for "off", so the check box
  // and not the sign tells whether hiding is on.
  ThrowSpin->setMinValue(-kThrowLimit);
  ThrowSpin->setMaxValue(kThrowLimit);
  wallRow->addWidget(ThrowCheck);
  wallRow->addWidget(ThrowSpin);
  connect(ThrowCheck, &QCheckBox::toggled, this, [this](bool) {
    enableControls();
    Changed();
  });
  ThrowSpin->setOnChange([this](QObject*) { Changed(); });
  layout->addWidget(walls);
  layout->addStretch(1);
  return Page(layout);
}

QWidget* TOptionsForm::makePrintPage() {
  auto* layout = new QVBoxLayout;
  PrintCheckBox = new QCheckBox("Выводить штамп проекта");
  PrintFrameCheckBox = new QCheckBox("Выводить рамку чертежа");
  AlignmentCombo = new QComboBox;
  for (const char* item : kAlignmentItems) AlignmentCombo->addItem(item);
  // The stamp box only enables its corner.
  connect(PrintCheckBox, &QCheckBox::toggled, this, [this](bool on) { AlignmentCombo->setEnabled(on); });
  connect(PrintFrameCheckBox, &QCheckBox::toggled, this, [this](bool) { Changed(); });
  connect(AlignmentCombo, &QComboBox::currentIndexChanged, this, [this](int) { Changed(); });
  auto* stamp = new QHBoxLayout;
  stamp->addWidget(PrintCheckBox);
  stamp->addWidget(AlignmentCombo, 1);
  layout->addLayout(stamp);
  layout->addWidget(PrintFrameCheckBox);
  layout->addStretch(1);
  return Page(layout);
}

QWidget* TOptionsForm::makeFoldersPage() {
  auto* grid = new QGridLayout;
  // The rows in the order of the library's tabs; each button's tag is its folder.
  constexpr std::array<TOptionsFolder, OptionsFolderCount> rows = {ofFurniture, ofElements, ofMaterials,
                                                                   ofClipboard, ofProjects, ofTemplates};
  // Each folder takes two grid rows, the label above and the edit with its button below: the third
  // folder, with row = 2, fills grid rows 4 and 5.
  int row = 0;
  for (TOptionsFolder folder : rows) {
    // Left without text here; showEvent fills in the names.
    _folderLabels[folder] = new QLabel;
    _folderEdits[folder] = new QLineEdit;
    _browseButtons[folder] = new QToolButton;
    _browseButtons[folder]->setText("...");
    _browseButtons[folder]->setProperty("Tag", int(folder));
    // Also sent when code sets the text, so setData must hold the lock while it fills these edits.
    connect(_folderEdits[folder], &QLineEdit::textChanged, this, [this](const QString&) { Changed(); });
    connect(_browseButtons[folder], &QToolButton::clicked, this, [this, folder] { browseFolder(folder); });
    grid->addWidget(_folderLabels[folder], row * 2, 0, 1, 2);
    grid->addWidget(_folderEdits[folder], row * 2 + 1, 0);
    grid->addWidget(_browseButtons[folder], row * 2 + 1, 1);
    ++row;
  }
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(row * 2, 1);
  return Page(grid);
}

QWidget* TOptionsForm::makeSavePage() {
  auto* layout = new QVBoxLayout;
  auto* autosave = new QHBoxLayout;
  AutoSaveCheck = new QCheckBox("Автоматическое сохранение проекта каждые ");
  AutoSaveIntervalSpin = new TIntSpinEdit;
  AutoSaveIntervalSpin->setMinValue(1);
  AutoSaveIntervalSpin->setMaxValue(kMaxAutoSaveInterval);
  autosave->addWidget(AutoSaveCheck);
  autosave->addWidget(AutoSaveIntervalSpin);
  autosave->addWidget(new QLabel("мин"));
  autosave->addStretch(1);
  layout->addLayout(autosave);
  layout->addWidget(WarningLabel("ВНИМАНИЕ:", nullptr));
  layout->addWidget(new QLabel("Для выполнения этой функции проект должен иметь название."));
  connect(AutoSaveCheck, &QCheckBox::toggled, this, [this](bool) {
    enableControls();
    Changed();
  });
  AutoSaveIntervalSpin->setOnChange([this](QObject*) { Changed(); });
  // Continuous saving is not offered; its setting still passes through.
  SAVModeCheck = new QCheckBox("Непрерывное сохранение");
  // The hidden box carries the autorestore setting from setData to getData, so saving the options
  // does not change it.
  SAVModeCheck->setVisible(false);
  connect(SAVModeCheck, &QCheckBox::toggled, this, [this](bool) { Changed(); });
  layout->addWidget(SAVModeCheck);

  VersionPanel = new QWidget;
  auto* version = new QVBoxLayout(VersionPanel);
  version->setContentsMargins(0, 12, 0, 0);
  VersionComboBox = new QComboBox(VersionPanel);
  // Each item holds its version as a const void* variant. findData in setData and the cast in
  // getData depend on exactly this type, so all three places must change together.
  for (const TFileVersion& item : ListFileVersions(false))
    VersionComboBox->addItem(QString::fromStdString(item.text),
                             QVariant::fromValue(static_cast<const void*>(item.version)));
  connect(VersionComboBox, &QComboBox::currentIndexChanged, this, [this](int) { Changed(); });
  auto* versionRow = new QHBoxLayout;
  versionRow->addWidget(new QLabel("Сохранить проект в версии:", VersionPanel));
  versionRow->addWidget(VersionComboBox);
  versionRow->addStretch(1);
  version->addLayout(versionRow);
  version->addWidget(WarningLabel("ВНИМАНИЕ:", VersionPanel));
  auto* warning = new QLabel(
      "Сохранение проекта в старых версиях приведет к потере специфичных данных проекта, доступных в текущей "
      "версии программы.",
      VersionPanel);
  warning->setWordWrap(true);
  version->addWidget(warning);
  // Decided once, when the form is built. With the panel hidden the combo box is still filled and
  // read, so the write version is kept.
  VersionPanel->setVisible(EditorFormSettings.developersMode);
  layout->addWidget(VersionPanel);
  layout->addStretch(1);
  return Page(layout);
}

void TOptionsForm::Changed() {
  // Locked means that setData or stepChanged is setting the widgets, not the user.
  if (_lock.locked()) return;
  _apply->setEnabled(true);
}

// Runs when a step spin changes, and copies the value to the other two if the lock box is checked.
// With the box on, typing 0.5 as the width calls setValue(0.5) on height and depth; a handler this
// sets off comes back here, finds the lock taken and returns, so the copying cannot go round in
// circles.
void TOptionsForm::stepChanged(std::array<TUnitSpinEdit*, 3>& spins, QCheckBox* lockCheck, int axis) {
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;  // a copy of ours, or the dialog being filled
  // Done directly because Changed would return at once: this call itself holds the lock.
  _apply->setEnabled(true);
  // An edit the user has just emptied holds no value yet, so the other two keep theirs.
  if (!lockCheck->isChecked() || spins[axis]->text().isEmpty()) return;
  const long double value = spins[axis]->getValue();
  for (int other = 0; other < 3; ++other)
    if (other != axis) spins[other]->setValue(value);
}

// Sets the dependent controls from their check boxes. It only reads check boxes and enables or
// disables, so it can be called at any time once all pages are built.
void TOptionsForm::enableControls() {
  const bool grid = ShowGridCheck->isChecked();
  for (TUnitSpinEdit* spin : _gridSpins) spin->setEnabled(grid);
  GridLockCheck->setEnabled(grid);
  const bool snap = SnapToGridCheck->isChecked();
  for (TUnitSpinEdit* spin : _snapSpins) spin->setEnabled(snap);
  SnapLockCheck->setEnabled(snap);
  ThrowSpin->setEnabled(ThrowCheck->isChecked());
  AutoSaveIntervalSpin->setEnabled(AutoSaveCheck->isChecked());
  AlignmentCombo->setEnabled(PrintCheckBox->isChecked());
}

void TOptionsForm::setData(const TOptionsData& data) {
  // Kept as the starting point for getData, which writes the new showGrid into it and returns it.
  _data = data;
  const TOptionsState state = ReadOptionsState(data);
  {
    // Filling is no change of the user's: no copies between the step spins, no Apply.
    TBinaryLock::TGuard guard(_lock);
    ShowGridCheck->setChecked(state.showGrid);
    for (int axis = 0; axis < 3; ++axis) _gridSpins[axis]->setValue(state.grid[axis]);
    // Differing steps uncheck the box, as otherwise the next edit would level them. With equal
    // steps the box keeps the user's earlier choice, which is not among the stored settings.
    if (!SameSteps(state.grid)) GridLockCheck->setChecked(false);
    SnapToGridCheck->setChecked(state.snapToGrid);
    for (int axis = 0; axis < 3; ++axis) _snapSpins[axis]->setValue(state.snap[axis]);
    if (!SameSteps(state.snap)) SnapLockCheck->setChecked(false);

    // Sizes 2, 3 and 4 select buttons 0, 1 and 2. With another size, such as 7, no button is left
    // checked, and getData then keeps the size.
    const int handle = state.handleSize - 2;
    if (handle >= 0 && handle < 3) {
      _handleButtons[handle]->setChecked(true);
    } else if (QAbstractButton* checked = HandlesRadioGroup->checkedButton()) {
      // An exclusive group does not let its checked button be unchecked, so exclusiveness is
      // lifted for a moment.
      HandlesRadioGroup->setExclusive(false);
      checked->setChecked(false);
      HandlesRadioGroup->setExclusive(true);
    }

    // MatchFixedString compares whole names without regard to case. A font that is not installed
    // gives -1 and leaves the box without a choice.
    DimFontCombo->setCurrentIndex(
        DimFontCombo->findText(QString::fromStdString(state.dimensionFontName), Qt::MatchFixedString));
    DimFontSizeSpin->setValue(state.dimensionFontSize);
    LabelFontCombo->setCurrentIndex(
        LabelFontCombo->findText(QString::fromStdString(state.labelFontName), Qt::MatchFixedString));
    LabelFontSizeSpin->setValue(state.labelFontSize);

    // Zero means that hiding is off; the spin then keeps its last value, ready for when the box is
    // checked again.
    ThrowCheck->setChecked(state.clipDistance != 0);
    if (state.clipDistance != 0) ThrowSpin->setValue(state.clipDistance);

    // Paths are shown in their collapsed form, and getData expands them again.
    for (int i = 0; i < OptionsFolderCount; ++i)
      _folderEdits[i]->setText(QString::fromStdString(collapse_program_folder(state.folders[i])));

    // An unknown startup value shows no choice, which getData takes as "keep the setting".
    StartUpComboBox->setCurrentIndex(
        state.startup >= 0 && state.startup < StartUpComboBox->count() ? state.startup : -1);
    SAVModeCheck->setChecked(state.autorestore);
    // A stored interval beyond the spin's limit is cut to it: 500 becomes 120.
    AutoSaveIntervalSpin->setValue(
        std::clamp(state.autosaveInterval, 0, AutoSaveIntervalSpin->getMaxValue()));
    AutoSaveCheck->setChecked(state.autosave);

    // A null or unlisted version gives -1, and getData then leaves the version as it is.
    VersionComboBox->setCurrentIndex(
        VersionComboBox->findData(QVariant::fromValue(static_cast<const void*>(state.writeVersion))));

    PrintCheckBox->setChecked(state.print);
    PrintFrameCheckBox->setChecked(state.printFrame);
    // Brings any number into 0 to 3. C++ keeps the sign of the remainder, hence the added 4: -1
    // gives 3, and 5 gives 1.
    AlignmentCombo->setCurrentIndex(((state.printAlign % 4) + 4) % 4);
    // Needed although the toggled handlers call it too: a box already in the right state sends no
    // signal.
    enableControls();
    // Still under the lock, so a change reported by the frame does not enable Apply.
    FormatSettingsFrame->setData();
  }
  DimFontHSample->update();
  DimFontVSample->update();
  LabelFontSample->update();
  // Clears what edits before this filling may have left, since the same form can be filled again.
  _apply->setEnabled(false);
}

// More than a getter: it writes the widgets' values to the globals and disables Apply. It begins
// with a fresh read of the globals, so a setting with no valid choice in its widget keeps its
// present value.
TOptionsData TOptionsForm::getData() {
  TOptionsState state = ReadOptionsState(_data);
  state.showGrid = ShowGridCheck->isChecked();
  for (int axis = 0; axis < 3; ++axis) state.grid[axis] = static_cast<double>(_gridSpins[axis]->getValue());
  state.snapToGrid = SnapToGridCheck->isChecked();
  for (int axis = 0; axis < 3; ++axis) state.snap[axis] = static_cast<double>(_snapSpins[axis]->getValue());
  // No choice keeps the size the handles have.
  if (const int handle = HandlesRadioGroup->checkedId(); handle >= 0) state.handleSize = handle + 2;
  state.dimensionFontName =
      DimFontCombo->currentIndex() >= 0 ? DimFontCombo->currentText().toStdString() : "";
  state.dimensionFontSize = DimFontSizeSpin->getValue();
  state.labelFontName =
      LabelFontCombo->currentIndex() >= 0 ? LabelFontCombo->currentText().toStdString() : "";
  state.labelFontSize = LabelFontSizeSpin->getValue();
  // An unchecked box is stored as zero, whatever the disabled spin shows; setData reads zero back
  // as unchecked.
  state.clipDistance = ThrowCheck->isChecked() ? static_cast<double>(ThrowSpin->getValue()) : 0;
  for (int i = 0; i < OptionsFolderCount; ++i) {
    // Trimmed first, so an edit holding only spaces counts as empty.
    const std::string text = _folderEdits[i]->text().trimmed().toStdString();
    // An emptied edit would make the root folder the library: the folder stays.
    if (!text.empty()) state.folders[i] = expand_program_folder(text);
  }
  // -1 means that nothing is selected, and the startup value read above stays.
  if (StartUpComboBox->currentIndex() >= 0) state.startup = StartUpComboBox->currentIndex();
  state.autorestore = SAVModeCheck->isChecked();
  state.autosaveInterval = AutoSaveIntervalSpin->getValue();
  state.autosave = AutoSaveCheck->isChecked();
  if (VersionComboBox->currentIndex() >= 0)
    state.writeVersion =
        static_cast<const TVersionClass*>(VersionComboBox->currentData().value<const void*>());
  state.print = PrintCheckBox->isChecked();
  state.printFrame = PrintFrameCheckBox->isChecked();
  // Without a selection the index is -1, which is stored as the first corner, 0.
  state.printAlign = std::max(0, AlignmentCombo->currentIndex());
  WriteOptionsState(state, _data);
  FormatSettingsFrame->getData();
  _apply->setEnabled(false);
  return _data;
}

// Tells the owner that the values are to be taken. Nothing is saved here: the settings change only
// when getData is called. Without a callback this does nothing.
void TOptionsForm::fireChange() {
  if (_onChange) _onChange(this);
}

void TOptionsForm::apply() {
  fireChange();
  // Disabled here as well, so the button goes off even if the callback did not call getData.
  _apply->setEnabled(false);
}

// The callback runs before the dialog closes, and also when nothing was changed.
void TOptionsForm::accept() {
  fireChange();
  TMultiMonitorForm::accept();
}

void TOptionsForm::browseFolder(TOptionsFolder folder) {
  QLineEdit* edit = _folderEdits[folder];
  const std::string prompt =
      FormatText(kBrowseFolderPrompt, {std::string_view(LibraryTabName(OptionsFolderKind(folder)))});
  // Starts from the path now in the edit, even one not yet applied, expanded because the chooser
  // needs a full path.
  const std::string start = expand_program_folder(edit->text().toStdString());
  // An empty chooser counts as a cancelled choice.
  const std::optional<std::string> chosen =
      _folderChooser ? _folderChooser(this, prompt, start) : std::nullopt;
  if (!chosen) return;
  edit->setText(QString::fromStdString(collapse_program_folder(*chosen)));
  // Choosing the folder already shown leaves the text the same and sends no textChanged, so Apply
  // is enabled here in any case.
  Changed();
}

void TOptionsForm::showEvent(QShowEvent* event) {
  TMultiMonitorForm::showEvent(event);
  // The names are read again at each showing, so a library tab renamed in the meantime appears
  // under its current name.
  for (int i = 0; i < OptionsFolderCount; ++i) {
    const auto folder = TOptionsFolder(i);
    _folderLabels[folder]->setText(QString::fromStdString(LibraryTabName(OptionsFolderKind(folder))));
  }
  if (QWidget* page = _pages->currentWidget()) {
    for (QWidget* child : page->findChildren<QWidget*>()) {
      // Focus goes to the first child of the open page that can be reached with Tab. Visibility is
      // asked relative to the page, which passes over hidden controls such as the continuous
      // saving box without depending on whether the window itself is on screen.
      if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(page) && child->isEnabled()) {
        child->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
}

TOptionsForm* GetOptionsForm() {
  return CreateFormOnce(gOptionsForm);
}

}  // namespace quorix
