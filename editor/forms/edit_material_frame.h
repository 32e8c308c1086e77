// How a material lies on the selected parts or on a room wall: angle, offset, flip, the three
// flags and the 3 x 3 alignment. The frame loads any number of parts through a data binder, which
// leaves a field empty where the parts differ; applying writes only the fields that hold a value,
// so each part keeps its own value of a field the user left empty.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "automation/binder/data_binder.h"
#include "scene/materials/papi_math_texture_matrix.h"
#include "scene/parts/parts.h"
#include "ui/widgets/spins.h"

class QCheckBox;
class QToolBar;
class QToolButton;

namespace quorix {

class TFloatSpinEdit;
class TUnitSpinEdit;

inline constexpr const char* kAngleLabel = "Угол";
inline constexpr const char* kOffsetLabel = "Смещение";
inline constexpr const char* kFlipCheck = "Перевернуть";
inline constexpr const char* kTransparentCheck = "Прозрачность";
inline constexpr const char* kMirrorCheck = "Зеркальность";
inline constexpr const char* kLightCheck = "Светильник";
inline constexpr const char* kAlignmentLabel = "Привязка";

// The alignment button of a pair: u + 3 v.
std::int32_t AlignmentIndex(const TTextureAlignments& alignments);
// The pair of a button index 0-8.
TTextureAlignments AlignmentOfIndex(std::int32_t index);
// The selected parts, members of selected groups included, that use the texture (any texture when
// none is given).
std::vector<IPtr<INPart>> SelectedMaterialParts(INProject* project, ITexture* texture);

class TEditMaterialFrame : public QWidget {
 public:
  explicit TEditMaterialFrame(QWidget* parent = nullptr);

  void set_data(const TMaterialData& data);
  // The controls that hold a value stored into data; the others leave it as it is.
  void get_data(TMaterialData& data);
  // Loads the mapping of the selected parts that use the texture; false when a binding was under
  // way already.
  bool data_set(INProject* project, ITexture* texture);
  void data_get(INProject* project, ITexture* texture);
  void data_reset(INProject* project);

  void setOnChanged(TNotifyEvent handler) { on_changed = std::move(handler); }
  // The size of the material of the last face loaded.
  const float2& getSize() const { return _size; }
  IDataBinder* getBinder() const { return binder.get(); }

  TFloatSpinEdit* spin_angle;
  TUnitSpinEdit* spin_translation_x;
  TUnitSpinEdit* spin_translation_y;
  QCheckBox* checkbox_flip;
  QCheckBox* checkbox_transparent;
  QCheckBox* checkbox_mirror;
  QCheckBox* checkbox_light;
  QToolBar* toolbar_alignment;
  std::array<QToolButton*, 4> angle_buttons{};
  std::array<QToolButton*, 9> alignment_buttons{};

 private:
  std::vector<QWidget*> controls() const;
  // Inside a binding: one value per control.
  void loadValues(const TMaterialData& data);
  void controlChanged(QObject* sender);

  IPtr<IDataBinder> binder;
  TNotifyEvent on_changed;
  float2 _size{0, 0};
};

}  // namespace quorix
