/*
 * Runs the room dialog on a copy of the caller's record. setData copies the record in and fills
 * the controls under _lock, so the fill does not count as an edit; user edits then go through
 * changed, which repaints the previews and enables Apply. The typed extents stay in the spin edits
 * until fit or getData turns them back into model units. When the dialog is open on a wall,
 * getData also writes that wall's mapping into the room, so setRoom has to come before setData.
 * Apply and OK both end in apply, which calls the owner's onChange.
 */
#include "editor/forms/room_properties_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/forms/edit_material_frame.h"
#include "editor/forms/form_slots.h"
#include "editor/forms/size_spins.h"
#include "editor/forms/texture_preview.h"
#include "scene/parts/room_info_impl.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

TRoomPropertiesForm* gRoomPropertiesForm = nullptr;

// The spin edits hold metres and the record holds model units: a side from 5000 to 50000 shows as
// 4.5.
constexpr double kModelUnitsPerMetre = 10000;
constexpr std::array<const char*, 3> kSizeLabels = {"Длина", "Высота", "Ширина"};
constexpr std::array<const char*, 4> kRotationTexts = {"0°", "90°", "180°", "270°"};
// The fit buttons' marks: the side moved, or both.
constexpr std::array<const char*, 3> kFitMarks = {"|<", "<>", ">|"};

// The material file name without folder and extension.
QString MaterialTitle(const std::string& name) {
  // Backslashes are replaced first because Qt takes them for separators only on Windows. Only the
  // last extension goes: "wood\oak.v2.jpg" gives "oak.v2".
  return QFileInfo(QString::fromStdString(name).replace('\\', '/')).completeBaseName();
}

// The name is passed on by reference, so it may come back changed. setData hands in a copy and
// drops the change, while setWallMaterial keeps the name when a texture was found. An empty name
// or a missing cache gives null.
IPtr<ITexture> CachedTexture(std::string& name) {
  if (name.empty()) return nullptr;
  ITextureCache* cache = GetTextureCache();
  return cache ? cache->getTexture(name) : nullptr;
}

}  // namespace

// With contents from 5000 to 25000 and a room from 0 to 25000, the min and centre buttons are
// enabled and the max button is not. The exact comparison works after a fit because FitRoom copies
// the contents' value unchanged.
TFitButtons RoomFitButtons(const TRoomData& data) {
  TFitButtons buttons{};
  for (int a = 0; a < 3; ++a) {
    const auto axis = TAxis(a);
    const bool extent = data.rdMinSize.maxima(axis) - data.rdMinSize.minima(axis) != 0;
    buttons[a][fkMin] = extent && data.rdSize.minima(axis) != data.rdMinSize.minima(axis);
    buttons[a][fkMax] = extent && data.rdSize.maxima(axis) != data.rdMinSize.maxima(axis);
    buttons[a][fkCenter] = buttons[a][fkMin] || buttons[a][fkMax];
  }
  return buttons;
}

// A wall that passes the opposite one takes it along. For a room from 0 to 30000 and contents from
// 40000 to 60000, fkMin gives 40000 to 40000 and fkMax gives 60000 to 60000. fkCenter runs both
// steps, min first, and ends at 40000 to 60000.
void FitRoom(TRoomData& data, TAxis axis, TFitKind kind) {
  TBox& box = data.rdSize;
  if (kind == fkMin || kind == fkCenter) {
    box.minima(axis) = data.rdMinSize.minima(axis);
    if (box.minima(axis) > box.maxima(axis)) box.maxima(axis) = box.minima(axis);
  }
  if (kind == fkMax || kind == fkCenter) {
    box.maxima(axis) = data.rdMinSize.maxima(axis);
    if (box.minima(axis) >= box.maxima(axis)) box.minima(axis) = box.maxima(axis);
  }
}

const char* RoomWallCaption(TFace face) {
  switch (face) {
    case TFace::Bottom:
      return "Пол";
    case TFace::Top:
      return "Потолок";
    default:
      return "Стена";
  }
}

TNWall RoomFaceWall(TFace face) {
  switch (face) {
    case TFace::Left:
      return wallW;
    case TFace::Bottom:
      return wallFloor;
    case TFace::Back:
      return wallN;
    case TFace::Right:
      return wallE;
    case TFace::Top:
      return wallCeil;
    default:
      return wallS;
  }
}

TRoomPropertiesForm::TRoomPropertiesForm() {
  setWindowTitle(kRoomPropertiesCaption);
  _pages = new QTabWidget(this);

  sheet_size = new QWidget(this);
  auto* sizes = new QGridLayout(sheet_size);
  for (int a = 0; a < 3; ++a) {
    auto* spin = new TUnitSpinEdit(sheet_size);
    spin->setMaxValue(100);
    spin->setUseMaxValue(true);
    spin->setMinimumWidth(140);
    spin->setOnChange([this](QObject*) { changed(); });
    auto* label = new QLabel(kSizeLabels[a], sheet_size);
    label->setBuddy(spin);
    sizes->addWidget(label, a, 0);
    sizes->addWidget(spin, a, 1);
    _sizes[a] = spin;
    for (int k = 0; k < 3; ++k) {
      auto* button = new QToolButton(sheet_size);
      button->setText(kFitMarks[k]);
      button->setToolTip(kFitHints[a][k]);
      connect(button, &QToolButton::clicked, this, [this, a, k] { fit(TAxis(a), TFitKind(k)); });
      sizes->addWidget(button, a, 2 + k);
      _fit[a][k] = button;
    }
  }
  sizes->setColumnStretch(1, 1);
  sizes->setRowStretch(3, 1);
  _pages->addTab(sheet_size, kRoomSizePage);

  sheet_wall = new QWidget(this);
  _materialLabel = new QLabel(sheet_wall);
  _preview = new TTexturePreviewBox(sheet_wall);
  _change = new QPushButton("Изменить", sheet_wall);
  _clear = new QPushButton("Очистить", sheet_wall);
  connect(_change, &QPushButton::clicked, this, [this] { browseMaterial(); });
  connect(_clear, &QPushButton::clicked, this, [this] { setWallMaterial(""); });
  frame_material = new TEditMaterialFrame(sheet_wall);
  frame_material->checkbox_light->hide();
  frame_material->setOnChanged([this](QObject*) { changed(); });
  auto* materialButtons = new QVBoxLayout;
  materialButtons->addWidget(_change);
  materialButtons->addWidget(_clear);
  materialButtons->addStretch(1);
  auto* materialRow = new QHBoxLayout;
  materialRow->addWidget(_preview);
  materialRow->addLayout(materialButtons);
  materialRow->addStretch(1);
  auto* wall = new QVBoxLayout(sheet_wall);
  wall->addWidget(_materialLabel);
  wall->addLayout(materialRow);
  wall->addWidget(frame_material, 1);

  sheet_hidden = new QWidget(this);
  sheet_hidden->hide();
  auto* hidden = new QVBoxLayout(sheet_hidden);
  for (std::size_t n = 0; n < _rotations.size(); ++n) {
    _rotations[n] = new QRadioButton(kRotationTexts[n], sheet_hidden);
    // setChecked emits toggled too, so filling the buttons from code would reach changed if _lock
    // did not stop it. The check boxes below use clicked, which only the user's action emits.
    connect(_rotations[n], &QRadioButton::toggled, this, [this] { changed(); });
    hidden->addWidget(_rotations[n]);
  }
  _flip = new QCheckBox("Перевернуть", sheet_hidden);
  _transparent = new QCheckBox("Прозрачность", sheet_hidden);
  _mirror = new QCheckBox("Зеркальность", sheet_hidden);
  for (QCheckBox* check : {_flip, _transparent, _mirror}) {
    connect(check, &QCheckBox::clicked, this, [this, check] {
      check->setTristate(false);
      changed();
    });
    hidden->addWidget(check);
  }
  _hiddenPreview = new TTexturePreviewBox(sheet_hidden);
  hidden->addWidget(_hiddenPreview);

  _buttons = new QDialogButtonBox(this);
  QPushButton* ok = _buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  _cancel = _buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  _apply = _buttons->addButton("&Применить", QDialogButtonBox::ApplyRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TRoomPropertiesForm::accept);
  connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(_apply, &QPushButton::clicked, this, [this] { apply(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_pages, 1);
  layout->addWidget(_buttons);
  resize(460, 360);
}

void TRoomPropertiesForm::setCanApply(bool value) {
  canApply = value;
  _apply->setVisible(value);
  _cancel->setVisible(value);
  for (const auto& axis : _fit)
    for (QToolButton* button : axis) button->setVisible(value);
}

void TRoomPropertiesForm::showSizes() {
  for (int a = 0; a < 3; ++a) {
    // The limit is set again at each fill, so it follows the rounding step in force at that
    // moment.
    SetSizeLowerLimit(*_sizes[a]);
    _sizes[a]->setValue((data.rdSize.maxima(TAxis(a)) - data.rdSize.minima(TAxis(a))) / kModelUnitsPerMetre);
  }
  const TFitButtons enabled = RoomFitButtons(data);
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < 3; ++k) _fit[a][k]->setEnabled(enabled[a][k]);
}

void TRoomPropertiesForm::setData(const TRoomData& record) {
  {
    // Covers the whole fill; the block ends before the previews are repainted once from the
    // finished state.
    const TBinaryLock::TGuard guard(_lock);
    data = record;
    olddata = record;
    showSizes();
    const int wallIndex = _pages->indexOf(sheet_wall);
    if (data.rdUseFace) {
      if (wallIndex < 0) _pages->addTab(sheet_wall, RoomWallCaption(data.rdFace));
      // The page may still be there from an earlier wall, in which case addTab was skipped and the
      // caption has to be renewed here.
      _pages->setTabText(_pages->indexOf(sheet_wall), RoomWallCaption(data.rdFace));
      std::string name = data.rdMaterial;
      texture = CachedTexture(name);
      // The clamp keeps the index inside the four buttons: a rotation of 5 checks the last one.
      _rotations[std::clamp(data.rdRotation, 0, 3)]->setChecked(true);
      _flip->setChecked(data.rdFlip);
      _transparent->setChecked(data.rdTransparent);
      _mirror->setChecked(data.rdMirror);
      if (_room) frame_material->set_data(_room->getMaterialData(RoomFaceWall(data.rdFace)));
      showMaterial();
    } else {
      // removeTab detaches the page without deleting it, so a later setData can add it again.
      if (wallIndex >= 0) _pages->removeTab(wallIndex);
      sheet_wall->hide();
      _pages->setCurrentWidget(sheet_size);
      texture = nullptr;
    }
  }
  repaintPreviews();
  _apply->setEnabled(true);
}

void TRoomPropertiesForm::showMaterial() {
  _materialLabel->setText(
      QString::fromUtf8(kRoomMaterialLabel).replace("%s", MaterialTitle(data.rdMaterial)));
  frame_material->setVisible(texture != nullptr);
  _change->setEnabled(bool(EditorFormSlots().selectMaterial));
}

void TRoomPropertiesForm::repaintPreviews() {
  int turns = 0;
  // The buttons share one parent and are therefore exclusive, so at most one index is found; with
  // none checked the turn stays 0.
  for (std::size_t n = 0; n < _rotations.size(); ++n)
    if (_rotations[n]->isChecked()) turns = int(n);
  for (TTexturePreviewBox* box : {_preview, _hiddenPreview}) {
    box->setTexture(texture.get());
    box->setTurns(turns);
    box->setFlip(_flip->isChecked());
  }
}

void TRoomPropertiesForm::changed() {
  if (_lock.locked()) return;
  repaintPreviews();
  _apply->setEnabled(true);
}

// The lower side of each axis stays put and the upper one follows the typed extent: from 5000, 3
// metres gives 35000. The call is more than a read: it disables Apply and, with a wall and a room
// set, stores the mapping. The member data keeps its old extents.
TRoomData TRoomPropertiesForm::getData() {
  _apply->setEnabled(false);
  TRoomData result = data;
  for (int a = 0; a < 3; ++a) {
    const auto axis = TAxis(a);
    result.rdSize.maxima(axis) =
        result.rdSize.minima(axis) + double(_sizes[a]->getValue()) * kModelUnitsPerMetre;
  }
  if (result.rdUseFace) {
    for (std::size_t n = 0; n < _rotations.size(); ++n)
      if (_rotations[n]->isChecked()) result.rdRotation = std::int32_t(n);
    result.rdFlip = _flip->isChecked();
    result.rdTransparent = _transparent->isChecked();
    result.rdMirror = _mirror->isChecked();
    if (_room) {
      const TNWall wall = RoomFaceWall(result.rdFace);
      // Starts from the room's present mapping, so whatever the frame does not fill in keeps its
      // value.
      TMaterialData mapping = _room->getMaterialData(wall);
      frame_material->get_data(mapping);
      _room->setMaterialData(wall, mapping);
    }
  }
  return result;
}

void TRoomPropertiesForm::fit(TAxis axis, TFitKind kind) {
  // The extents typed so far count.
  for (int a = 0; a < 3; ++a)
    data.rdSize.maxima(TAxis(a)) =
        data.rdSize.minima(TAxis(a)) + double(_sizes[a]->getValue()) * kModelUnitsPerMetre;
  // By now data holds the typed extents. Without that, showSizes would put the old ones back on
  // the axes that are not being fitted.
  FitRoom(data, axis, kind);
  {
    const TBinaryLock::TGuard guard(_lock);
    showSizes();
  }
  changed();
}

void TRoomPropertiesForm::browseMaterial() {
  const TSelectMaterialSlot& select = EditorFormSlots().selectMaterial;
  if (!select) return;
  if (const std::optional<std::string> chosen = select(data.rdMaterial)) setWallMaterial(*chosen);
}

// The texture has to be looked up first, since reloadMapping and showMaterial both depend on it. A
// name without a texture is kept as given, but its mapping is cleared and the mapping frame
// hidden.
void TRoomPropertiesForm::setWallMaterial(const std::string& name) {
  data.rdMaterial = name;
  std::string resolved = name;
  texture = CachedTexture(resolved);
  if (texture) data.rdMaterial = resolved;
  reloadMapping();
  showMaterial();
  changed();
}

// With a texture, the room's mapping is overlaid with the frame's current values and then given
// the new texture's size. The result goes only to the frame; the room gets it at the next getData.
void TRoomPropertiesForm::reloadMapping() {
  TMaterialData mapping;
  if (texture) {
    if (_room) mapping = _room->getMaterialData(RoomFaceWall(data.rdFace));
    frame_material->get_data(mapping);
    SetMaterialDataSize(mapping, texture.get());
  } else {
    ClearMaterialData(mapping);
  }
  frame_material->set_data(mapping);
}

void TRoomPropertiesForm::apply() {
  if (onChange) {
    // The handler runs first and may call getData itself; the call after it takes the state as
    // applied. Without a handler nothing reaches the room, and only the button is disabled.
    onChange();
    olddata = getData();
  }
  _apply->setEnabled(false);
}

void TRoomPropertiesForm::accept() {
  // The changes are handed over before the dialog closes, even when nothing was edited since the
  // last Apply.
  apply();
  TMultiMonitorForm::accept();
}

TRoomPropertiesForm* GetRoomPropertiesForm() {
  return CreateFormOnce(gRoomPropertiesForm);
}

}  // namespace quorix
