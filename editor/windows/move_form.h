// The move window: moves the editor's selection, or a copy of it, by a typed distance along one axis.
#pragma once

#include <QPushButton>
#include <QToolButton>
#include <optional>
#include <string_view>

#include "editor/windows/axes_combo.h"
#include "editor/windows/editor_link.h"
#include "ui/forms/vcl_forms_snap.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

inline constexpr std::string_view SMoveCaption = "Переместить";
inline constexpr std::string_view SMoveAxis = "Направление";
inline constexpr std::string_view SMoveDistance = "Расстояние";
inline constexpr std::string_view SMoveClone = "Клонировать";

// The farthest one move goes, metres: far beyond any room, well inside what the model holds.
inline constexpr long double MaxMoveDistance = 10000;

// The model-unit move along axis 0..2 by a distance in metres; none for a distance that is not
// finite, and one beyond MaxMoveDistance is clamped to it.
std::optional<float3> MoveVector(int axis, long double distance);

class TMoveForm final : public TAutoSnapForm {
 public:
  explicit TMoveForm(QWidget* owner = nullptr);
  ~TMoveForm() override;

  TPartsEditor* editor() const { return _link.editor(); }
  void setEditor(TPartsEditor* editor) { _link.setEditor(editor); }

  TAxesComboBox* AxisCombo() const { return _AxisCombo; }
  TUnitSpinEdit* DistanceSpin() const { return _DistanceSpin; }
  QToolButton* NegateButton() const { return _NegateButton; }
  QToolButton* CloneButton() const { return _CloneButton; }
  QPushButton* OKButton() const { return _OKButton; }

  void ApplyButtonClick();

 private:
  void updateControls();

  TAxesComboBox* _AxisCombo;
  TUnitSpinEdit* _DistanceSpin;
  QToolButton* _NegateButton;
  QToolButton* _CloneButton;
  QPushButton* _OKButton;
  TEditorLink _link;
};

// The one window, made on first use.
TMoveForm* MoveForm();

}  // namespace quorix
