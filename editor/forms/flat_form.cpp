/*
 * Edits one record of part properties that can stand for several selected parts. A set of field
 * marks tells which values count: on loading, an unmarked field shows as blank or undecided, and
 * while editing, each change marks its own field. Signals raised by loading are held off by a
 * filling flag, which must be set around code that changes the controls. Apply and OK call the
 * change handler when something is pending, and the handler fetches the record with getData. The
 * material mapping takes its own path through the embedded frame, which reads and writes the
 * selected parts directly.
 */
#include "editor/forms/flat_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "automation/binder/radio_group.h"
#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "editor/forms/edit_material_frame.h"
#include "editor/forms/editor_form_settings.h"
#include "editor/forms/form_slots.h"
#include "editor/forms/material_property_form.h"
#include "editor/forms/size_spins.h"
#include "editor/forms/texture_preview.h"
#include "prices/model/prices.h"
#include "ui/forms/create_form.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

TFlatForm* gFlatForm = nullptr;

// The position in this list is cast to TMaterialRotation in getData, so the order must match that
// enumeration.
constexpr std::array<const char*, 3> kOrientations = {"поменять в зависимости от угла вращения материала",
                                                      "не менять", "поменять длину с шириной"};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Replaces each "%s" in the format, and inserts the value as it is.
QString Formatted(const char* format, const QString& value) {
  return QString::fromUtf8(format).replace("%s", value);
}

// A length in the "input" format with its unit.
QString InputLength(double value) {
  // Without format settings the bare number is shown. Otherwise the unit is appended when the
  // format does not write it already, which keeps it from appearing twice.
  if (!InputFormatSettings) return QString::number(value);
  std::string text = InputFormatSettings->formatValue(1, value);
  if (!(InputFormatSettings->getFlags() & ffUnits)) {
    if (const IPtr<IFormatUnits> units = InputFormatSettings->getUnits()) text += units->getUnitText(1);
  }
  return Q(text);
}

// The third state can be reached by clicking just when the box was loaded as undecided. A box
// loaded with a definite value then switches between on and off.
void ShowCheck(QCheckBox* check, Qt::CheckState state) {
  check->setTristate(state == Qt::PartiallyChecked);
  check->setCheckState(state);
}

TUnitSpinEdit* FreeSpin(QWidget* parent) {
  auto* spin = new TUnitSpinEdit(parent);
  spin->setUseMinValue(false);
  spin->setUseMaxValue(false);
  return spin;
}

// The measure list, built again as it drops down: the "reports" units may have changed.
class TMeasureComboBox final : public QComboBox {
 public:
  TMeasureComboBox(QWidget* parent, std::function<void()> rebuild)
      : QComboBox(parent), _rebuild(std::move(rebuild)) {}
  void showPopup() override {
    // The rebuild has to come first, since the base call opens the list with the entries it finds.
    _rebuild();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> _rebuild;
};

TIntSpinEdit* EdgeSpin(QWidget* parent) {
  auto* spin = new TIntSpinEdit(parent);
  spin->setMinValue(0);
  spin->setMaxValue(2);
  return spin;
}

}  // namespace

// An entry's position is its measure: 0 is the piece, and 1 to 3 are the unit raised to that
// power. Missing units therefore give empty entries and not a shorter list, while missing report
// settings leave the piece alone.
std::vector<std::string> MeasureListEntries() {
  std::vector<std::string> entries{std::string("\t") + kPieceUnit};
  if (!ReportFormatSettings) return entries;
  const IPtr<IFormatUnits> units = ReportFormatSettings->getUnits();
  for (TFormatExponent exponent = 1; exponent <= 3; ++exponent)
    entries.emplace_back(units ? std::string(Trim(units->getUnitText(exponent))) : std::string());
  return entries;
}

// An unmarked field shows as undecided whatever value the record holds for it.
Qt::CheckState FieldCheckState(const TPartData& data, TPartDataField field, bool value) {
  if (!HasPartDataField(data, field)) return Qt::PartiallyChecked;
  return value ? Qt::Checked : Qt::Unchecked;
}

// Builds the six sheets, then the buttons, and connects the signals once the controls exist. Apply
// starts disabled because nothing has been edited.
TFlatForm::TFlatForm() {
  setWindowTitle(kFlatFormCaption);
  LockedCheck = new QCheckBox("Заблокировать", this);
  _pages = new QTabWidget(this);
  // The index in this array is the page number that setPage and getPage use. It stays fixed even
  // when a tab is taken out.
  for (std::size_t n = 0; n < _sheets.size(); ++n) _sheets[n] = new QWidget(this);

  // Общее
  auto* general = new QFormLayout(_sheets[0]);
  NameComboBox = new QComboBox(_sheets[0]);
  NameComboBox->setEditable(true);
  NameComboBox->setInsertPolicy(QComboBox::InsertAlphabetically);
  NameComboBox->setMinimumWidth(280);
  general->addRow("Наименование", NameComboBox);
  PartPriceCombo = new QComboBox(_sheets[0]);
  PartPriceBrowseButton = new QPushButton("Выбрать...", _sheets[0]);
  auto* price = new QHBoxLayout;
  price->addWidget(PartPriceCombo, 1);
  price->addWidget(PartPriceBrowseButton);
  general->addRow("Цена", price);

  // Координаты
  auto* coordinates = new QFormLayout(_sheets[1]);
  LeftSpin = FreeSpin(_sheets[1]);
  BottomSpin = FreeSpin(_sheets[1]);
  BackSpin = FreeSpin(_sheets[1]);
  coordinates->addRow("Слева", LeftSpin);
  coordinates->addRow("Снизу", BottomSpin);
  coordinates->addRow("Сзади", BackSpin);
  LockPositionCheck = new QCheckBox("Заблокировать положение", _sheets[1]);
  coordinates->addRow(LockPositionCheck);

  // Размеры
  auto* sizes = new QGridLayout(_sheets[2]);
  WidthSpin = new TUnitSpinEdit(_sheets[2]);
  HeightSpin = new TUnitSpinEdit(_sheets[2]);
  DepthSpin = new TUnitSpinEdit(_sheets[2]);
  WidthLockCheck = new QCheckBox(_sheets[2]);
  HeightLockCheck = new QCheckBox(_sheets[2]);
  DepthLockCheck = new QCheckBox(_sheets[2]);
  const std::array<std::pair<const char*, std::pair<TUnitSpinEdit*, QCheckBox*>>, 3> sizeRows = {{
      {"Ширина", {WidthSpin, WidthLockCheck}},
      {"Высота", {HeightSpin, HeightLockCheck}},
      {"Глубина", {DepthSpin, DepthLockCheck}},
  }};
  for (int row = 0; row < 3; ++row) {
    sizes->addWidget(new QLabel(sizeRows[row].first, _sheets[2]), row, 0);
    sizes->addWidget(sizeRows[row].second.first, row, 1);
    sizes->addWidget(sizeRows[row].second.second, row, 2);
    // The upper limit alone is lifted here; setData sets the lower one at each load.
    sizeRows[row].second.first->setUseMaxValue(false);
  }
  UseDimensionCheck = new QCheckBox("Показывать при измерениях", _sheets[2]);
  sizes->addWidget(UseDimensionCheck, 3, 0, 1, 3);
  sizes->setColumnStretch(1, 1);
  sizes->setRowStretch(4, 1);

  // Материал
  auto* materialPage = new QGridLayout(_sheets[3]);
  _materialName = new QLabel(_sheets[3]);
  _materialPrice = new QLabel(_sheets[3]);
  _preview = new TTexturePreviewBox(_sheets[3]);
  _changeMaterial = new QPushButton("Изменить", _sheets[3]);
  _defaultMaterial = new QPushButton("По умолчанию", _sheets[3]);
  frame_material = new TEditMaterialFrame(_sheets[3]);
  auto* materialButtons = new QVBoxLayout;
  materialButtons->addWidget(_materialName);
  materialButtons->addWidget(_materialPrice);
  materialButtons->addWidget(_changeMaterial);
  materialButtons->addWidget(_defaultMaterial);
  materialButtons->addStretch(1);
  materialPage->addWidget(_preview, 0, 0);
  materialPage->addLayout(materialButtons, 0, 1);
  materialPage->addWidget(frame_material, 1, 0, 1, 2);

  // Отчёты
  auto* reports = new QGridLayout(_sheets[4]);
  CutListCheck = new QCheckBox("Список деталей", _sheets[4]);
  _cutLength = new QLabel(_sheets[4]);
  _cutWidth = new QLabel(_sheets[4]);
  CutLengthOSpin = EdgeSpin(_sheets[4]);
  CutWidthOSpin = EdgeSpin(_sheets[4]);
  UseListCheck = new QCheckBox("Потребность в материалах", _sheets[4]);
  UseMeasureCombo = new TMeasureComboBox(_sheets[4], [this] { fillMeasures(); });
  PartListCheck = new QCheckBox("Список элементов", _sheets[4]);
  _orientation = new TRadioGroup("Ориентация для отчётов", _sheets[4]);
  for (const char* text : kOrientations) _orientation->addItem(text);
  reports->addWidget(CutListCheck, 0, 0, 1, 4);
  reports->addWidget(_cutLength, 1, 0);
  reports->addWidget(new QLabel("Кромка", _sheets[4]), 1, 1);
  reports->addWidget(CutLengthOSpin, 1, 2);
  reports->addWidget(_cutWidth, 2, 0);
  reports->addWidget(new QLabel("Кромка", _sheets[4]), 2, 1);
  reports->addWidget(CutWidthOSpin, 2, 2);
  reports->addWidget(UseListCheck, 3, 0, 1, 2);
  reports->addWidget(new QLabel("Ед.изм.", _sheets[4]), 3, 2);
  reports->addWidget(UseMeasureCombo, 3, 3);
  reports->addWidget(PartListCheck, 4, 0, 1, 4);
  reports->addWidget(_orientation, 5, 0, 1, 4);
  reports->setRowStretch(6, 1);

  // Дополнительно
  auto* extras = new QVBoxLayout(_sheets[5]);
  ExtrasMemo = new QPlainTextEdit(_sheets[5]);
  extras->addWidget(ExtrasMemo);

  for (std::size_t n = 0; n < _sheets.size(); ++n) _pages->addTab(_sheets[n], kFlatFormPages[n]);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  _apply = buttons->addButton("&Применить", QDialogButtonBox::ApplyRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TFlatForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(_apply, &QPushButton::clicked, this, [this] { apply(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LockedCheck);
  layout->addWidget(_pages, 1);
  layout->addWidget(buttons);

  // The user's edits; every one names its field as used.
  connect(NameComboBox, &QComboBox::editTextChanged, this, [this] { use(pdfName); });
  connect(ExtrasMemo, &QPlainTextEdit::textChanged, this, [this] { use(pdfExtras); });
  // Pairs each box with the member that keeps its state and with its field mark. setData holds the
  // same nine rows, and a new box has to be added to both.
  const std::array<std::tuple<QCheckBox*, bool*, TPartDataField>, 9> checks = {{
      {LockedCheck, &locked, pdfLocked},
      {WidthLockCheck, &widthLock, pdfWidthLock},
      {HeightLockCheck, &heightLock, pdfHeightLock},
      {DepthLockCheck, &depthLock, pdfDepthLock},
      {CutListCheck, &cutList, pdfCutList},
      {UseListCheck, &useList, pdfUseList},
      {PartListCheck, &partList, pdfPartList},
      {UseDimensionCheck, &useDimension, pdfUseDimension},
      {LockPositionCheck, &lockPosition, pdfLockPosition},
  }};
  for (const auto& [check, value, field] : checks) {
    // The captures copy the pointers and the mark out of the loop, because the handler runs long
    // after the loop variables are gone.
    connect(check, &QCheckBox::clicked, this,
            [this, check = check, value = value, field = field] { checkClicked(check, *value, field); });
  }
  const std::array<std::pair<TUnitSpinEdit*, TPartDataField>, 6> spins = {{
      {LeftSpin, pdfLeft},
      {BottomSpin, pdfBottom},
      {BackSpin, pdfBack},
      {WidthSpin, pdfWidth},
      {HeightSpin, pdfHeight},
      {DepthSpin, pdfDepth},
  }};
  for (const auto& [spin, field] : spins) {
    spin->setOnChange([this, spin = spin, field = field](QObject*) { spinEdited(spin, field); });
  }
  for (const auto& [spin, field] :
       {std::pair{CutLengthOSpin, pdfCutLengthO}, std::pair{CutWidthOSpin, pdfCutWidthO}}) {
    spin->setOnChange([this, spin = spin, field = field](QObject*) {
      // The focus test keeps values set by setData from counting as edits.
      if (QApplication::focusWidget() == spin) use(field);
    });
  }
  connect(_orientation->buttons(), &QButtonGroup::idClicked, this, [this] { use(pdf_n_mat_rot); });
  connect(UseMeasureCombo, &QComboBox::activated, this, [this] { use(pdfUseMeasure); });
  connect(PartPriceCombo, &QComboBox::activated, this, [this](int index) {
    // The combo holds just texts, so the id comes from the parallel list at the same position; a
    // position outside it gives -1.
    priceID = index >= 0 && std::size_t(index) < _priceIds.size() ? _priceIds[index] : -1;
    use(pdfPriceID);
  });
  connect(PartPriceBrowseButton, &QPushButton::clicked, this, [this] { browsePrice(); });
  connect(_changeMaterial, &QPushButton::clicked, this, [this] { browseMaterial(); });
  connect(_defaultMaterial, &QPushButton::clicked, this, [this] { setMaterial(""); });
  // The mapping has no field mark in the record. Enabling Apply is enough, because getData has the
  // frame write its values itself.
  frame_material->setOnChanged([this](QObject*) {
    if (!_filling) _apply->setEnabled(true);
  });
  fillMeasures();
  _apply->setEnabled(false);
}

// The common end of nearly all edits: marks the field as one to apply and enables Apply. While the
// form is being filled it does nothing.
void TFlatForm::use(TPartDataField field) {
  if (_filling) return;
  UsePartDataField(data, field);
  _apply->setEnabled(true);
}

void TFlatForm::spinEdited(TUnitSpinEdit* spin, TPartDataField field) {
  // Only what the user types counts, and an emptied field applies nothing.
  if (QApplication::focusWidget() != spin || spin->text().isEmpty()) return;
  use(field);
}

// Takes the state after the click. The undecided state removes the mark and leaves the kept value
// alone, since an unmarked value is not applied; that too is a change, so Apply is enabled.
void TFlatForm::checkClicked(QCheckBox* check, bool& value, TPartDataField field) {
  if (_filling) return;
  if (check->checkState() == Qt::PartiallyChecked) {
    // Back to undecided: the parts keep their own values.
    UnusePartDataField(data, field);
    _apply->setEnabled(true);
    return;
  }
  value = check->checkState() == Qt::Checked;
  use(field);
}

// Fills the combo and the id list in the same order, which the selection handler relies on.
// priceID must be set before the call, as it decides which entry is selected.
void TFlatForm::fillPrices() {
  const TPriceEntries entries = PriceListEntries(GetPartCategories());
  PartPriceCombo->clear();
  _priceIds.clear();
  for (const auto& [text, id] : entries) {
    PartPriceCombo->addItem(Q(text));
    _priceIds.push_back(id);
  }
  PartPriceCombo->setCurrentIndex(PriceEntryIndex(entries, priceID));
}

void TFlatForm::fillMeasures() {
  // Clearing the combo loses the selection, so the position is remembered and restored. With
  // nothing selected the first entry is shown, but that marks no field, because the activated
  // signal comes from the user's choice.
  const int index = UseMeasureCombo->currentIndex();
  UseMeasureCombo->clear();
  for (const std::string& text : MeasureListEntries()) UseMeasureCombo->addItem(Q(text));
  UseMeasureCombo->setCurrentIndex(index < 0 ? 0 : index);
}

// Loads a record in a fixed order: raise the flag, blank the controls, show the marked fields,
// then start a new set of edits. Without the flag, filling the name would already mark it as
// edited.
void TFlatForm::setData(const TPartData& record) {
  _filling = true;
  for (TUnitSpinEdit* spin : {LeftSpin, BottomSpin, BackSpin, WidthSpin, HeightSpin, DepthSpin})
    spin->clear();
  for (TUnitSpinEdit* spin : {WidthSpin, HeightSpin, DepthSpin}) SetSizeLowerLimit(*spin);
  // The text is cleared after the value is set, so an undecided edge count looks blank and not
  // like 0.
  for (TIntSpinEdit* spin : {CutLengthOSpin, CutWidthOSpin}) {
    spin->setMinValue(0);
    spin->setMaxValue(2);
    spin->setValue(0);
    spin->clear();
  }
  _cutLength->clear();
  _cutWidth->clear();

  const auto has = [&record](TPartDataField field) { return HasPartDataField(record, field); };
  NameComboBox->setEditText(has(pdfName) ? Q(record.pdName) : QString());
  ExtrasMemo->setPlainText(has(pdfExtras) ? Q(record.pdExtras) : QString());
  const std::array<std::tuple<QCheckBox*, bool*, TPartDataField, bool>, 9> checks = {{
      {LockedCheck, &locked, pdfLocked, record.pdLocked},
      {WidthLockCheck, &widthLock, pdfWidthLock, record.pdWidthLock},
      {HeightLockCheck, &heightLock, pdfHeightLock, record.pdHeightLock},
      {DepthLockCheck, &depthLock, pdfDepthLock, record.pdDepthLock},
      {CutListCheck, &cutList, pdfCutList, record.pdCutList},
      {UseListCheck, &useList, pdfUseList, record.pdUseList},
      {PartListCheck, &partList, pdfPartList, record.pdPartList},
      {UseDimensionCheck, &useDimension, pdfUseDimension, record.pdUseDimension},
      {LockPositionCheck, &lockPosition, pdfLockPosition, record.pdLockPosition},
  }};
  // A missing field is kept as false while its box shows undecided.
  for (const auto& [check, value, field, stored] : checks) {
    *value = has(field) && stored;
    ShowCheck(check, FieldCheckState(record, field, stored));
  }
  const std::array<std::tuple<TUnitSpinEdit*, TPartDataField, double>, 6> spins = {{
      {LeftSpin, pdfLeft, record.pdLeft},
      {BottomSpin, pdfBottom, record.pdBottom},
      {BackSpin, pdfBack, record.pdBack},
      {WidthSpin, pdfWidth, record.pdWidth},
      {HeightSpin, pdfHeight, record.pdHeight},
      {DepthSpin, pdfDepth, record.pdDepth},
  }};
  for (const auto& [spin, field, value] : spins)
    if (has(field)) spin->setValue(value);
  material = has(pdfMaterial) ? record.pdMaterial : std::string();
  // The lookup works on a copy, so the material name stays as the record has it.
  std::string name = material;
  ITextureCache* cache = GetTextureCache();
  texture = !name.empty() && cache ? cache->getTexture(name) : nullptr;
  showMaterial();
  // An index of -1 leaves all the orientation buttons up.
  n_mat_rot = has(pdf_n_mat_rot) ? std::int32_t(record.pd_n_mat_rot) : -1;
  _orientation->setItemIndex(n_mat_rot);
  if (has(pdfCutLength)) _cutLength->setText(Formatted(kCutSizeLabel, InputLength(record.pdCutLength)));
  if (has(pdfCutWidth)) _cutWidth->setText(Formatted(kCutSizeLabel, InputLength(record.pdCutWidth)));
  if (has(pdfCutLengthO)) CutLengthOSpin->setValue(record.pdCutLengthO);
  if (has(pdfCutWidthO)) CutWidthOSpin->setValue(record.pdCutWidthO);
  // With -1 the combo shows no measure, which stands for parts that differ or a field that is
  // absent.
  UseMeasureCombo->setCurrentIndex(has(pdfUseMeasure) ? int(record.pdUseMeasure) : -1);
  priceID = has(pdfPriceID) ? record.pdPriceID : -1;
  fillPrices();

  // Kept as the base for getData, which starts from this copy and its marks and puts the controls'
  // values over it.
  data = record;
  InitPartData(data);
  // No texture is given, so the mapping comes from all the selected parts whatever their material.
  frame_material->data_set(container, nullptr);
  _filling = false;
  _apply->setEnabled(false);
}

// Shows the current texture, or blanks the preview and both labels when there is none.
void TFlatForm::showMaterial() {
  _preview->setTexture(texture.get());
  if (!texture) {
    _materialName->clear();
    _materialPrice->clear();
    return;
  }
  // Backslashes are turned into slashes so that the folder is cut off on other platforms too:
  // "wood\oak.light.jpg" shows as "oak.light".
  _materialName->setText(
      Formatted(kMaterialNameLabel, QFileInfo(Q(material).replace('\\', '/')).completeBaseName()));
  const TPriceCategory* category = GetMaterialCategories().find(texture->getPriceID());
  _materialPrice->setText(Formatted(kMaterialPriceLabel, category ? Q(category->getName()) : QString()));
}

// Takes a new material as a user's edit. An empty name stands for the default material and gives
// no texture. A name that cannot be loaded is kept as given, while a loaded one is replaced by the
// name the lookup left.
void TFlatForm::setMaterial(const std::string& name) {
  material = name;
  std::string resolved = name;
  ITextureCache* cache = GetTextureCache();
  texture = !name.empty() && cache ? cache->getTexture(resolved) : nullptr;
  if (texture) material = resolved;
  showMaterial();
  UsePartDataField(data, pdfMaterial);
  _apply->setEnabled(true);
  // Loads the frame from the selected parts that already use this texture, or from all of them
  // when there is no texture.
  frame_material->data_set(container, texture.get());
}

void TFlatForm::browseMaterial() {
  const TSelectMaterialSlot& select = EditorFormSlots().selectMaterial;
  if (!select) return;
  // A cancelled choice returns no value and leaves the material and its mark unchanged.
  if (const std::optional<std::string> chosen = select(material)) setMaterial(*chosen);
}

void TFlatForm::browsePrice() {
  const TSelectPriceSlot& select = EditorFormSlots().selectPrice;
  if (!select) return;
  if (const std::optional<std::int32_t> chosen = select(TPriceKind::pkParts, priceID)) {
    priceID = *chosen;
    use(pdfPriceID);
  }
  // Runs after a cancelled choice as well, so the combo is read afresh from the price list either
  // way.
  fillPrices();
}

// Builds the record to apply. Most values are copied whether or not they were edited, because the
// marks taken over from data decide which of them count. The call has effects too: it disables
// Apply, may extend the name list and writes the material mapping to the parts.
TPartData TFlatForm::getData() {
  _apply->setEnabled(false);
  TPartData result = data;
  const QString name = NameComboBox->currentText();
  if (!name.isEmpty() && NameComboBox->findText(name, Qt::MatchExactly) < 0) {
    // Adding the name and setting the text again can raise the edit signal, which would mark the
    // name. The flag's earlier value is restored, so a call made during a fill does not end that
    // fill.
    const bool filling = std::exchange(_filling, true);
    NameComboBox->addItem(name);
    NameComboBox->setEditText(name);
    _filling = filling;
  }
  result.pdName = name.toStdString();
  result.pdExtras = ExtrasMemo->toPlainText().toStdString();
  result.pdLocked = locked;
  const std::array<std::tuple<TUnitSpinEdit*, TPartDataField, double*>, 6> spins = {{
      {LeftSpin, pdfLeft, &result.pdLeft},
      {BottomSpin, pdfBottom, &result.pdBottom},
      {BackSpin, pdfBack, &result.pdBack},
      {WidthSpin, pdfWidth, &result.pdWidth},
      {HeightSpin, pdfHeight, &result.pdHeight},
      {DepthSpin, pdfDepth, &result.pdDepth},
  }};
  for (const auto& [spin, field, value] : spins) {
    // An emptied box withdraws its field even when it was marked before. If 600 is typed as the
    // width and then deleted, the typing set the mark and this drops it, so the parts keep their
    // widths.
    if (spin->text().isEmpty()) {
      UnusePartDataField(result, field);
    } else {
      *value = double(spin->getValue());
    }
  }
  result.pdWidthLock = widthLock;
  result.pdHeightLock = heightLock;
  result.pdDepthLock = depthLock;
  result.pdMaterial = material;
  result.pdCutList = cutList;
  // With no button down the value from the loaded record stays, since -1 is not an orientation.
  if (const int index = _orientation->getItemIndex(); index >= 0)
    result.pd_n_mat_rot = TMaterialRotation(index);
  result.pdCutLengthO = CutLengthOSpin->getValue();
  result.pdCutWidthO = CutWidthOSpin->getValue();
  result.pdUseList = useList;
  if (const int index = UseMeasureCombo->currentIndex(); index >= 0) result.pdUseMeasure = TMeasure(index);
  result.pdPartList = partList;
  result.pdPriceID = priceID;
  result.pdUseDimension = useDimension;
  result.pdLockPosition = lockPosition;
  // Writes to the selected parts at once, before the caller has the record. When there is a
  // texture, it is limited to the parts that use it.
  frame_material->data_get(container, texture.get());
  return result;
}

// Compares widgets and not tab positions, so the result is a sheet number that setPage accepts.
int TFlatForm::getPage() const {
  const int index = _pages->currentIndex();
  for (std::size_t n = 0; n < _sheets.size(); ++n)
    if (_pages->widget(index) == _sheets[n]) return int(n);
  return 0;
}

void TFlatForm::setPage(int page) {
  if (page < 0 || std::size_t(page) >= _sheets.size()) return;
  const int index = _pages->indexOf(_sheets[page]);
  // A sheet whose tab is taken out has no position, and the current page then stays.
  if (index >= 0) _pages->setCurrentIndex(index);
}

// The form outlives a single run, so the settings and slots are looked up again whenever it is
// shown.
void TFlatForm::showEvent(QShowEvent* event) {
  LockPositionCheck->setVisible(EditorFormSettings.lockPosition);
  const int extras = _pages->indexOf(_sheets[5]);
  if (EditorFormSettings.developersMode && extras < 0) _pages->addTab(_sheets[5], kFlatFormPages[5]);
  // Removing a tab does not delete its sheet, so it can be added again later with its contents.
  if (!EditorFormSettings.developersMode && extras >= 0) _pages->removeTab(extras);
  PartPriceBrowseButton->setEnabled(bool(EditorFormSlots().selectPrice));
  _changeMaterial->setEnabled(bool(EditorFormSlots().selectMaterial));
  TMultiMonitorForm::showEvent(event);
}

void TFlatForm::hideEvent(QHideEvent* event) {
  TMultiMonitorForm::hideEvent(event);
  // The scene behind shows the applied changes.
  if (QWidget* main = ApplicationMainForm()) main->update();
}

// Does nothing for the caller when no edit is pending, so pressing OK on an untouched form changes
// no part. The handler has to fetch the data itself with getData.
void TFlatForm::apply() {
  if (_apply->isEnabled() && onChange) onChange();
  _apply->setEnabled(false);
}

// Applies before closing, while the handler and the container of this run are still set.
void TFlatForm::accept() {
  apply();
  TMultiMonitorForm::accept();
}

TFlatForm* GetFlatForm() {
  return CreateFormOnce(gFlatForm);
}

}  // namespace quorix
