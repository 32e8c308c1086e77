/*
 * Edits how a texture lies on the selected parts, with one control per property and a data binder
 * between controls and values. Loading locks the binder, registers the controls and feeds it the
 * values of one part after another. Applying goes the other way: each part's own mapping is read,
 * the controls that yield a value overwrite their fields, and the result is written back. Changes
 * to parts sit inside a structure update, and the renderer is refreshed after that has closed.
 */
#include "editor/forms/edit_material_frame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <numbers>

#include "core/base/exceptions.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

// Degrees; these are both the captions of the quick buttons and the values they put into the angle
// field.
constexpr std::array<int, 4> kAngleTags = {0, 90, 180, 270};

// The structure update of a project for as long as it lives.
struct TStructureUpdate {
  explicit TStructureUpdate(INProject* project) : _project(project) { BeginStructureUpdate(_project); }
  ~TStructureUpdate() { EndStructureUpdate(_project); }
  TStructureUpdate(const TStructureUpdate&) = delete;
  TStructureUpdate& operator=(const TStructureUpdate&) = delete;
  INProject* _project;
};

void UpdateRenderer(INProject* project) {
  if (const IPtr<INRenderer> renderer = project->getRenderer()) renderer->update();
}

// Walks groups recursively and collects their parts; the group itself is not added. The texture
// test compares interface pointers, so two texture objects made from the same image count as
// different.
void CollectParts(INEntity* entity, ITexture* texture, std::vector<IPtr<INPart>>& parts) {
  if (IPtr<INGroup> group = query<INGroup>(entity)) {
    const IPtr<IIterator<INEntity>> members = group->getEnumerator();
    while (members && members->moveNext()) CollectParts(members->getCurrent().get(), texture, parts);
    return;
  }
  IPtr<INPart> part = query<INPart>(entity);
  if (!part) return;
  if (texture && query<ITexture>(part->getNTexture().get()).get() != texture) return;
  parts.push_back(std::move(part));
}

// The part's mapping, or none when its matrix cannot be read back as a placement.
bool ReadPartData(TMaterialData& data, INPart* part, ITexture* texture) {
  // A division by zero is the one failure turned into false; other exceptions go on to the caller.
  try {
    ReadMaterialData(data, part, texture);
    return true;
  } catch (const EZeroDivide&) {
    return false;
  }
}

}  // namespace

// For example u = 2 and v = 1 give button 5, and AlignmentOfIndex takes 5 apart again as 5 % 3 = 2
// and 5 / 3 = 1.
std::int32_t AlignmentIndex(const TTextureAlignments& alignments) {
  return std::int32_t(alignments._u) + 3 * std::int32_t(alignments._v);
}

TTextureAlignments AlignmentOfIndex(std::int32_t index) {
  // An index out of range lands on the nearest end: -1 becomes 0 and 12 becomes 8.
  const std::int32_t clamped = std::clamp(index, 0, 8);
  return MakeTextureAlignments(TTextureAlignment(clamped % 3), TTextureAlignment(clamped / 3));
}

// Gives an empty list for a null project or a project without a selection. The parts are held by
// counted references, so the list stays usable if the selection changes while a caller works
// through it.
std::vector<IPtr<INPart>> SelectedMaterialParts(INProject* project, ITexture* texture) {
  std::vector<IPtr<INPart>> parts;
  const IPtr<INSelection> selection = project ? project->getSelection() : nullptr;
  if (!selection) return parts;
  const std::int32_t count = selection->getCount();
  for (std::int32_t i = 0; i < count; ++i) CollectParts(selection->getItem(i).get(), texture, parts);
  return parts;
}

// Builds the controls, lays them out and connects the change signals last. The angle and the
// offsets have no limits, so negative values and angles past 360 can be entered.
TEditMaterialFrame::TEditMaterialFrame(QWidget* parent) : QWidget(parent), binder(CreateDataBinder()) {
  spin_angle = new TFloatSpinEdit(this);
  spin_angle->setDecimals(1);
  spin_angle->setIncrement(1);
  spin_angle->setUseMinValue(false);
  spin_angle->setUseMaxValue(false);
  spin_translation_x = new TUnitSpinEdit(this);
  spin_translation_y = new TUnitSpinEdit(this);
  for (TUnitSpinEdit* spin : {spin_translation_x, spin_translation_y}) {
    spin->setUseMinValue(false);
    spin->setUseMaxValue(false);
  }
  checkbox_flip = new QCheckBox(kFlipCheck, this);
  checkbox_transparent = new QCheckBox(kTransparentCheck, this);
  checkbox_mirror = new QCheckBox(kMirrorCheck, this);
  checkbox_light = new QCheckBox(kLightCheck, this);

  auto* angles = new QHBoxLayout;
  angles->addWidget(spin_angle, 1);
  for (std::size_t n = 0; n < kAngleTags.size(); ++n) {
    auto* button = new QToolButton(this);
    button->setText(QString::number(kAngleTags[n]) + "°");
    const int tag = kAngleTags[n];
    connect(button, &QToolButton::clicked, this, [this, tag] { spin_angle->setValue(tag); });
    angles->addWidget(button);
    angle_buttons[n] = button;
  }

  // The nine buttons in rows of v, u across; a separator between the rows.
  toolbar_alignment = new QToolBar(this);
  toolbar_alignment->setIconSize({18, 18});
  for (int n = 0; n < 9; ++n) {
    // The separators come before buttons 3 and 6, where a new value of v begins.
    if (n > 0 && n % 3 == 0) toolbar_alignment->addSeparator();
    QAction* action = toolbar_alignment->addAction(QString(QChar(0x25CF)));
    action->setCheckable(true);
    auto* button = qobject_cast<QToolButton*>(toolbar_alignment->widgetForAction(action));
    button->setFixedSize(18, 18);
    alignment_buttons[n] = button;
  }
  // All nine always show: a toolbar hides what does not fit behind its extension button.
  toolbar_alignment->setMinimumWidth(toolbar_alignment->sizeHint().width());
  // One button down at a time, kept here rather than by an action group: the binder checks the
  // buttons with the group's exclusivity off, which leaves a group's idea of its checked action
  // stale, so a later click would leave two buttons down.
  connect(toolbar_alignment, &QToolBar::actionTriggered, this, [this](QAction* triggered) {
    for (QAction* action : toolbar_alignment->actions())
      if (action != triggered) action->setChecked(false);
    // A click on the button that is already down toggles it off, so it is checked again here;
    // otherwise no alignment would be left chosen.
    triggered->setChecked(true);
    controlChanged(toolbar_alignment);
  });

  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(kAngleLabel, this), 0, 0);
  layout->addLayout(angles, 0, 1, 1, 2);
  layout->addWidget(new QLabel(kOffsetLabel, this), 1, 0);
  layout->addWidget(spin_translation_x, 1, 1);
  layout->addWidget(spin_translation_y, 1, 2);
  layout->addWidget(checkbox_flip, 2, 1);
  layout->addWidget(checkbox_transparent, 2, 2);
  layout->addWidget(checkbox_mirror, 3, 1);
  layout->addWidget(checkbox_light, 3, 2);
  layout->addWidget(new QLabel(kAlignmentLabel, this), 4, 0);
  layout->addWidget(toolbar_alignment, 4, 1, 1, 2);
  layout->setRowStretch(5, 1);

  for (TCustomSpinEdit* spin :
       {static_cast<TCustomSpinEdit*>(spin_angle), static_cast<TCustomSpinEdit*>(spin_translation_x),
        static_cast<TCustomSpinEdit*>(spin_translation_y)})
    spin->setOnChange([this](QObject* sender) { controlChanged(sender); });
  // The clicked signal comes from the user and not from setCheckState, so values loaded into the
  // boxes do not come back as edits.
  for (QCheckBox* check : {checkbox_flip, checkbox_transparent, checkbox_mirror, checkbox_light})
    connect(check, &QCheckBox::clicked, this, [this, check] { controlChanged(check); });
}

// The set of controls registered with the binder. A control that loadValues sets must be listed
// here too.
std::vector<QWidget*> TEditMaterialFrame::controls() const {
  return {spin_angle,           spin_translation_x, spin_translation_y, checkbox_flip,
          checkbox_transparent, checkbox_mirror,    checkbox_light,     toolbar_alignment};
}

// Called once per part within a lock, so that the binder can compare the values of several parts.
void TEditMaterialFrame::loadValues(const TMaterialData& data) {
  // Stored in radians and shown in degrees: a rotation of pi / 2 shows as 90. get_data converts
  // back.
  binder->setValue(spin_angle, TValue::fromExtended(data.matrix._rotation * 180 / std::numbers::pi));
  // The x offset is shown with its sign reversed, so a stored 0.1 reads -0.1; get_data must
  // reverse it again. The y offset keeps its sign.
  binder->setValue(spin_translation_x, TValue::fromExtended(-data.matrix._translation.x));
  binder->setValue(spin_translation_y, TValue::fromExtended(data.matrix._translation.y));
  binder->setValue(checkbox_flip, TValue::fromBoolean(data.matrix._flip));
  binder->setValue(checkbox_transparent, TValue::fromBoolean(data._transparent));
  binder->setValue(checkbox_mirror, TValue::fromBoolean(data._mirror));
  binder->setValue(checkbox_light, TValue::fromBoolean(data._light));
  binder->setValue(toolbar_alignment, TValue::fromInteger(AlignmentIndex(data._alignments)));
  // The size has no control and bypasses the binder, so with several parts the last one loaded
  // decides it.
  _size = data._size;
}

void TEditMaterialFrame::set_data(const TMaterialData& data) {
  // The lock is refused while another binding is under way, and then nothing is loaded.
  if (!binder->lock(this)) return;
  // Releases the lock on leaving the function, also when loading throws; a lock left behind would
  // make later loads fail.
  struct TUnlock {
    TEditMaterialFrame& frame;
    ~TUnlock() { frame.binder->unlock(&frame); }
  } const unlock{*this};
  for (QWidget* control : controls()) binder->addControl(control);
  loadValues(data);
}

// Fields without a value are skipped, so the caller must pass data that already holds meaningful
// values for them.
void TEditMaterialFrame::get_data(TMaterialData& data) {
  TValue value;
  if (binder->tryGetValue(spin_angle, value))
    data.matrix._rotation = double(value.asExtended()) * std::numbers::pi / 180;
  if (binder->tryGetValue(spin_translation_x, value)) data.matrix._translation.x = -float(value.asExtended());
  if (binder->tryGetValue(spin_translation_y, value)) data.matrix._translation.y = float(value.asExtended());
  if (binder->tryGetValue(checkbox_flip, value)) data.matrix._flip = value.asBoolean();
  if (binder->tryGetValue(checkbox_transparent, value)) data._transparent = value.asBoolean();
  if (binder->tryGetValue(checkbox_mirror, value)) data._mirror = value.asBoolean();
  if (binder->tryGetValue(checkbox_light, value)) data._light = value.asBoolean();
  if (binder->tryGetValue(toolbar_alignment, value)) data._alignments = AlignmentOfIndex(value.asInteger());
}

bool TEditMaterialFrame::data_set(INProject* project, ITexture* texture) {
  if (!binder->lock(this)) return false;
  struct TUnlock {
    TEditMaterialFrame& frame;
    ~TUnlock() { frame.binder->unlock(&frame); }
  } const unlock{*this};
  for (QWidget* control : controls()) binder->addControl(control);
  // A part whose mapping cannot be read adds no values, and the others are still loaded.
  for (const IPtr<INPart>& part : SelectedMaterialParts(project, texture)) {
    TMaterialData data;
    if (ReadPartData(data, part.get(), texture)) loadValues(data);
  }
  return true;
}

void TEditMaterialFrame::data_get(INProject* project, ITexture* texture) {
  if (!project) return;
  {
    // The inner block ends the structure update before the renderer is asked to redraw.
    const TStructureUpdate update(project);
    for (const IPtr<INPart>& part : SelectedMaterialParts(project, texture)) {
      TMaterialData data;
      if (!ReadPartData(data, part.get(), texture)) continue;
      // Laying the controls over the part's own mapping keeps differences. With two parts at 0 and
      // 90 degrees the angle is empty, so a new offset reaches both while their angles stay 0 and
      // 90.
      get_data(data);
      ApplyMaterialData(data, part.get());
      part->invalidate();
    }
  }
  UpdateRenderer(project);
}

// Resets the selected parts whatever texture they use.
void TEditMaterialFrame::data_reset(INProject* project) {
  if (!project) return;
  {
    const TStructureUpdate update(project);
    for (const IPtr<INPart>& part : SelectedMaterialParts(project, nullptr)) {
      TMaterialData data;
      // The old mapping is not read here, so parts that data_get has to skip as unreadable are
      // reset as well.
      ResetMaterialData(data, part.get());
      ApplyMaterialData(data, part.get());
      part->invalidate();
    }
  }
  UpdateRenderer(project);
  // The controls still show the old mapping, so they are loaded again from the parts.
  data_set(project, nullptr);
}

// The binder judges first whether the change counts; the frame's listener hears of it when it
// does.
void TEditMaterialFrame::controlChanged(QObject* sender) {
  if (binder->controlChanged(sender) && on_changed) on_changed(this);
}

}  // namespace quorix
