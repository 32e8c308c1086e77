/*
 * Drives the converters for colour lists, VAT rates and file names through the one interface they
 * share. The variable goes in by address, so its type must fit the converter: a vector of colours,
 * a float or a string. The file name test also depends on the program folder, which it sets and
 * then resets.
 */
#include "app/startup/variable_converter_impl.h"

#include <gtest/gtest.h>

#include "core/base/exceptions.h"
#include "core/config/paths.h"
#include "platform/program_files.h"

namespace quorix {
namespace {

TEST(VariableConverters, ColourListsReadAtSemicolonsAndCommas) {
  const IPtr<IVariableConverter> converter = CreateColorsConverter();
  struct TCase {
    const char* text;
    std::vector<TRGBA> colours;
  };
  // Hex values hold blue in the high byte and red in the low one: $00880000 is blue 136, and plain
  // 255 is red 255. Empty pieces are skipped.
  const TCase cases[] = {
      {"clRed;$00880000,", {{255, 0, 0, 255}, {0, 0, 136, 255}}},
      {"", {}},
      {" ; , ", {}},
      {"clblue , 255;$0000FF00", {{0, 0, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}}},
  };
  for (const TCase& c : cases) {
    // Starts with a colour in the list to show that reading replaces the contents and does not
    // append.
    std::vector<TRGBA> colours = {{1, 2, 3, 255}};
    converter->string_to_variable(c.text, &colours);
    EXPECT_EQ(colours, c.colours) << c.text;
  }
}

TEST(VariableConverters, AColourListStopsAtTheFirstPieceThatIsNoColour) {
  const IPtr<IVariableConverter> converter = CreateColorsConverter();
  std::vector<TRGBA> colours;
  EXPECT_THROW(converter->string_to_variable("clLime;clReddish;clBlue", &colours), EConvertError);
  // Lime was stored before the bad piece threw, so a caller that catches the error holds a partly
  // read list.
  EXPECT_EQ(colours, (std::vector<TRGBA>{{0, 255, 0, 255}}));
}

TEST(VariableConverters, ColourListsAreWrittenByNameOrValueEachEndedBySemicolon) {
  const IPtr<IVariableConverter> converter = CreateColorsConverter();
  // Alpha is not written: {0, 0, 136, 0} becomes $00880000, which reads back with alpha 255.
  const std::vector<TRGBA> colours = {{255, 0, 0, 255}, {0, 0, 136, 0}, {192, 220, 192, 255}, {1, 2, 3, 255}};
  EXPECT_EQ(converter->variable_to_string(&colours), "clRed;$00880000;clMoneyGreen;$00030201;");
  const std::vector<TRGBA> none;
  EXPECT_EQ(converter->variable_to_string(&none), "");
}

TEST(VariableConverters, VATRates) {
  const IPtr<IVariableConverter> converter = CreateVATConverter();
  struct TCase {
    const char* text;
    float before;
    float after;
  };
  // The value -1 stands for no rate and differs from a real 0. Text that is no usable rate, such
  // as 150, leaves the variable at 18.
  const TCase cases[] = {
      {"н/д", 18, -1}, {"-", 18, -1}, {"150", 18, 18}, {"no rate", 18, 18}, {"20", 18, 20}, {"0", 18, 0},
  };
  for (const TCase& c : cases) {
    float rate = c.before;
    converter->string_to_variable(c.text, &rate);
    EXPECT_EQ(rate, c.after) << c.text;
  }
  float none = -1;
  EXPECT_EQ(converter->variable_to_string(&none), "н/д");
}

TEST(VariableConverters, FileNamesKeepTheLibraryFoldersAsPlaceholders) {
  platform::SetProgramFolder("/opt/quorix");
  // Must follow SetProgramFolder, because the library folders are derived from the program folder.
  init_default_folders();
  const IPtr<IVariableConverter> converter = CreateFileNameConverter();
  std::string name;
  converter->string_to_variable("%Furniture%\\Кухни\\стол.meb", &name);
  EXPECT_EQ(name, "/opt/quorix/Библиотека/Мебель/Кухни/стол.meb");
  // The placeholder replaces the folder together with its closing slash, so the text differs from
  // the one read in.
  EXPECT_EQ(converter->variable_to_string(&name), "%Furniture%Кухни/стол.meb");
  std::string empty;
  EXPECT_EQ(converter->variable_to_string(&empty), "");
  platform::SetProgramFolder("");
  init_default_folders();
}

}  // namespace
}  // namespace quorix
