/*
 * Checks how a binding merges the values of several objects into controls, and how later user
 * edits are told from the binder's own writes. A binding runs from lock through addControl and
 * setValue to unlock, which writes the merged result into the controls. After that, controlChanged
 * reports an edit, and tryGetValue or getValue reads back a value if one is defined. The fixture
 * supplies fresh controls under one window and fixed system colours, and a table of cases takes
 * each kind of control through agreement, disagreement and no value at all.
 */
#include "automation/binder/data_binder.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "automation/binder/radio_group.h"
#include "core/base/list.h"
#include "platform/system_colors.h"
#include "ui/widgets/spins.h"

namespace quorix {
namespace {

// Window white and a button face whose channels differ, so that a blend shows both its weights
// and its integer division.
constexpr std::uint32_t Window = 0xFFFFFF;
constexpr std::uint32_t Face = 0x204080;    // red 0x80, green 0x40, blue 0x20
// Worked per channel with the fraction dropped: red (255 + 3 * 128) / 4 = 159.75 gives 159, green
// (255 + 3 * 64) / 4 = 111.75 gives 111, blue (255 + 3 * 32) / 4 = 87.75 gives 87.
const QColor UndefinedColor(159, 111, 87);  // (255 + 3 * face) div 4
const QColor DisabledColor(191, 159, 143);  // (255 + face) div 2

// The members are public because the lambdas in ControlCases are not part of the fixture and reach
// the controls through a reference to it.
class DataBinder : public ::testing::Test {
 public:
  void SetUp() override {
    // Kept for TearDown, as the test colours would otherwise stay set for whatever runs next in
    // the process.
    _savedWindow = platform::GetSysColor(platform::COLOR_WINDOW);
    _savedFace = platform::GetSysColor(platform::COLOR_BTNFACE);
    platform::SetSysColor(platform::COLOR_WINDOW, Window);
    platform::SetSysColor(platform::COLOR_BTNFACE, Face);

    combo = new QComboBox(&window);
    combo->addItems({"a", "b", "c"});
    check = new QCheckBox(&window);
    intSpin = new TIntSpinEdit(&window);
    intSpin->setMinValue(0);
    intSpin->setMaxValue(1000);
    floatSpin = new TFloatSpinEdit(&window);
    floatSpin->setMinValue(0);
    floatSpin->setMaxValue(1000);
    radio = new TRadioGroup("r", &window);
    for (const char* item : {"x", "y", "z"}) radio->addItem(item);
    toolbar = new QToolBar(&window);
    // A QActionGroup starts out exclusive: checking one button releases the others. The toolbar
    // test relies on that starting state.
    group = new QActionGroup(toolbar);
    for (const char* item : {"1", "2", "3"}) {
      QAction* action = toolbar->addAction(item);
      action->setCheckable(true);
      group->addAction(action);
    }
    edit = new QLineEdit(&window);
  }
  void TearDown() override {
    platform::SetSysColor(platform::COLOR_WINDOW, _savedWindow);
    platform::SetSysColor(platform::COLOR_BTNFACE, _savedFace);
  }

  QAction* toolAction(int i) const { return toolbar->actions().at(i); }

  // One binding over the controls: each gets the values of the objects that have one.
  void bind(const std::vector<std::pair<QWidget*, std::vector<TValue>>>& values) {
    ASSERT_TRUE(binder->lock(&window));
    for (const auto& [control, objects] : values) {
      // A control with an empty list of objects is still added, and that is what makes it a
      // control without a value rather than one left out of the binding.
      binder->addControl(control);
      for (const TValue& value : objects) binder->setValue(control, value);
    }
    ASSERT_TRUE(binder->unlock(&window));
  }

  static QColor background(QWidget* control, QPalette::ColorRole role) {
    // The Active group is read whatever state the control is in, so enabled and disabled controls
    // are compared by the same palette entry.
    return control->palette().color(QPalette::Active, role);
  }

  // The controls below are children of this window, which deletes them. The binder is declared
  // after it and is therefore destroyed first, while the controls still exist.
  QWidget window;
  QComboBox* combo;
  QCheckBox* check;
  TIntSpinEdit* intSpin;
  TFloatSpinEdit* floatSpin;
  TRadioGroup* radio;
  QToolBar* toolbar;
  QActionGroup* group;
  QLineEdit* edit;
  IPtr<IDataBinder> binder = CreateDataBinder();

 private:
  std::uint32_t _savedWindow = 0;
  std::uint32_t _savedFace = 0;
};

// One kind of control and what the merge test needs to know of it. The role is the palette entry
// the binder tints: Base for the text fields, Window for the others. The cleared check recognises
// the look of a control without a value, and userValue is what must be read back after userEdit.
struct TControlCase {
  const char* name;
  std::function<QWidget*(DataBinder&)> control;
  QPalette::ColorRole role;
  // These two must differ under SameBoundValue, or the disagreement step would find the objects
  // agreeing.
  TValue first, second;
  std::function<bool(DataBinder&)> cleared;
  std::function<void(DataBinder&)> userEdit;
  TValue userValue;
};

// For the combo, the radio group and the toolbar the integers are indexes from 0. The edit's two
// strings differ only in the case of their first letter, so that case has to count as a
// disagreement.
std::vector<TControlCase> ControlCases() {
  return {
      {"combo", [](DataBinder& t) { return t.combo; }, QPalette::Window, TValue::fromInteger(1),
       TValue::fromInteger(2), [](DataBinder& t) { return t.combo->currentIndex() == -1; },
       [](DataBinder& t) { t.combo->setCurrentIndex(2); }, TValue::fromInteger(2)},
      {"check", [](DataBinder& t) { return t.check; }, QPalette::Window, TValue::fromBoolean(true),
       TValue::fromBoolean(false),
       [](DataBinder& t) { return t.check->checkState() == Qt::PartiallyChecked; },
       [](DataBinder& t) { t.check->setCheckState(Qt::Checked); }, TValue::fromBoolean(true)},
      {"int spin", [](DataBinder& t) { return t.intSpin; }, QPalette::Base, TValue::fromInteger(7),
       TValue::fromInteger(8), [](DataBinder& t) { return t.intSpin->text().isEmpty(); },
       [](DataBinder& t) { t.intSpin->setText("42"); }, TValue::fromInteger(42)},
      {"float spin", [](DataBinder& t) { return t.floatSpin; }, QPalette::Base, TValue::fromExtended(2.5L),
       TValue::fromExtended(3.5L), [](DataBinder& t) { return t.floatSpin->text().isEmpty(); },
       [](DataBinder& t) { t.floatSpin->setValue(4.25L); }, TValue::fromExtended(4.25L)},
      {"radio", [](DataBinder& t) { return t.radio; }, QPalette::Window, TValue::fromInteger(0),
       TValue::fromInteger(2), [](DataBinder& t) { return t.radio->getItemIndex() == -1; },
       [](DataBinder& t) { t.radio->setItemIndex(1); }, TValue::fromInteger(1)},
      {"toolbar", [](DataBinder& t) { return t.toolbar; }, QPalette::Window, TValue::fromInteger(1),
       TValue::fromInteger(0),
       [](DataBinder& t) {
         return !t.toolAction(0)->isChecked() && !t.toolAction(1)->isChecked() &&
                !t.toolAction(2)->isChecked();
       },
       [](DataBinder& t) { t.toolAction(2)->setChecked(true); }, TValue::fromInteger(2)},
      {"edit", [](DataBinder& t) { return t.edit; }, QPalette::Base, TValue::fromString("Дуб"),
       TValue::fromString("дуб"), [](DataBinder& t) { return t.edit->text().isEmpty(); },
       [](DataBinder& t) { t.edit->setText("Бук"); }, TValue::fromString("Бук")},
  };
}

TEST_F(DataBinder, MergesTheValuesOfTwoObjectsForEveryKindOfControl) {
  for (const TControlCase& c : ControlCases()) {
    SCOPED_TRACE(c.name);
    QWidget* control = c.control(*this);
    // Taken from the application's palette for this kind of widget, since the control's own
    // palette is the one the binder changes.
    const QColor windowColor = QApplication::palette(control).color(QPalette::Active, c.role);

    // The objects agree: the value is shown and defined.
    bind({{control, {c.first, c.first}}});
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(background(control, c.role), windowColor);
    TValue read;
    ASSERT_TRUE(binder->tryGetValue(control, read));
    EXPECT_TRUE(SameBoundValue(read, c.first));

    // They disagree: cleared, still enabled, undefined until the user edits it.
    bind({{control, {c.first, c.second}}});
    EXPECT_TRUE(c.cleared(*this));
    EXPECT_TRUE(control->isEnabled());
    EXPECT_EQ(background(control, c.role), UndefinedColor);
    // The variable still holds the value read in the first step, so the next check shows that a
    // failed read empties it.
    EXPECT_FALSE(binder->tryGetValue(control, read));
    EXPECT_TRUE(read.isEmpty());
    c.userEdit(*this);
    // No signal is connected to the binder in this test, so the edit has to be reported by hand
    // before it counts.
    EXPECT_TRUE(binder->controlChanged(control));
    EXPECT_EQ(background(control, c.role), windowColor);
    ASSERT_TRUE(binder->tryGetValue(control, read));
    EXPECT_TRUE(SameBoundValue(read, c.userValue));

    // No object gives a value: disabled and cleared.
    bind({{control, {}}});
    EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(c.cleared(*this));
    EXPECT_EQ(background(control, c.role), DisabledColor);
    EXPECT_FALSE(binder->tryGetValue(control, read));
    // Where tryGetValue answers false, getValue raises.
    EXPECT_THROW(binder->getValue(control), EDataBinderRead);
  }
}

// The numeric cases bracket a tolerance that grows with the numbers. At zero, 5e-16 is still the
// same and 2e-15 is not; at a million, 1e-10 is the same and 1e-8 is not. Kinds must match first,
// so integer 1 differs from 1.0, and an empty value equals nothing, not even another empty one.
TEST(SameBoundValue, ComparesKindAndContent) {
  struct {
    TValue a, b;
    bool same;
  } const cases[] = {
      {TValue::fromExtended(1.0L), TValue::fromExtended(1.0L + 1e-16L), true},
      {TValue::fromExtended(0.0L), TValue::fromExtended(2e-15L), false},
      {TValue::fromExtended(0.0L), TValue::fromExtended(5e-16L), true},
      {TValue::fromExtended(1e6L), TValue::fromExtended(1e6L + 1e-10L), true},
      {TValue::fromExtended(1e6L), TValue::fromExtended(1e6L + 1e-8L), false},
      {TValue(), TValue(), false},
      {TValue::fromString("a"), TValue::fromString("A"), false},
      {TValue::fromString("a"), TValue::fromString("a"), true},
      {TValue::fromInteger(1), TValue::fromExtended(1.0L), false},
      {TValue::fromBoolean(true), TValue::fromBoolean(true), true},
      {TValue::fromBoolean(true), TValue::fromInteger(-1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameBoundValue(c.a, c.b), c.same) << c.a._kind << " " << c.b._kind;
    // The answer may not depend on the order of the two values.
    EXPECT_EQ(SameBoundValue(c.b, c.a), c.same);
  }
}

// The readers never convert: the string "1" is not read as a number, nor the integer 1 as text.
TEST(TValue, ReadersRaiseOnAnotherKind) {
  EXPECT_THROW(TValue().asInteger(), EValueKind);
  EXPECT_THROW(TValue::fromInteger(1).asString(), EValueKind);
  EXPECT_THROW(TValue::fromString("1").asExtended(), EValueKind);
  EXPECT_THROW(TValue::fromExtended(1).asBoolean(), EValueKind);
  EXPECT_EQ(TValue::fromString("x").asString(), "x");
  EXPECT_EQ(TValue::fromInteger(-3).asInteger(), -3);
}

// An empty text is a proper string value, so the edit stays defined. An empty spin edit holds no
// number to read, so it becomes undefined although the user did change it.
TEST_F(DataBinder, ClearedTextsReadAsTheirKindsTell) {
  bind({{edit, {TValue::fromString("x")}}, {intSpin, {TValue::fromInteger(3)}}});
  edit->clear();
  intSpin->clear();
  EXPECT_TRUE(binder->controlChanged(edit));
  EXPECT_TRUE(binder->controlChanged(intSpin));
  TValue read;
  ASSERT_TRUE(binder->tryGetValue(edit, read));
  EXPECT_EQ(read._kind, vk_string);
  EXPECT_EQ(read.asString(), "");
  EXPECT_FALSE(binder->tryGetValue(intSpin, read));
  EXPECT_TRUE(read.isEmpty());
}

TEST_F(DataBinder, ItsOwnWritesNeverCountAsTheUsers) {
  // The text must not be empty before the binding. Clearing an empty edit emits no textChanged,
  // and the list of answers would then stay empty.
  edit->setText("old");
  std::vector<bool> answers;
  // The handler runs inside the binder's own write, so controlChanged is asked while the binding
  // is still going on, and must answer false there.
  QObject::connect(edit, &QLineEdit::textChanged, [&] { answers.push_back(binder->controlChanged(edit)); });
  bind({{edit, {TValue::fromString("a"), TValue::fromString("b")}}});
  ASSERT_FALSE(answers.empty());
  for (const bool answer : answers) EXPECT_FALSE(answer);
  TValue read;
  EXPECT_FALSE(binder->tryGetValue(edit, read));

  // The user's change after the binding counts.
  answers.clear();
  edit->setText("c");
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_TRUE(answers[0]);
  EXPECT_EQ(binder->getValue(edit).asString(), "c");
}

TEST_F(DataBinder, ControlChangedDuringABindingChangesNothing) {
  ASSERT_TRUE(binder->lock(&window));
  binder->addControl(edit);
  EXPECT_FALSE(binder->controlChanged(edit));
  TValue read;
  // The refused change also must not have made the control's value defined.
  EXPECT_FALSE(binder->tryGetValue(edit, read));
  EXPECT_TRUE(binder->isBinding());
  EXPECT_TRUE(binder->unlock(&window));
  EXPECT_FALSE(binder->isBinding());
  // With no binding open, a further unlock answers false and does not raise.
  EXPECT_FALSE(binder->unlock(&window));
}

TEST_F(DataBinder, ReportsMisuseInTheSharedDictionarysWords) {
  ASSERT_TRUE(binder->lock(&window));
  binder->addControl(edit);
  // Caught by hand, as the wording is checked along with the type.
  try {
    binder->addControl(edit);
    ADD_FAILURE() << "a second addControl was taken";
  } catch (const EDictionary& e) {
    EXPECT_STREQ(e.what(), "key already in dict");
  }
  try {
    binder->setValue(combo, TValue::fromInteger(1));
    ADD_FAILURE() << "a value for a control never added was taken";
  } catch (const EDictionary& e) {
    EXPECT_STREQ(e.what(), "key not in dict");
  }
  binder->unlock(&window);
  // Outside a binding there is no table to enter anything in.
  EXPECT_THROW(binder->addControl(edit), EInvalidPointer);
  EXPECT_THROW(binder->setValue(edit, TValue::fromInteger(1)), EInvalidPointer);
  // controlChanged accepts any QObject, and one that is not a control fails the cast.
  QObject notAControl;
  EXPECT_THROW(binder->controlChanged(&notAControl), EInvalidCast);
}

TEST_F(DataBinder, AValueOfTheWrongKindRaisesFromUnlockAndStillEndsTheBinding) {
  ASSERT_TRUE(binder->lock(&window));
  binder->addControl(combo);
  // The wrong kind is accepted here without complaint. It shows only when unlock tries to write a
  // string into a control that takes an index.
  binder->setValue(combo, TValue::fromString("1"));
  EXPECT_THROW(binder->unlock(&window), EValueKind);
  // The window refreshes again instead of staying frozen in a binding.
  EXPECT_FALSE(binder->isBinding());
  EXPECT_TRUE(binder->lock(&window));
  binder->unlock(&window);
}

TEST_F(DataBinder, ANestedLockKeepsTheOuterBinding) {
  ASSERT_TRUE(binder->lock(&window));
  binder->addControl(intSpin);
  binder->setValue(intSpin, TValue::fromInteger(5));
  // The false answer means that this caller did not open the binding and owes no unlock. The value
  // set next joins the outer binding, where it agrees with the first 5, and the single unlock
  // below ends it all.
  EXPECT_FALSE(binder->lock(&window));
  binder->setValue(intSpin, TValue::fromInteger(5));
  ASSERT_TRUE(binder->unlock(&window));
  EXPECT_EQ(binder->getValue(intSpin).asInteger(), 5);
  EXPECT_EQ(intSpin->text(), "5");
}

TEST_F(DataBinder, AToolbarWithoutAValueMayHaveAllButtonsUp) {
  bind({{toolbar, {TValue::fromInteger(1)}}});
  EXPECT_TRUE(group->isExclusive());
  EXPECT_TRUE(toolAction(1)->isChecked());
  // An empty value switches exclusivity off so that no button needs to be down, whereas the
  // defined index before it left the group exclusive.
  bind({{toolbar, {TValue()}}});
  EXPECT_FALSE(group->isExclusive());
  // A button index that names none leaves them all up.
  bind({{toolbar, {TValue::fromInteger(9)}}});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(toolAction(i)->isChecked());
}

TEST_F(DataBinder, ControlsLeftOutOfABindingKeepTheirState) {
  bind({{edit, {TValue::fromString("kept")}}, {combo, {TValue::fromInteger(1)}}});
  // The edit is left out, so its text and its readable value must both survive. The combo takes
  // part with 0 and 2, which disagree, and loses the 1 it had.
  bind({{combo, {TValue::fromInteger(0), TValue::fromInteger(2)}}});
  EXPECT_EQ(binder->getValue(edit).asString(), "kept");
  EXPECT_EQ(edit->text(), "kept");
  TValue read;
  EXPECT_FALSE(binder->tryGetValue(combo, read));
}

TEST_F(DataBinder, AControlNoAssignerAcceptsIsNeverReadNorWritten) {
  // A bare QWidget matches none of the registered assigners. It was given a value, yet it is
  // neither disabled nor readable.
  QWidget plain(&window);
  bind({{&plain, {TValue::fromInteger(1)}}});
  EXPECT_TRUE(plain.isEnabled());
  TValue read;
  EXPECT_FALSE(binder->tryGetValue(&plain, read));
  // The answer is true because no binding is running, but there is still no assigner to read a
  // value with.
  EXPECT_TRUE(binder->controlChanged(&plain));
  EXPECT_FALSE(binder->tryGetValue(&plain, read));
}

TEST(Assigners, SpinEditsAreServedAheadOfTheEditsTheyDeriveFrom) {
  TIntSpinEdit intSpin;
  TFloatSpinEdit floatSpin;
  QLineEdit line;
  QPlainTextEdit plain;
  // The order of registration matters: were the general edit assigner found first, a spin edit
  // would be served as plain text.
  EXPECT_NE(dynamic_cast<const CAssigner_TIntSpinEdit*>(FindAssigner(&intSpin)), nullptr);
  EXPECT_NE(dynamic_cast<const CAssigner_TAbstractFloatSpinEdit*>(FindAssigner(&floatSpin)), nullptr);
  EXPECT_NE(dynamic_cast<const CAssigner_TCustomEdit*>(FindAssigner(&line)), nullptr);
  EXPECT_NE(dynamic_cast<const CAssigner_TCustomEdit*>(FindAssigner(&plain)), nullptr);
  // One for each kind of control in ControlCases; another built-in assigner changes this number.
  EXPECT_EQ(Assigners().size(), 7U);
}

}  // namespace
}  // namespace quorix
