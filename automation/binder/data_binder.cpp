/*
 * Merges the values of several selected objects into one value per control and shows the result
 * when the binding closes. Between lock and unlock, setValue only changes entries in a table;
 * unlock then writes each entry through the first registered assigner that accepts the control,
 * and recolours it. The set of valid controls outlives a binding: writes and user edits update it,
 * and reads answer only for controls in it. Assigners must be registered before the binder is
 * used, because a control without one reads as empty and is skipped on writing.
 */
#include "automation/binder/data_binder.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

#include "automation/binder/radio_group.h"
#include "core/base/list.h"
#include "core/raster/blend_colors.h"
#include "platform/system_colors.h"
#include "ui/widgets/spins.h"

namespace quorix {

// ---------------------------------------------------------------------------------------------
// Values

TValue TValue::fromString(std::string value) {
  TValue result;
  result._kind = vk_string;
  result._string = std::move(value);
  return result;
}

TValue TValue::fromInteger(std::int32_t value) {
  TValue result;
  result._kind = vk_integer;
  result._integer = value;
  return result;
}

TValue TValue::fromBoolean(bool value) {
  TValue result;
  result._kind = vk_boolean;
  result._boolean = value;
  return result;
}

TValue TValue::fromExtended(long double value) {
  TValue result;
  result._kind = vk_extended;
  result._extended = value;
  return result;
}

const std::string& TValue::asString() const {
  if (_kind != vk_string) throw EValueKind();
  return _string;
}

std::int32_t TValue::asInteger() const {
  if (_kind != vk_integer) throw EValueKind();
  return _integer;
}

bool TValue::asBoolean() const {
  if (_kind != vk_boolean) throw EValueKind();
  return _boolean;
}

// The kind must match exactly and nothing is converted: a value made by fromInteger(5) raises here
// rather than widening to 5.0.
long double TValue::asExtended() const {
  if (_kind != vk_extended) throw EValueKind();
  return _extended;
}

bool SameBoundValue(const TValue& a, const TValue& b) {
  if (a._kind != b._kind) return false;
  switch (a._kind) {
    case vk_string:
      return a._string == b._string;
    case vk_integer:
      return a._integer == b._integer;
    case vk_boolean:
      return a._boolean == b._boolean;
    case vk_extended: {
      // The tolerance follows the smaller magnitude with a floor of 1e-15. For 2000 and
      // 2000.000000000001 it is 2e-12, so a difference of 1e-12 still counts as the same; for 0
      // and 1e-16 the floor decides. A NaN matches nothing, as the comparison below is false for
      // it.
      const long double epsilon =
          std::max(std::min(std::fabs(a._extended), std::fabs(b._extended)) * 1e-15L, 1e-15L);
      return std::fabs(a._extended - b._extended) <= epsilon;
    }
    case vk_empty:
      break;
  }
  return false;
}

bool TControlSet::contains(const QWidget* control) const {
  return std::find(_controls.begin(), _controls.end(), control) != _controls.end();
}

void TControlSet::add(QWidget* control) {
  if (!contains(control)) _controls.push_back(control);
}

// Erasing the first match is enough, since add never enters a control twice; a control that is not
// there is ignored.
void TControlSet::remove(const QWidget* control) {
  const auto found = std::find(_controls.begin(), _controls.end(), control);
  if (found != _controls.end()) _controls.erase(found);
}

// ---------------------------------------------------------------------------------------------
// Assigners

namespace {

// A local static is built on the first call, so registration works even while other files' statics
// are still being initialised.
std::vector<CAssignerClass>& AssignerList() {
  static std::vector<CAssignerClass> list;
  return list;
}

}  // namespace

// Keeps only the address, which stays valid because registerClass passes a static object. Repeats
// are not checked: registering a class twice lists it twice, and the lookup still stops at the
// first.
void CAssigner::append(const CAssigner* assigner) {
  AssignerList().push_back(assigner);
}

const std::vector<CAssignerClass>& Assigners() {
  return AssignerList();
}

CAssignerClass FindAssigner(QWidget* control) {
  for (const CAssignerClass assigner : AssignerList()) {
    if (assigner->accepts(control)) return assigner;
  }
  return nullptr;
}

bool CAssigner_TCombobox::accepts(QWidget* control) const {
  return qobject_cast<QComboBox*>(control) != nullptr;
}

// A box with nothing chosen reads as the integer -1, not as the empty value, so for a valid
// control tryGetValue answers True with -1.
TValue CAssigner_TCombobox::getValue(QWidget* control) const {
  return TValue::fromInteger(static_cast<QComboBox*>(control)->currentIndex());
}

// The cast is unchecked here and in the other assigners: it relies on accepts having answered True
// for the same control, which FindAssigner ensures.
void CAssigner_TCombobox::setValue(QWidget* control, const TValue& value) const {
  static_cast<QComboBox*>(control)->setCurrentIndex(value.isEmpty() ? -1 : value.asInteger());
}

bool CAssigner_TCheckbox::accepts(QWidget* control) const {
  return qobject_cast<QCheckBox*>(control) != nullptr;
}

TValue CAssigner_TCheckbox::getValue(QWidget* control) const {
  const Qt::CheckState state = static_cast<QCheckBox*>(control)->checkState();
  // A partly checked box reads as empty, so a mixed property is not taken for a choice of False.
  if (state == Qt::PartiallyChecked) return {};
  return TValue::fromBoolean(state == Qt::Checked);
}

void CAssigner_TCheckbox::setValue(QWidget* control, const TValue& value) const {
  auto* check = static_cast<QCheckBox*>(control);
  if (value.isEmpty()) {
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
  } else {
    check->setCheckState(value.asBoolean() ? Qt::Checked : Qt::Unchecked);
  }
}

// dynamic_cast tests the C++ type and, unlike qobject_cast, needs no meta-object declared in the
// class.
bool CAssigner_TIntSpinEdit::accepts(QWidget* control) const {
  return dynamic_cast<TIntSpinEdit*>(control) != nullptr;
}

TValue CAssigner_TIntSpinEdit::getValue(QWidget* control) const {
  auto* edit = static_cast<TIntSpinEdit*>(control);
  // The text is tested first because getValue yields a number and could not tell a blank edit from
  // one that holds a value.
  if (edit->text().isEmpty()) return {};
  return TValue::fromInteger(edit->getValue());
}

void CAssigner_TIntSpinEdit::setValue(QWidget* control, const TValue& value) const {
  auto* edit = static_cast<TIntSpinEdit*>(control);
  if (value.isEmpty()) {
    edit->clear();
  } else {
    edit->setValue(value.asInteger());
  }
}

bool CAssigner_TAbstractFloatSpinEdit::accepts(QWidget* control) const {
  return dynamic_cast<TAbstractFloatSpinEdit*>(control) != nullptr;
}

TValue CAssigner_TAbstractFloatSpinEdit::getValue(QWidget* control) const {
  auto* edit = static_cast<TAbstractFloatSpinEdit*>(control);
  if (edit->text().isEmpty()) return {};
  return TValue::fromExtended(edit->getValue());
}

// The caller must bind such an edit with fromExtended. A value of another kind passes the binder's
// setValue unnoticed and raises EValueKind only here, when unlock writes the control.
void CAssigner_TAbstractFloatSpinEdit::setValue(QWidget* control, const TValue& value) const {
  auto* edit = static_cast<TAbstractFloatSpinEdit*>(control);
  if (value.isEmpty()) {
    edit->clear();
  } else {
    edit->setValue(value.asExtended());
  }
}

bool CAssigner_TRadioGroup::accepts(QWidget* control) const {
  return dynamic_cast<TRadioGroup*>(control) != nullptr;
}

TValue CAssigner_TRadioGroup::getValue(QWidget* control) const {
  const int index = static_cast<TRadioGroup*>(control)->getItemIndex();
  // Unlike the combo box, a group with no choice reads as empty, so -1 never leaves as an integer.
  if (index == -1) return {};
  return TValue::fromInteger(index);
}

void CAssigner_TRadioGroup::setValue(QWidget* control, const TValue& value) const {
  static_cast<TRadioGroup*>(control)->setItemIndex(value.isEmpty() ? -1 : value.asInteger());
}

namespace {

// The checkable tool buttons of a toolbar, in the order of its actions.
std::vector<QToolButton*> ToolButtons(QToolBar* toolbar) {
  // Separators, embedded widgets and plain push buttons are skipped, so an index counts checkable
  // buttons only. With the actions push, separator, check A, check B, the value 0 means A and 1
  // means B.
  std::vector<QToolButton*> buttons;
  for (QAction* action : toolbar->actions()) {
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        button && button->isCheckable())
      buttons.push_back(button);
  }
  return buttons;
}

void SetDown(QToolButton* button, bool down) {
  // A button made for an action shows the action's state.
  if (QAction* action = button->defaultAction()) {
    action->setChecked(down);
  } else {
    button->setChecked(down);
  }
}

// Whether the button may be up with all of its group: its groups' exclusivity off.
void SetAllUpAllowed(QToolButton* button, bool allowed) {
  // A button can be held by its action's group, by its own button group or by both, so each one
  // present is switched.
  if (QAction* action = button->defaultAction(); action && action->actionGroup())
    action->actionGroup()->setExclusive(!allowed);
  if (QButtonGroup* group = button->group()) group->setExclusive(!allowed);
}

}  // namespace

bool CAssigner_TToolbar::accepts(QWidget* control) const {
  return qobject_cast<QToolBar*>(control) != nullptr;
}

TValue CAssigner_TToolbar::getValue(QWidget* control) const {
  const std::vector<QToolButton*> buttons = ToolButtons(static_cast<QToolBar*>(control));
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i]->isChecked()) return TValue::fromInteger(static_cast<std::int32_t>(i));
  }
  return {};
}

void CAssigner_TToolbar::setValue(QWidget* control, const TValue& value) const {
  const std::vector<QToolButton*> buttons = ToolButtons(static_cast<QToolBar*>(control));
  // Exclusivity goes off before the button is released, because an exclusive group would keep its
  // last checked button down.
  for (QToolButton* button : buttons) {
    SetAllUpAllowed(button, true);
    SetDown(button, false);
  }
  if (value.isEmpty()) return;
  const std::int32_t down = value.asInteger();
  for (std::size_t i = 0; i < buttons.size(); ++i) SetDown(buttons[i], static_cast<std::int32_t>(i) == down);
  // Exclusivity comes back only after the wanted button is down. With value 1 of three buttons,
  // all go up, button 1 goes down, and from then on a click moves the choice instead of clearing
  // it.
  for (QToolButton* button : buttons) SetAllUpAllowed(button, false);
}

bool CAssigner_TCustomEdit::accepts(QWidget* control) const {
  return qobject_cast<QLineEdit*>(control) != nullptr || qobject_cast<QPlainTextEdit*>(control) != nullptr;
}

TValue CAssigner_TCustomEdit::getValue(QWidget* control) const {
  if (auto* line = qobject_cast<QLineEdit*>(control)) return TValue::fromString(line->text().toStdString());
  return TValue::fromString(static_cast<QPlainTextEdit*>(control)->toPlainText().toStdString());
}

void CAssigner_TCustomEdit::setValue(QWidget* control, const TValue& value) const {
  // The blank shown for an empty value is not read back as a text: writeControl has already taken
  // the control out of the valid set, and it stays out until the user edits it.
  const QString text = value.isEmpty() ? QString() : QString::fromStdString(value.asString());
  if (auto* line = qobject_cast<QLineEdit*>(control)) {
    line->setText(text);
  } else {
    static_cast<QPlainTextEdit*>(control)->setPlainText(text);
  }
}

// The order decides who serves a control. With CAssigner_TCustomEdit first, a spin edit that is
// also a line edit would be handled as text, and writing an integer to it would raise EValueKind.
// Call this once, as each call appends the whole list again.
void RegisterDataBinderAssigners() {
  CAssigner::registerClass<CAssigner_TCombobox>();
  CAssigner::registerClass<CAssigner_TCheckbox>();
  CAssigner::registerClass<CAssigner_TIntSpinEdit>();
  CAssigner::registerClass<CAssigner_TAbstractFloatSpinEdit>();
  CAssigner::registerClass<CAssigner_TRadioGroup>();
  CAssigner::registerClass<CAssigner_TToolbar>();
  CAssigner::registerClass<CAssigner_TCustomEdit>();
}

// ---------------------------------------------------------------------------------------------
// The binder

namespace {

// Controls by identity: addresses compared, never subtracted.
const auto CompareControls = [](QWidget* const& a, QWidget* const& b) -> std::int32_t {
  // std::less gives a total order even over unrelated addresses, which the built-in < does not
  // promise; the dictionary needs one consistent order to find its keys.
  const std::less<QWidget*> less;
  if (less(a, b)) return -1;
  if (less(b, a)) return 1;
  return 0;
};

// The role that paints the control's background.
QPalette::ColorRole BackgroundRole(QWidget* control) {
  if (qobject_cast<QLineEdit*>(control) || qobject_cast<QAbstractScrollArea*>(control) ||
      qobject_cast<QAbstractSpinBox*>(control))
    return QPalette::Base;
  if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) return QPalette::Base;
  return QPalette::Window;
}

// TColor keeps red in the lowest byte: 0x102030 becomes red 0x30, green 0x20, blue 0x10.
QColor ToQColor(TColor color) {
  return {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
}

// Defined and enabled: the window colour itself; undefined: mostly button face; disabled: half.
void SetControlColor(QWidget* control, bool enabled, bool valid) {
  const QPalette::ColorRole role = BackgroundRole(control);
  QPalette palette = control->palette();
  if (enabled && valid) {
    const QPalette application = QApplication::palette(control);
    // The tint below is set for all colour groups at once, so each group has to be restored here
    // from the application's palette for this widget.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
      palette.setBrush(group, role, application.brush(group, role));
  } else {
    const auto window = static_cast<TColor>(platform::GetSysColor(platform::COLOR_WINDOW));
    const auto face = static_cast<TColor>(platform::GetSysColor(platform::COLOR_BTNFACE));
    palette.setColor(role, ToQColor(BlendColors(window, face, 1, enabled ? 3 : 1)));
  }
  // A child widget does not paint its Window role by itself; without this the colour would be set
  // but not seen.
  if (role == QPalette::Window) control->setAutoFillBackground(true);
  control->setPalette(palette);
}

// The table doubles as the binding flag: _values is null except between lock and unlock. It maps
// each control to an entry owned by _entries. Controls are held by bare address, so one that was
// added must live until unlock has written it.
class CDataBinder : public TSafeInterfacedObject, public virtual IDataBinder {
 public:
  bool lock(QWidget* window) override;
  bool unlock(QWidget* window) override;
  void addControl(QWidget* control) override;
  void validateControl(QWidget* control) override;
  bool controlChanged(QObject* sender) override;
  bool tryGetValue(QWidget* control, TValue& value) override;
  TValue getValue(QWidget* control) override;
  void setValue(QWidget* control, const TValue& value) override;
  bool isBinding() override { return _values != nullptr; }

 private:
  // Each control's entry, merged in place where the binding keeps it.
  using TValueTable = IDictionary<QWidget*, TValueEntry*>;

  TValue readControl(QWidget* control);
  void writeControl(QWidget* control, const TValue& value);

  // Kept from one binding to the next; a control leaves it when an empty value is written to it.
  TControlSet _valids;
  IPtr<TValueTable> _values;
  std::deque<TValueEntry> _entries;  // of the binding under way; never moved while it lasts
};

bool CDataBinder::lock(QWidget*) {
  // A binding under way keeps what it has collected; its own unlock ends it.
  if (_values) return false;
  _values = make<CDictionary<QWidget*, TValueEntry*>>(CompareControls, true);
  return true;
}

bool CDataBinder::unlock(QWidget*) {
  if (!_values) return false;
  // The table stays while the controls are written (their change events are the binder's own),
  // and goes however the writes end, so that a raising control never leaves the window bound.
  struct TDrop {
    CDataBinder& binder;
    ~TDrop() {
      // The table goes first because its values point into _entries.
      binder._values = nullptr;
      binder._entries.clear();
    }
  } drop{*this};
  const std::int32_t count = _values->getCount();
  for (std::int32_t i = 0; i < count; ++i) {
    QWidget* control = _values->getKey(i);
    const TValueEntry& entry = *_values->getValue(control);
    // An entry that received anything, even an empty or mixed value, leaves its control enabled.
    // Values 5 and 5 give an enabled control showing 5; 5 and 7 give an enabled, cleared one; no
    // value at all gives a disabled, cleared one.
    control->setEnabled(!entry._empty);
    writeControl(control, entry._value);
    // Coloured after the write, since writeControl has just brought _valids up to date for this
    // control.
    SetControlColor(control, !entry._empty, _valids.contains(control));
  }
  return true;
}

void CDataBinder::addControl(QWidget* control) {
  if (!_values) throw EInvalidPointer();
  // Tested before the entry is made, so a refused control leaves no stray entry behind.
  if (_values->contains(control)) throw EDictionary(KeyAlreadyInDict);
  // emplace_back on a deque leaves the existing elements in place, so the pointers already in the
  // table stay good; a vector could move them as it grows.
  _values->add(control, &_entries.emplace_back());
}

void CDataBinder::validateControl(QWidget* control) {
  _valids.add(control);
  // WA_ForceDisabled tells that the control itself was disabled, whereas isEnabled is also false
  // under a disabled parent.
  SetControlColor(control, !control->testAttribute(Qt::WA_ForceDisabled), true);
}

bool CDataBinder::controlChanged(QObject* sender) {
  // Comes before the sender is looked at, so during a binding even a sender that is no control
  // gets False instead of EInvalidCast.
  if (_values) return false;
  auto* control = qobject_cast<QWidget*>(sender);
  if (control == nullptr) throw EInvalidCast();
  validateControl(control);
  return true;
}

// The caller's value is overwritten in either case and is empty when the answer is False.
bool CDataBinder::tryGetValue(QWidget* control, TValue& value) {
  value = readControl(control);
  return !value.isEmpty();
}

TValue CDataBinder::getValue(QWidget* control) {
  TValue value = readControl(control);
  if (value.isEmpty()) throw EDataBinderRead();
  return value;
}

// _empty separates "nothing has arrived" from "mixed", as both hold an empty _value. The values 5,
// 7, 7 leave 5, then empty, then empty: the last 7 differs in kind from the empty value and cannot
// bring the entry back.
void CDataBinder::setValue(QWidget* control, const TValue& value) {
  if (!_values) throw EInvalidPointer();
  TValueEntry& entry = *_values->getValue(control);
  if (entry._empty) {
    // The first value wins, even an empty one.
    entry._empty = false;
    entry._value = value;
  } else if (!SameBoundValue(entry._value, value)) {
    // Once mixed, always mixed: an empty value equals nothing.
    entry._value = TValue();
  }
}

TValue CDataBinder::readControl(QWidget* control) {
  const CAssignerClass assigner = FindAssigner(control);
  // A control outside the valid set is not asked at all, so whatever it happens to display is
  // never taken for a defined value.
  if (assigner == nullptr || !_valids.contains(control)) return {};
  return assigner->getValue(control);
}

void CDataBinder::writeControl(QWidget* control, const TValue& value) {
  const CAssignerClass assigner = FindAssigner(control);
  // Left before _valids is touched, so a control nobody can write is not marked as defined by a
  // binding.
  if (assigner == nullptr) return;
  if (value.isEmpty()) {
    _valids.remove(control);
  } else {
    _valids.add(control);
  }
  // The write may fire the control's change signal; controlChanged then answers False because the
  // table still exists.
  assigner->setValue(control, value);
}

}  // namespace

IPtr<IDataBinder> CreateDataBinder() {
  return make<CDataBinder>();
}

}  // namespace quorix
