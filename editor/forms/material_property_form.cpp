/*
 * Fills a tabbed dialog from one material's texture settings and writes the edited values back.
 * setMaterialName resolves the name to a cached texture or, failing that, to an entry of a
 * settings file, and puts the values both in the _shown snapshot and in the widgets. Edits enable
 * Apply and change nothing else; getSettings lays the widgets' values over _shown, and apply
 * stores the result and makes it the new snapshot. While _filling is set, widget signals do not
 * count as edits. Because ShowModal drops the texture when it ends, setMaterialName has to come
 * before each showing.
 */
#include "editor/forms/material_property_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "core/config/paths.h"
#include "editor/forms/editor_form_settings.h"
#include "editor/forms/form_slots.h"
#include "editor/forms/material_light_property_scheme_frame.h"
#include "prices/model/prices.h"
#include "ui/forms/create_form.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

TMaterialPropertyForm* gMaterialPropertyForm = nullptr;

// The texture settings keep lengths in millimetres; the spin edits show metres.
constexpr long double kMillimetresPerMetre = 1000;

// The folder and the name are joined without a separator, so MaterialsFolder has to end with its
// own. An empty name gives the bare folder.
std::string FullMaterialPath(const std::string& name) {
  const std::string path = std::filesystem::path(name).is_absolute() ? name : MaterialsFolder + name;
  return path;
}

// parent_path drops the closing slash, and it is put back because file names are appended
// directly: "a/b/c.jpg" gives "a/b/". A bare "c.jpg" gives an empty string, since "/" would mean
// the root folder.
std::string FolderOf(const std::string& fileName) {
  const std::string folder = std::filesystem::path(fileName).parent_path().string();
  return folder.empty() ? folder : folder + "/";
}

// Rounds to the nearest millimetre instead of cutting off: 1.2346 m is stored as 1235, not 1234.
std::int32_t Millimetres(long double metres) {
  return std::int32_t(std::lround(double(metres * kMillimetresPerMetre)));
}

// For example 0xFF8000 is red 0, green 128, blue 255. Bits above the 24th are ignored.
QColor ColorOf(std::int32_t stored) {
  // The low 24 bits, red lowest.
  return QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF);
}

// The reverse of ColorOf for the low 24 bits. Alpha and whatever the stored number held above
// those bits come back as zero.
std::int32_t StoredColor(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// A length field from 0 to maxMetres. The parent owns the returned widget.
TUnitSpinEdit* LengthSpin(QWidget* parent, long double maxMetres) {
  auto* spin = new TUnitSpinEdit(parent);
  spin->setMinValue(0);
  spin->setMaxValue(maxMetres);
  spin->setUseMinValue(true);
  spin->setUseMaxValue(true);
  return spin;
}

}  // namespace

// The placeholder has to stay at index 0: PriceEntryIndex falls back to it and browsePrice treats
// it as no choice. The combo box gets its rows in this same order, so a row number is also an
// index into the entries.
TPriceEntries PriceListEntries(const TPriceCategories& categories) {
  TPriceEntries entries{{kNoPriceEntry, -1}};
  for (std::int32_t i = 0; i < categories.getCount(); ++i) {
    const TPriceCategory* category = categories.getItem(i);
    if (!category->getEmpty()) entries.emplace_back(category->getName(), category->getID());
  }
  return entries;
}

// An identifier whose category is gone or empty also lands on entry 0, so the next apply stores -1
// for it.
int PriceEntryIndex(const TPriceEntries& entries, std::int32_t id) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].second == id) return int(i);
  return 0;
}

// Several stored values share one state (2 and 5 are both grayed), so the state alone cannot give
// the stored value back; getSettings makes up for that.
Qt::CheckState GlassState(std::int32_t glass) {
  if (glass <= 0) return Qt::Unchecked;
  return glass == 1 ? Qt::Checked : Qt::PartiallyChecked;
}

std::int32_t GlassValue(Qt::CheckState state) {
  switch (state) {
    case Qt::Unchecked:
      return 0;
    case Qt::Checked:
      return 1;
    // Here this is PartiallyChecked, the one state left.
    default:
      return 2;
  }
}

// A loaded texture is asked first because its values are the ones in use; the file is read just
// when there is none.
TTextureData MaterialSettings(ITexture* texture, const std::string& fileName) {
  TTextureData data;
  if (texture) {
    data.tdXSize = texture->getXSize();
    data.tdYSize = texture->getYSize();
    data.tdThickness = texture->getThickness();
    data.tdPriceID = texture->getPriceID();
    data.tdReplaceAll = texture->getReplaceAll();
    data.tdTransparent = texture->getTransparent();
    data.tdBorder = texture->getBorder();
    data.tdBorderColor = texture->getBorderColor();
    data.tdMaterial = texture->getMaterial();
    return data;
  }
  const std::string folder = FolderOf(fileName);
  // The folder's defaults go in first and the material's own section is read over them. The other
  // way round, the defaults would hide the material's own values.
  load_texture_data(data, folder);
  read_section(data, folder, texture_ini_section(fileName));
  return data;
}

TMaterialPropertyForm::TMaterialPropertyForm() {
  setWindowTitle(kMaterialPropertyCaption);
  _pages = new QTabWidget(this);

  auto* general = new QWidget(this);
  auto* fields = new QFormLayout(general);
  NameEdit = new QLineEdit(general);
  NameEdit->setReadOnly(true);
  fields->addRow("Наименование", NameEdit);
  XSizeSpin = LengthSpin(general, 100);
  YSizeSpin = LengthSpin(general, 100);
  ThicknessSpin = LengthSpin(general, 100);
  fields->addRow("Ширина", XSizeSpin);
  fields->addRow("Высота", YSizeSpin);
  fields->addRow("Толщина", ThicknessSpin);
  // The form layout made this label itself; the pointer is kept so that showEvent can hide the
  // label along with its field.
  _thicknessLabel = fields->labelForField(ThicknessSpin);
  PriceCombo = new QComboBox(general);
  PriceBrowseButton = new QPushButton("Выбрать...", general);
  auto* price = new QHBoxLayout;
  price->addWidget(PriceCombo, 1);
  price->addWidget(PriceBrowseButton);
  fields->addRow("Цена", price);
  GlassCheckBox = new QCheckBox("Прозрачность", general);
  // The third state stands for stored values of 2 and more.
  GlassCheckBox->setTristate(true);
  ExpandCheckBox = new QCheckBox("Заменить материал во всём проекте", general);
  fields->addRow(GlassCheckBox);
  fields->addRow(ExpandCheckBox);
  BorderSpin = LengthSpin(general, 1);
  fields->addRow("Рамка", BorderSpin);
  BorderColorShape = new QFrame(general);
  BorderColorShape->setFrameShape(QFrame::Box);
  BorderColorShape->setFixedSize(40, 20);
  BorderColorShape->setAutoFillBackground(true);
  BorderColorBrowseButton = new QPushButton("Изменить...", general);
  auto* border = new QHBoxLayout;
  border->addWidget(BorderColorShape);
  border->addWidget(BorderColorBrowseButton);
  border->addStretch(1);
  fields->addRow("Цвет рамки", border);
  _pages->addTab(general, "Общее");

  MaterialPropertiesFrame = new TMaterialLightPropertySchemeFrame(this);
  _pages->addTab(MaterialPropertiesFrame, "Поверхность");

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  _apply = buttons->addButton("&Применить", QDialogButtonBox::ApplyRole);
  ok->setDefault(true);
  // OK is connected by its own click, and the box's accepted signal is left unconnected;
  // connecting both would run accept twice for one click.
  connect(ok, &QPushButton::clicked, this, &TMaterialPropertyForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(_apply, &QPushButton::clicked, this, [this] { apply(); });

  // The change handlers are attached after the ranges are set and _apply exists, because changed()
  // uses that button.
  for (TUnitSpinEdit* spin : {XSizeSpin, YSizeSpin, ThicknessSpin, BorderSpin})
    spin->setOnChange([this](QObject*) { changed(); });
  connect(PriceCombo, &QComboBox::currentIndexChanged, this, [this] { changed(); });
  connect(GlassCheckBox, &QCheckBox::stateChanged, this, [this] { changed(); });
  connect(ExpandCheckBox, &QCheckBox::stateChanged, this, [this] { changed(); });
  connect(PriceBrowseButton, &QPushButton::clicked, this, [this] { browsePrice(); });
  connect(BorderColorBrowseButton, &QPushButton::clicked, this, [this] { browseBorderColor(); });
  MaterialPropertiesFrame->setOnChange([this](QObject*) { changed(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_pages, 1);
  layout->addWidget(buttons);
  _apply->setEnabled(false);
}

std::string TMaterialPropertyForm::getMaterialName() const {
  return NameEdit->text().toStdString();
}

// Can be called again for another material on the same form: each widget is refilled and unsaved
// edits of the former material are dropped.
void TMaterialPropertyForm::setMaterialName(const std::string& name) {
  // The cache works on a copy that it may change to the name it found. Without a texture, the name
  // as given is used again.
  std::string resolved = name;
  ITextureCache* cache = GetTextureCache();
  texture = cache && !name.empty() ? cache->getTexture(resolved) : nullptr;
  if (!texture) resolved = name;
  _fileName = FullMaterialPath(resolved);
  _shown = MaterialSettings(texture.get(), _fileName);
  // Setting the widgets raises the same signals as the user's edits; the flag keeps changed() from
  // enabling Apply.
  _filling = true;
  // The long double divisor makes this a fractional division: 2500 mm is shown as 2.5 m, and
  // Millimetres turns it back into 2500.
  XSizeSpin->setValue(_shown.tdXSize / kMillimetresPerMetre);
  YSizeSpin->setValue(_shown.tdYSize / kMillimetresPerMetre);
  ThicknessSpin->setValue(_shown.tdThickness / kMillimetresPerMetre);
  fillPrices(_shown.tdPriceID);
  ExpandCheckBox->setChecked(_shown.tdReplaceAll);
  GlassCheckBox->setCheckState(GlassState(_shown.tdTransparent));
  BorderSpin->setValue(_shown.tdBorder / kMillimetresPerMetre);
  _borderColor = ColorOf(_shown.tdBorderColor);
  showBorderColor();
  MaterialPropertiesFrame->setMaterial(_shown.tdMaterial);
  NameEdit->setText(QFileInfo(QString::fromStdString(_fileName)).completeBaseName());
  _filling = false;
  // Apply may still be enabled from edits of the material shown before.
  _apply->setEnabled(false);
}

// Rebuilds _prices and the combo box together, as getSettings looks up the chosen row in _prices.
void TMaterialPropertyForm::fillPrices(std::int32_t id) {
  // The old flag is remembered and put back, not simply cleared: setMaterialName calls this in the
  // middle of its own filling, and the widgets it sets afterwards must stay covered too.
  const bool filling = std::exchange(_filling, true);
  _prices = PriceListEntries(GetMaterialCategories());
  PriceCombo->clear();
  for (const auto& [text, entryId] : _prices) PriceCombo->addItem(QString::fromStdString(text));
  PriceCombo->setCurrentIndex(PriceEntryIndex(_prices, id));
  _filling = filling;
}

// The frame paints its Window colour because the constructor turned on autoFillBackground.
void TMaterialPropertyForm::showBorderColor() {
  QPalette palette = BorderColorShape->palette();
  palette.setColor(QPalette::Window, _borderColor);
  BorderColorShape->setPalette(palette);
}

// The developer mode and the price chooser are looked up at each showing, since the form is kept
// between uses and both can change meanwhile.
void TMaterialPropertyForm::showEvent(QShowEvent* event) {
  ThicknessSpin->setVisible(EditorFormSettings.developersMode);
  _thicknessLabel->setVisible(EditorFormSettings.developersMode);
  PriceBrowseButton->setEnabled(bool(EditorFormSlots().selectPrice));
  TMultiMonitorForm::showEvent(event);
}

void TMaterialPropertyForm::changed() {
  if (!_filling) _apply->setEnabled(true);
}

void TMaterialPropertyForm::browsePrice() {
  const TSelectPriceSlot& select = EditorFormSlots().selectPrice;
  if (!select) return;
  const int index = PriceCombo->currentIndex();
  // The placeholder row and an empty combo box both pass -1, meaning no current category.
  const std::int32_t current = index > 0 && std::size_t(index) < _prices.size() ? _prices[index].second : -1;
  // An empty result leaves the list and the Apply button as they were.
  if (const std::optional<std::int32_t> chosen = select(TPriceKind::pkMaterials, current)) {
    // The whole list is read again, so that a category added while choosing can be selected.
    // fillPrices silences changed(), which is why Apply is enabled by hand afterwards.
    fillPrices(*chosen);
    _apply->setEnabled(true);
  }
}

void TMaterialPropertyForm::browseBorderColor() {
  const QColor color = QColorDialog::getColor(_borderColor, this);
  // QColorDialog returns an invalid colour when it is cancelled.
  if (!color.isValid()) return;
  _borderColor = color;
  showBorderColor();
  // The colour is held in a member and not in an input widget, so no signal reports this edit.
  _apply->setEnabled(true);
}

// Starts from the snapshot, so a setting without a widget here keeps its value.
TTextureData TMaterialPropertyForm::getSettings() const {
  TTextureData data = _shown;
  data.tdXSize = Millimetres(XSizeSpin->getValue());
  data.tdYSize = Millimetres(YSizeSpin->getValue());
  data.tdThickness = Millimetres(ThicknessSpin->getValue());
  const int index = PriceCombo->currentIndex();
  data.tdPriceID = index >= 0 && std::size_t(index) < _prices.size() ? _prices[index].second : -1;
  data.tdReplaceAll = ExpandCheckBox->isChecked();
  // A stored value the box shows in its state (5 as grayed, -1 as off) stays as it is.
  const std::int32_t glass = GlassValue(GlassCheckBox->checkState());
  // The final state decides, not the clicks: a stored 5 switched to on and back to grayed is 5
  // again, while one left at on becomes 1.
  data.tdTransparent =
      GlassState(_shown.tdTransparent) == GlassCheckBox->checkState() ? _shown.tdTransparent : glass;
  data.tdBorder = Millimetres(BorderSpin->getValue());
  data.tdBorderColor = StoredColor(_borderColor);
  data.tdMaterial = MaterialPropertiesFrame->getMaterial();
  return data;
}

// Does not check whether anything was edited; accept does that before calling.
void TMaterialPropertyForm::apply() {
  const TTextureData data = getSettings();
  if (texture) {
    // Each setter saves the texture's settings file and tells the cache's listeners.
    texture->setXSize(data.tdXSize);
    texture->setYSize(data.tdYSize);
    texture->setThickness(data.tdThickness);
    texture->setPriceID(data.tdPriceID);
    texture->setReplaceAll(data.tdReplaceAll);
    texture->setTransparent(data.tdTransparent);
    texture->setBorder(data.tdBorder);
    texture->setBorderColor(data.tdBorderColor);
    texture->setMaterial(data.tdMaterial);
  } else if (!_fileName.empty()) {
    // Without a texture the values go straight to the material's section. The folder's defaults
    // are read afresh and handed over for the save to compare with, and the cache is then told to
    // refresh the folder, as no texture setter has informed it.
    const std::string folder = FolderOf(_fileName);
    TTextureData defaults;
    load_texture_data(defaults, folder);
    save_texture_data(data, folder, texture_ini_section(_fileName), defaults);
    if (ITextureCache* cache = GetTextureCache()) cache->refresh(folder);
  }
  // The snapshot has to follow what was stored, or the glass comparison in getSettings would work
  // from an outdated value.
  _shown = data;
  _apply->setEnabled(false);
}

// OK on an unedited dialog writes nothing. Storing comes before the base call, while the texture
// is still held.
void TMaterialPropertyForm::accept() {
  if (_apply->isEnabled()) apply();
  TMultiMonitorForm::accept();
}

int TMaterialPropertyForm::ShowModal() {
  const int result = exec();
  // The form outlives the dialog run, and a kept reference would hold the texture in memory. After
  // this, getTexture returns null and an apply would go to the settings file.
  texture = nullptr;
  return result;
}

TMaterialPropertyForm* GetMaterialPropertyForm() {
  return CreateFormOnce(gMaterialPropertyForm);
}

}  // namespace quorix
