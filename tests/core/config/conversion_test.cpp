/*
 * Checks how lengths held in metres are shown, rounded, parsed and stored through named format
 * settings. A settings object combines a style, units, a precision and flags; style and units are
 * chosen by name from the conversion manager's lists, and connected listeners are told of changes.
 * The input and report settings are global and shared by the tests, so the fixture sets the
 * decimal separator to a point first and restores defaults and separator afterwards. A test that
 * connects a listener has to disconnect it itself.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <mutex>

#include "core/base/events.h"
#include "core/base/sys_utils.h"
#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/config/conversion_impl.h"
#include "core/config/conversion_units.h"
#include "core/config/format_settings.h"

namespace quorix {
namespace {

// The application makes its two settings once; the tests share them and put back what they change.
class FormatSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::once_flag created;
    // SetUp runs for each test, but the settings may be made only once per process, as the list
    // test expects exactly two.
    std::call_once(created, CreateDefaultFormatSettings);
    separator = DecimalSeparator();
    SetDecimalSeparator('.');
  }
  void TearDown() override {
    ApplySettingsRec(InputSettingsDefaults, InputFormatSettings.get());
    ApplySettingsRec(ReportSettingsDefaults, ReportFormatSettings.get());
    SetDecimalSeparator(separator);
  }
  static IPtr<IFormatStyle> Style(const char* name) {
    return GetConversionManager()->getStyleList()->findByName(name);
  }
  char separator = '.';
};

TEST_F(FormatSettings, TheApplicationsSettingsAndTheirDefaults) {
  const IPtr<INamedObjectList<IFormatSettings>> list = GetConversionManager()->getSettingsList();
  ASSERT_EQ(list->getCount(), 2);
  EXPECT_EQ(list->getItem(0)->getName(), "input");
  EXPECT_EQ(list->getItem(1)->getCaption(), "Отчёты");
  // Two more names for the input settings object, so a change made through one is seen through the
  // others.
  EXPECT_EQ(DisplayFormatSettings, InputFormatSettings);
  EXPECT_EQ(DefaultUnitSpinFormat, InputFormatSettings);
  const IPtr<IFormatSettings> defaults = GetConversionManager()->getDefaultSettings();
  EXPECT_EQ(defaults->getName(), "");
  EXPECT_EQ(defaults->getUnitsName(), "mm");
  EXPECT_EQ(defaults->getFlags(), ffUnits | ffTruncate | ffUpround);
  EXPECT_EQ(GetConversionManager()->getUnitList()->getCount(), 8);
  EXPECT_TRUE(Supports(defaults.get(), INamedObject::iid));
}

TEST_F(FormatSettings, FormatsLengthsAsTheDefaultsSay) {
  // Input shows whole millimetres without a unit: 0.0125 m is 12.5 mm and becomes 13. Reports show
  // metres with two decimals and drop trailing zeros, so 12.4999999999 rounds to 12.50 and shows
  // as 12.5; -0.004 rounds to zero and loses its sign.
  const struct {
    IFormatSettings* settings;
    long double metres;
    const char* text;
  } cases[] = {
      {InputFormatSettings.get(), 0.0123L, "12"},   {InputFormatSettings.get(), 0.0125L, "13"},
      {InputFormatSettings.get(), 1, "1000"},       {InputFormatSettings.get(), 0, "0"},
      {ReportFormatSettings.get(), 0.001L, "0 м"},  {ReportFormatSettings.get(), 1.5L, "1.5 м"},
      {ReportFormatSettings.get(), 2, "2 м"},       {ReportFormatSettings.get(), 12.4999999999L, "12.5 м"},
      {ReportFormatSettings.get(), -0.004L, "0 м"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.settings->formatValue(1, c.metres), c.text) << c.text;
  ReportFormatSettings->setFlags(ffUnits);  // no truncation: the decimals stay
  EXPECT_EQ(ReportFormatSettings->formatValue(1, 2), "2.00 м");
  // The first argument is the power of the unit, 1 for a length and 2 for an area; the value is
  // then in square metres.
  EXPECT_EQ(ReportFormatSettings->formatValue(2, 1.5L), "1.50 м²");
}

TEST_F(FormatSettings, FractionalStyleCarriesReducesAndKeepsTheSign) {
  // The denominator is 2 to the power of the precision: at 4, 1.3 * 16 = 20.8 rounds to 21
  // sixteenths, shown as 1 5/16. ffUpround also reduces, so 2/8 becomes 1/4, and ffTruncate drops
  // a fraction of zero. A negative value repeats its sign on the fraction, which lets the parser
  // simply add the two parts: -1 + -1/4 = -1.25.
  const struct {
    std::int32_t precision;
    TFormatFlags flags;
    long double value;
    const char* text;
  } cases[] = {
      {0, 0, 2.5L, "3"},
      {0, 0, -2.5L, "-3"},
      {1, 0, 0.25L, "0/2"},
      {1, ffTruncate, 0.25L, "0"},  // 0.5 rounds to the even 0
      {1, 0, 0.75L, "1 0/2"},
      {1, ffTruncate, 0.75L, "1"},  // 1.5 rounds to 2 and carries
      {4, ffUpround, 1.3L, "1 5/16"},
      {4, ffUpround, 0.5L, "1/2"},
      {4, ffUpround | ffTruncate, 2, "2"},
      {4, ffUpround, 2, "2 0/16"},
      {2, ffUpround, -1.25L, "-1 -1/4"},
      {2, 0, -0.25L, "-1/4"},
      {3, ffUpround, 0.25L, "1/4"},
      {3, 0, 0.25L, "2/8"},
  };
  const IPtr<IFormatStyle> fractional = Style("fractional");
  for (const auto& c : cases) {
    EXPECT_EQ(fractional->formatValue(c.flags, c.precision, c.value), c.text)
        << c.value << " " << c.precision;
  }
  // What it writes reads back.
  EXPECT_EQ(GetConversionManager()->parseWithUnits("-1 -1/4", "", 0), -1.25L);
  EXPECT_EQ(GetConversionManager()->parseWithUnits("1 5/16", "", 0), 1.3125L);
}

TEST_F(FormatSettings, RoundingStepsAndUnitTexts) {
  // false asks for the fine step, one unit of the last shown place, and true for a coarse one: 1
  // mm and 10 mm at precision 0. In fractional style at precision 4 the pair is 1/16 inch and a
  // whole inch.
  EXPECT_NEAR(static_cast<double>(InputFormatSettings->roundValue(false)), 0.001, 1e-18);
  EXPECT_NEAR(static_cast<double>(InputFormatSettings->roundValue(true)), 0.01, 1e-18);
  InputFormatSettings->setStyleName("Fractional");
  InputFormatSettings->setUnitsName("IN");
  InputFormatSettings->setPrecision(4);
  EXPECT_EQ(InputFormatSettings->roundValue(false), 0.0254L / 16);
  EXPECT_EQ(InputFormatSettings->roundValue(true), 0.0254L);
  EXPECT_THROW(Style("decimal")->roundValue(false, -5000), EZeroDivide);
  const IPtr<INamedObjectList<IFormatUnits>> units = GetConversionManager()->getUnitList();
  // A unit text carries its own leading space where it needs one; the foot mark follows the number
  // directly, as in 5'.
  EXPECT_EQ(units->findByName("\"")->getUnitText(2), " sq\"");
  EXPECT_EQ(units->findByName("'")->getUnitText(1), "'");
  EXPECT_EQ(units->findByName("m")->getUnitText(2), " м²");
  EXPECT_EQ(units->findByName("ft")->getUnitText(3), " cu ft");
  EXPECT_EQ(units->findByName("mm")->getCaption(), "мм");
  EXPECT_THROW(units->findByName("m")->toDisplay(1, 1.0L / 0.0L), EZeroDivide);
}

class TListener final : public Implements<TSafeInterfacedObject, IFormatSettingsEvents> {
 public:
  void formatSettingsChanged(IFormatSettings*) override { ++told; }
  int told = 0;
};

TEST_F(FormatSettings, EveryChangeIsToldAndUnknownNamesChangeNothing) {
  const IPtr<TListener> listener = make<TListener>();
  ConnectEvents(InputFormatSettings.get(), listener.get());
  // MM names the units already set, yet the setter still tells its listeners.
  InputFormatSettings->setUnitsName("MM");
  EXPECT_EQ(listener->told, 1);
  InputFormatSettings->setUnitsName("мм");  // a caption is no name
  InputFormatSettings->setStyleName("roman");
  EXPECT_EQ(listener->told, 1);
  EXPECT_EQ(InputFormatSettings->getUnitsName(), "mm");
  ApplySettingsRec(ReportSettingsDefaults, InputFormatSettings.get());
  // Applying a record adds four notices, 1 + 4 = 5, which fits one for each of style, units, flags
  // and precision.
  EXPECT_EQ(listener->told, 5);
  // The input settings outlive this test and the listener does not, so the connection must go.
  DisconnectEvents(InputFormatSettings.get(), listener.get());
}

// What typing "1/0" gives must not break the field that shows it.
TEST_F(FormatSettings, AnInfiniteValueShowsAsInvalidAndIsNeverTaken) {
  EXPECT_EQ(InputFormatSettings->formatValue(1, 1.0L / 0.0L), InvalidValueText);
  EXPECT_EQ(ReportFormatSettings->formatValue(1, std::nanl("")), InvalidValueText);
  // A finite value can still overflow on conversion: 1e4930 * 1e9 is beyond the largest long
  // double, near 1.19e4932.
  EXPECT_EQ(InputFormatSettings->formatValue(3, 1e4930L), InvalidValueText);  // infinite in cubic millimetres
  EXPECT_EQ(Style("fractional")->formatValue(0, 4, -1.0L / 0.0L), InvalidValueText);
  EXPECT_EQ(Style("decimal")->formatValue(0, 2, std::nanl("")), InvalidValueText);
  EXPECT_THROW(RoundDecimals(2, 1.0L / 0.0L), EConvertError);
  EXPECT_EQ(InputFormatSettings->parseValue("1/0", 0.5L), 0.5L);
  EXPECT_EQ(InputFormatSettings->parseValue("1e308*1e308", 0.5L), 0.5L);  // finite only as a long double
  EXPECT_EQ(InputFormatSettings->parseValue("bad", 0.5L), 0.5L);
  EXPECT_NEAR(static_cast<double>(InputFormatSettings->parseValue("1 m 25", 0)), 1.025, 1e-15);
}

TEST_F(FormatSettings, StoredInTheUnitsSectionAndReadBackThroughTheSetters) {
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterFormatSettings(configuration.get(), "units");
  const IPtr<IINI> ini = CreateFileINI("");
  configuration->process(CreateINIWriter(ini.get()).get());
  // The three flags are stored as separate entries, and each settings object has a key prefix of
  // its own within the one section.
  EXPECT_EQ(ini->readSectionValues("units"),
            (std::vector<std::string>{"input.style=decimal", "input.units=mm", "input.showUnits=0",
                                      "input.truncate=1", "input.upround=1", "input.precision=0",
                                      "reports.style=decimal", "reports.units=m", "reports.showUnits=1",
                                      "reports.truncate=1", "reports.upround=1", "reports.precision=2"}));
  ini->writeString("units", "input.units", "furlong");  // not in the list: ignored
  // Matched without case; the getter then returns the name as the list has it, fractional.
  ini->writeString("units", "input.style", "FRACTIONAL");
  ini->writeString("units", "input.precision", "three");  // no number: kept
  ini->writeString("units", "input.showUnits", "1");
  ini->writeString("units", "reports.units", "cm");
  configuration->process(CreateINIReader(ini.get()).get());
  EXPECT_EQ(InputFormatSettings->getUnitsName(), "mm");
  EXPECT_EQ(InputFormatSettings->getStyleName(), "fractional");
  EXPECT_EQ(InputFormatSettings->getPrecision(), 0);
  // showUnits added ffUnits; the other two flags come from entries that still hold 1.
  EXPECT_EQ(InputFormatSettings->getFlags(), ffUnits | ffTruncate | ffUpround);
  EXPECT_EQ(ReportFormatSettings->getUnitsName(), "cm");
}

// Numbers shown to the user follow the decimal separator; numbers stored and typed take a point or
// a comma; the process locale is never touched.
TEST_F(FormatSettings, DecimalSeparatorTable) {
  // Copied into a string, since a later setlocale call may overwrite the buffer it returns.
  const std::string locale = std::setlocale(LC_NUMERIC, nullptr);
  for (const char sep : {'.', ','}) {
    SetDecimalSeparator(sep);
    double stored = 1.5;
    const IPtr<IConfiguration> configuration = CreateConfiguration();
    configuration->bind(&stored, "display", "transparency.gamma", TVariableKind::varDouble);
    const IPtr<IINI> ini = CreateFileINI("");
    configuration->process(CreateINIWriter(ini.get()).get());
    // Storage uses a point under either separator, so a file written under one reads under the
    // other.
    EXPECT_EQ(ini->readString("display", "transparency.gamma", ""), "1.5") << sep;
    for (const char* text : {"2.25", "2,25"}) {
      ini->writeString("display", "transparency.gamma", text);
      configuration->process(CreateINIReader(ini.get()).get());
      EXPECT_EQ(stored, 2.25) << sep << text;
    }
    EXPECT_EQ(ReportFormatSettings->formatValue(1, 1.5L), sep == ',' ? "1,5 м" : "1.5 м");
    EXPECT_EQ(Style("fractional")->formatValue(0, 2, 1.25L), "1 1/4");
    for (const char* text : {"1.2 m", "1,2 m"}) {
      EXPECT_NEAR(static_cast<double>(InputFormatSettings->parseValue(text, 0)), 1.2, 1e-15) << sep << text;
    }
  }
  EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), locale);
}

}  // namespace
}  // namespace quorix
