// The rotate window: turns the editor's selection by a typed angle about one axis, as a whole or each
// element about its own axes, optionally a copy of it; and puts element rotations back or to zero.
#pragma once

#include <QPushButton>
#include <QToolButton>
#include <string_view>

#include "editor/windows/axes_combo.h"
#include "editor/windows/editor_link.h"
#include "ui/forms/vcl_forms_snap.h"
#include "ui/widgets/spins.h"

namespace quorix {

inline constexpr std::string_view SRotateCaption = "Вращать";
inline constexpr std::string_view SRotateAxis = "Ось поворота";
inline constexpr std::string_view SRotateAngle = "Угол";
inline constexpr std::string_view SRotateIndividual = "Вращать по осям элементов";
inline constexpr std::string_view SRotateClone = "Клонировать";
inline constexpr std::string_view SRotateUnrotate = "Вернуть назад";
inline constexpr std::string_view SRotateReset = "Обнулить";

// The turn about axis 0..2 by degrees: the angle on that axis, in radians, its sign reversed.
float3 RotationAngles(int axis, std::int32_t degrees);

class TRotateForm final : public TAutoSnapForm {
 public:
  explicit TRotateForm(QWidget* owner = nullptr);
  ~TRotateForm() override;

  TPartsEditor* editor() const { return _link.editor(); }
  void setEditor(TPartsEditor* editor) { _link.setEditor(editor); }

  TAxesComboBox* combo_axis() const { return _combo_axis; }
  TIntSpinEdit* spin_angle() const { return _spin_angle; }
  QToolButton* button_negate() const { return _button_negate; }
  QToolButton* button_indyvidual() const { return _button_indyvidual; }
  QToolButton* button_clone() const { return _button_clone; }
  QPushButton* button_apply() const { return _button_apply; }
  QToolButton* button_unrotate() const { return _button_unrotate; }
  QToolButton* button_reset() const { return _button_reset; }

  void apply_click();
  void unrotate_click();
  void reset_click();

 private:
  void updateControls();
  void updateColoring();
  // Every selected element gets the change, inside an update bracket; then the editor redraws.
  template <class Change>
  void changeEach(Change change);

  TAxesComboBox* _combo_axis;
  TIntSpinEdit* _spin_angle;
  QToolButton* _button_negate;
  QToolButton* _button_indyvidual;
  QToolButton* _button_clone;
  QPushButton* _button_apply;
  QToolButton* _button_unrotate;
  QToolButton* _button_reset;
  TEditorLink _link;
};

// The one window, made on first use.
TRotateForm* RotateForm();

}  // namespace quorix
