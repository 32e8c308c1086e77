/*
 * Rotates the entities of the project's selection directly, not through an editor call. Applying
 * reads the axis, the angle and the two toggles, while the other two changes share changeEach. All
 * three work inside a structure update bracket, close it, and then ask the renderer to redraw.
 * Editor refreshes reach updateControls; a render settings change only recolours the axis
 * swatches.
 */
#include "editor/windows/rotate_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <numbers>

#include "core/geometry/papi_structure.h"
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

// Closes the project's update bracket also when the change raises.
class TUpdateBracket {
 public:
  // Begin and end pair up one to one because the class cannot be copied; a copy would end the
  // update a second time.
  explicit TUpdateBracket(INProject* project) : _project(project) { BeginStructureUpdate(_project); }
  ~TUpdateBracket() { EndStructureUpdate(_project); }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  INProject* _project;
};

void RedrawThroughRenderer(INProject* project) {
  // Without a renderer nothing is redrawn.
  if (const IPtr<INRenderer> renderer = project->getRenderer()) renderer->update();
}

}  // namespace

float3 RotationAngles(int axis, std::int32_t degrees) {
  float3 angles;
  // 90 degrees becomes -pi/2, about -1.571, and -45 becomes about 0.785; pi is a double, so the
  // division by 180 is not an integer one.
  angles[axis] = -(degrees * std::numbers::pi / 180);
  return angles;
}

TRotateForm::TRotateForm(QWidget* owner)
    : TAutoSnapForm(owner),
      _combo_axis(new TAxesComboBox(this)),
      _spin_angle(new TIntSpinEdit(this)),
      _button_negate(FlatButton(this, false)),
      _button_indyvidual(FlatButton(this, true)),
      _button_clone(FlatButton(this, true)),
      _button_apply(new QPushButton(Text(SRotateCaption), this)),
      _button_unrotate(FlatButton(this, false)),
      _button_reset(FlatButton(this, false)),
      _link("RotateForm", {[this] { updateControls(); }, [this] { updateColoring(); }}) {
  setWindowTitle(Text(SRotateCaption));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  _spin_angle->setIncrement(5);
  // The range is symmetric so that the negate button can flip any allowed angle and stay inside
  // it.
  _spin_angle->setMinValue(-360);
  _spin_angle->setMaxValue(360);
  _spin_angle->setDefaultValue(0);
  _spin_angle->setValue(45);
  _button_negate->setText("±");
  _button_indyvidual->setToolTip(Text(SRotateIndividual));
  _button_indyvidual->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  _button_clone->setToolTip(Text(SRotateClone));
  _button_clone->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
  _button_unrotate->setToolTip(Text(SRotateUnrotate));
  _button_unrotate->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  _button_reset->setToolTip(Text(SRotateReset));
  _button_reset->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
  _button_apply->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Text(SRotateAxis), this), 0, 0);
  grid->addWidget(_combo_axis, 0, 1, 1, 2);
  grid->addWidget(new QLabel(Text(SRotateAngle), this), 1, 0);
  grid->addWidget(_spin_angle, 1, 1);
  grid->addWidget(_button_negate, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(_button_indyvidual);
  buttons->addWidget(_button_clone);
  buttons->addWidget(_button_unrotate);
  buttons->addWidget(_button_reset);
  buttons->addStretch();
  buttons->addWidget(_button_apply);
  grid->addLayout(buttons, 2, 0, 1, 3);

  connect(_button_negate, &QToolButton::clicked, this,
          [this] { _spin_angle->setValue(-_spin_angle->getValue()); });
  connect(_button_apply, &QPushButton::clicked, this, &TRotateForm::apply_click);
  connect(_button_unrotate, &QToolButton::clicked, this, &TRotateForm::unrotate_click);
  connect(_button_reset, &QToolButton::clicked, this, &TRotateForm::reset_click);
  // No editor is attached yet, and the link calls this only on attach or refresh, so the first
  // call is made here; it leaves the four buttons that need a selection disabled.
  updateControls();
}

TRotateForm::~TRotateForm() {
  setEditor(nullptr);
}

void TRotateForm::updateControls() {
  const std::int32_t count = editor() ? editor()->getContainer()->getSelection()->getCount() : 0;
  _button_apply->setEnabled(count >= 1);
  _button_unrotate->setEnabled(count >= 1);
  _button_reset->setEnabled(count >= 1);
  _button_indyvidual->setEnabled(count >= 2);
  updateColoring();
}

void TRotateForm::updateColoring() {
  _combo_axis->setColored(AxesColored(editor()));
}

void TRotateForm::apply_click() {
  if (!editor()) return;
  TContainer& container = *editor()->getContainer();
  INProject* project = container.getNProject();
  if (container.getSelection()->getCount() == 0) return;
  {
    const TUpdateBracket bracket(project);
    // Cloning sits inside the bracket so that copying and turning belong to one structure update.
    if (_button_clone->isChecked()) DuplicateSelectionInPlace(container);
    _spin_angle->validateValue();
    const float3 angles = RotationAngles(_combo_axis->currentIndex(), _spin_angle->getValue());
    // Fetched after cloning, when the copies are the selection, so the originals keep their
    // rotation.
    const IPtr<INSelection> selection = project->getSelection();
    if (_button_indyvidual->isChecked()) {
      // Here the elements turn and are invalidated one by one; in the other branch the selection
      // turns as a whole and the project is invalidated once.
      for (std::int32_t i = 0; i < selection->getCount(); ++i) {
        const IPtr<INEntity> entity = selection->getItem(i);
        entity->rotate(angles);
        entity->invalidate();
      }
    } else {
      selection->rotate(angles);
      project->invalidate();
    }
  }
  // The bracket has closed with the inner scope, so the redraw comes after the structure update
  // has ended.
  RedrawThroughRenderer(project);
}

template <class Change>
void TRotateForm::changeEach(Change change) {
  // With an empty selection no entity changes, though the bracket and the redraw still run.
  if (!editor()) return;
  INProject* project = editor()->getContainer()->getNProject();
  {
    const TUpdateBracket bracket(project);
    const IPtr<INSelection> selection = project->getSelection();
    for (std::int32_t i = 0; i < selection->getCount(); ++i) {
      const IPtr<INEntity> entity = selection->getItem(i);
      change(*entity);
      entity->invalidate();
    }
  }
  RedrawThroughRenderer(project);
}

void TRotateForm::unrotate_click() {
  // Writes a value-initialised rotation, whereas reset_click leaves the outcome to the entity's
  // own resetRotation.
  changeEach([](INEntity& entity) { entity.setRotation(float3{}); });
}

void TRotateForm::reset_click() {
  changeEach([](INEntity& entity) { entity.resetRotation(); });
}

TRotateForm* RotateForm() {
  static TRotateForm* form = nullptr;
  return CreateFormOnce(form);
}

}  // namespace quorix
