/*
 * Turns the typed distance and the chosen axis into a model-unit vector and hands it to the editor
 * for the current selection. Editor refreshes and the constructor lead to updateControls, which
 * enables the button by the selection count and colours the swatches. Applying checks editor,
 * selection and distance before it changes anything, then clones if asked, then moves.
 */
#include "editor/windows/move_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "ui/forms/create_form.h"

namespace quorix {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QToolButton* FlatButton(QWidget* parent, bool toggle) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setCheckable(toggle);
  return button;
}

}  // namespace

std::optional<float3> MoveVector(int axis, long double distance) {
  // NaN would pass through the clamp below, since its comparisons are false, so it is refused
  // here; infinities are refused with it rather than clamped.
  if (!std::isfinite(distance)) return std::nullopt;
  float3 vector;
  // A metre is 10000 model units: 0.1 gives 1000, and -12000 is first clamped to -10000 and gives
  // -100000000.
  vector[axis] = static_cast<double>(std::clamp(distance, -MaxMoveDistance, MaxMoveDistance) * 10000);
  return vector;
}

TMoveForm::TMoveForm(QWidget* owner)
    : TAutoSnapForm(owner),
      _AxisCombo(new TAxesComboBox(this)),
      _DistanceSpin(new TUnitSpinEdit(this)),
      _NegateButton(FlatButton(this, false)),
      _CloneButton(FlatButton(this, true)),
      _OKButton(new QPushButton(Text(SMoveCaption), this)),
      _link("MoveForm",
            {[this] { updateControls(); }, [this] { _AxisCombo->setColored(AxesColored(editor())); }}) {
  setWindowTitle(Text(SMoveCaption));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  _DistanceSpin->setUseMinValue(false);
  _DistanceSpin->setUseMaxValue(false);
  _NegateButton->setText("±");
  _CloneButton->setToolTip(Text(SMoveClone));
  _CloneButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  _CloneButton->setLayoutDirection(Qt::RightToLeft);
  _OKButton->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Text(SMoveAxis), this), 0, 0);
  grid->addWidget(_AxisCombo, 0, 1, 1, 2);
  grid->addWidget(new QLabel(Text(SMoveDistance), this), 1, 0);
  grid->addWidget(_DistanceSpin, 1, 1);
  grid->addWidget(_NegateButton, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(_CloneButton);
  buttons->addStretch();
  buttons->addWidget(_OKButton);
  grid->addLayout(buttons, 2, 0, 1, 3);

  connect(_NegateButton, &QToolButton::clicked, this,
          [this] { _DistanceSpin->setFloatValue(-_DistanceSpin->getFloatValue()); });
  connect(_OKButton, &QPushButton::clicked, this, &TMoveForm::ApplyButtonClick);
  _AxisCombo->setCurrentIndex(0);
  _DistanceSpin->setFloatValue(0.1L);
  updateControls();
}

TMoveForm::~TMoveForm() {
  // Detaches while the form is still whole, before its members are destroyed.
  setEditor(nullptr);
}

void TMoveForm::updateControls() {
  _OKButton->setEnabled(editor() && editor()->getContainer()->getSelection()->getCount() >= 1);
  _AxisCombo->setColored(AxesColored(editor()));
}

void TMoveForm::ApplyButtonClick() {
  if (!editor()) return;
  TContainer& container = *editor()->getContainer();
  if (container.getSelection()->getCount() == 0) return;
  // Validated before it is read, so the vector is built from the value the spin edit settles on.
  _DistanceSpin->validateValue();
  std::optional<float3> vector = MoveVector(_AxisCombo->currentIndex(), _DistanceSpin->getFloatValue());
  if (!vector) return;
  // Cloning comes after the vector test so that a refused distance leaves no copies behind; the
  // copies are then the selection that move_selects acts on.
  if (_CloneButton->isChecked()) DuplicateSelectionInPlace(container);
  editor()->move_selects(*vector, false, false, false);
}

TMoveForm* MoveForm() {
  static TMoveForm* form = nullptr;
  return CreateFormOnce(form);
}

}  // namespace quorix
