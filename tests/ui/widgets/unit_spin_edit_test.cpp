/*
 * Checks how TUnitSpinEdit turns typed text into metres and back, by driving one edit with key and
 * focus events and comparing its text with its value. Each test gets a fresh edit, but
 * InputFormatSettings is shared by the suite, so the fixture puts its defaults back before and
 * after each test. The expected texts follow from the start settings, which show whole
 * millimetres: 0.5 reads as "500" and 1.2345 as "1235".
 */
#include "ui/widgets/unit_spin_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include "core/base/exception_log.h"
#include "core/config/format_settings.h"

namespace quorix {
namespace {

class UnitSpinEdit : public ::testing::Test {
 protected:
  // Runs before the first fixture is built, so the settings exist when the edit member is
  // constructed; they are released only after the last edit is gone.
  static void SetUpTestSuite() { CreateDefaultFormatSettings(); }
  static void TearDownTestSuite() { ReleaseDefaultFormatSettings(); }

  void SetUp() override {
    ApplySettingsRec(InputSettingsDefaults, InputFormatSettings.get());
    edit.setUseMinValue(false);
    edit.setUseMaxValue(false);
    edit.setOnChange([this](QObject*) { ++changes; });
  }
  void TearDown() override { ApplySettingsRec(InputSettingsDefaults, InputFormatSettings.get()); }

  // Types (or pastes) the text over the whole field, then the field loses the focus.
  void typeAndLeave(const QString& text, bool pasted = false) {
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    if (pasted)
      edit.insert(text);
    else
      QTest::keyClicks(&edit, text);
    // The event is sent straight to the edit, so it reacts as if left, whether or not it holds the
    // focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
  }

  TUnitSpinEdit edit;
  int changes = 0;
};

TEST_F(UnitSpinEdit, TakesTheStartSettingsAndShowsMetresInThem) {
  EXPECT_EQ(edit.getFormatSettings(), DefaultUnitSpinFormat);
  edit.setValue(0.5L);
  EXPECT_EQ(edit.text(), "500");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(edit.getValue(), 0.5L);
}

TEST_F(UnitSpinEdit, TypedTextIsReadInUnitsAndShownAgainOnLeaving) {
  edit.setValue(0.5L);
  const struct {
    const char* typed;
    bool pasted;
    const char* shown;
    long double value;
  } cases[] = {
      {"1,2 m", false, "1200", 1.2L},         {"600+18", false, "618", 0.618L},
      {"abc", false, "618", 0.618L},  // the last value written
      {"1/0", false, "618", 0.618L},          {"1e999", false, "618", 0.618L},
      {"12\x01\x7f\n3", true, "618", 0.618L}, {"25 cm", false, "250", 0.25L},
  };
  // The order of the rows matters, because one edit goes through them all: "600+18" leaves 618,
  // and the four refused texts after it fall back to that value until "25 cm" is accepted.
  for (const auto& c : cases) {
    typeAndLeave(QString::fromUtf8(c.typed), c.pasted);
    EXPECT_EQ(edit.text(), c.shown) << c.typed;
    EXPECT_NEAR(static_cast<double>(edit.getValue()), static_cast<double>(c.value), 1e-12) << c.typed;
  }
  typeAndLeave("");  // an empty field is left empty
  EXPECT_EQ(edit.text(), "");
}

TEST_F(UnitSpinEdit, AValueTheTextCannotShowExactlyIsMarked) {
  edit.setValue(1e25L);
  const QString text = edit.text();
  EXPECT_TRUE(text.startsWith(" < ")) << text.toStdString();
  EXPECT_EQ(edit.getValue(), 1e25L);  // the exact value written stays while its text is shown
  // 0.0004 m is 0.4 mm, which rounds to "0" and carries no mark.
  edit.setValue(0.0004L);             // within the step of what is shown
  EXPECT_EQ(edit.text(), "0");
  EXPECT_EQ(edit.getValue(), 0.0004L);
}

TEST_F(UnitSpinEdit, NewSettingsShowTheValueAgainWithoutAChange) {
  edit.setValue(1.2345L);
  EXPECT_EQ(edit.text(), "1235");
  // The setValue above counted as a change, so the count starts again here to catch only what the
  // settings cause.
  changes = 0;
  InputFormatSettings->setUnitsName("m");
  InputFormatSettings->setPrecision(3);
  EXPECT_EQ(edit.text(), "1.235");
  EXPECT_EQ(changes, 0);
  InputFormatSettings->setPrecision(4);
  EXPECT_EQ(edit.text(), "1.2345");  // the exact value, not the text shown before
  EXPECT_EQ(changes, 0);

  // These settings show two decimals and the unit, so 1.2345 reads as "1.23 м".
  const IPtr<IFormatSettings> reports = ReportFormatSettings;
  edit.setFormatSettings(reports.get());
  EXPECT_EQ(edit.text(), "1.23 м");
  InputFormatSettings->setPrecision(1);  // no longer its settings
  EXPECT_EQ(edit.text(), "1.23 м");
  edit.setFormatSettings(nullptr);
  EXPECT_EQ(edit.getFormatSettings(), DefaultUnitSpinFormat);
}

TEST_F(UnitSpinEdit, StepsAreTheSettingsLastDigit) {
  edit.setValue(1.2L);
  edit.incrementValue(false);
  EXPECT_EQ(edit.text(), "1201");
  // The large step lands on a multiple of ten instead of adding ten: 1201 goes to 1210, not 1211.
  // The two steps back then pass 1200 and reach 1190.
  edit.incrementValue(true);
  EXPECT_EQ(edit.text(), "1210");
  edit.decrementValue(true);
  edit.decrementValue(true);
  EXPECT_EQ(edit.text(), "1190");
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), "1189");
  EXPECT_NEAR(static_cast<double>(edit.getValue()), 1.189, 1e-12);
}

TEST_F(UnitSpinEdit, LimitsClampAndEnterValidatesOnlyAnUnshownValue) {
  edit.setUseMinValue(true);
  edit.setUseMaxValue(true);
  edit.setMinValue(0.001L);
  edit.setMaxValue(2);
  edit.setText("");
  EXPECT_EQ(edit.getValue(), 0.001L);  // a cleared field never reads as a 0 below its minimum
  // Setting the text does not clamp it: 3 m stays over the maximum of 2 m until Return validates
  // it and writes "2000".
  edit.setText("3 m");
  EXPECT_FALSE(edit.isValidValue());
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.text(), "2000");
  EXPECT_TRUE(edit.isValidValue());
  // The minimum of 5 is now above the maximum of 2, so no value can satisfy both and reading
  // raises.
  edit.setMinValue(5);
  EXPECT_THROW(edit.getValue(), EInvertedMinMax);
  // Raised inside the settings' notification, it is logged and the settings go on.
  EXPECT_NO_THROW(InputFormatSettings->setPrecision(1));
}

}  // namespace
}  // namespace quorix
