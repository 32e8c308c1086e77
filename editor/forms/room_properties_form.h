// The room dialog: the room's extents with buttons that fit a wall to the project's contents, and,
// when opened on one wall, that wall's material and its mapping. Changes are applied live through
// onChange on Apply and OK.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/base/update.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "editor/forms/room_data.h"
#include "scene/materials/renderer_textures.h"
#include "ui/forms/vcl_forms_multimonitor.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace quorix {

class TEditMaterialFrame;
class TRoom;
class TTexturePreviewBox;
class TUnitSpinEdit;

inline constexpr const char* kRoomPropertiesCaption = "Свойства помещения";
inline constexpr const char* kRoomSizePage = "Размеры";
inline constexpr const char* kRoomMaterialLabel = "Наименование: %s";

enum TFitKind : std::uint8_t { fkMin, fkCenter, fkMax };

// By axis (x length, y height, z width) and kind.
inline constexpr std::array<std::array<const char*, 3>, 3> kFitHints = {{
    {"Вписать по левой", "Вписать", "Вписать по правой"},
    {"Вписать по полу", "Вписать", "Вписать по потолку"},
    {"Вписать по задней", "Вписать", "Вписать по передней"},
}};

using TFitButtons = std::array<std::array<bool, 3>, 3>;

// Which fit buttons can move a wall: a side that differs from the contents', on an axis where the
// contents have an extent; the centre button with either side.
TFitButtons RoomFitButtons(const TRoomData& data);
// Moves the wall (or both walls) of the axis to the contents, keeping the box from turning over.
void FitRoom(TRoomData& data, TAxis axis, TFitKind kind);
// "Пол", "Потолок" or "Стена".
const char* RoomWallCaption(TFace face);
// The room's wall on that face of the room box.
TNWall RoomFaceWall(TFace face);

class TRoomPropertiesForm : public TMultiMonitorForm {
 public:
  TRoomPropertiesForm();

  // The edited record; with a wall, the wall's mapping is stored into the room.
  TRoomData getData();
  void setData(const TRoomData& data);
  bool getCanApply() const { return canApply; }
  // Without Apply the dialog can only be confirmed: neither Apply nor Cancel nor the fit buttons.
  void setCanApply(bool value);
  // The room whose wall mapping the dialog edits.
  void setRoom(TRoom* room) { _room = room; }
  void setOnChange(std::function<void()> handler) { onChange = std::move(handler); }

  QTabWidget* pages() const { return _pages; }
  QWidget* wallPage() const { return sheet_wall; }
  QToolButton* fitButton(TAxis axis, TFitKind kind) const { return _fit[axis][kind]; }
  TUnitSpinEdit* sizeSpin(TAxis axis) const { return _sizes[axis]; }
  QPushButton* applyButton() const { return _apply; }
  TEditMaterialFrame* materialFrame() const { return frame_material; }
  // The handlers of Apply, "Изменить" with a chosen file, and "Очистить".
  void apply();
  void setWallMaterial(const std::string& name);

 protected:
  void accept() override;

 private:
  void showSizes();
  void changed();
  void fit(TAxis axis, TFitKind kind);
  void browseMaterial();
  void reloadMapping();
  void showMaterial();
  void repaintPreviews();

  TRoomData data;
  TRoomData olddata;
  bool canApply = true;
  TRoom* _room = nullptr;
  std::function<void()> onChange;
  IPtr<ITexture> texture;
  TBinaryLock _lock;

  QTabWidget* _pages;
  QWidget* sheet_size;
  QWidget* sheet_wall;
  std::array<TUnitSpinEdit*, 3> _sizes{};
  std::array<std::array<QToolButton*, 3>, 3> _fit{};
  QLabel* _materialLabel;
  TTexturePreviewBox* _preview;
  QPushButton* _change;
  QPushButton* _clear;
  TEditMaterialFrame* frame_material;
  // The page that is never shown: it carries the wall's rotation and flags and steers the preview.
  QWidget* sheet_hidden;
  std::array<QRadioButton*, 4> _rotations{};
  QCheckBox* _flip;
  QCheckBox* _transparent;
  QCheckBox* _mirror;
  TTexturePreviewBox* _hiddenPreview;
  QDialogButtonBox* _buttons;
  QPushButton* _apply;
  QPushButton* _cancel;
};

TRoomPropertiesForm* GetRoomPropertiesForm();

}  // namespace quorix
