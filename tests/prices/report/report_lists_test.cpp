// The report lists from a small project, their text lines against hand-written lines, and the
// default save of all four.
#include "prices/report/report_lists.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "platform/program_files.h"
#include "prices/model/prices.h"
#include "scene/container/figures_container.h"
#include "scene/materials/texture_fixture.h"
#include "scene/parts/parts_flat.h"
#include "support/scene_doubles.h"
#include "support/unprivileged.h"

namespace quorix {
namespace {

using scene_test::Box;

// Sets the process-wide decimal separator for one scope and restores the earlier one on leaving,
// also when a failed ASSERT returns early.
class SeparatorGuard {
 public:
  explicit SeparatorGuard(char separator) : _saved(DecimalSeparator()) { SetDecimalSeparator(separator); }
  ~SeparatorGuard() { SetDecimalSeparator(_saved); }

 private:
  char _saved;
};

// A project: group "A" with two equal boards "8.4" (veneered) and a shelf, and a loose board
// outside any group; oak is priced by the square metre, the boards' element category by the piece.
class ReportProject : public testing::TextureTest {
 protected:
  // Lengths are in tenths of a millimetre: the board's 4000 by 6000 by 160 is 400 by 600 by 16 mm,
  // and the expected cut lines show those figures. All parts are flagged for the use list, but
  // only the group and the loose board for the element list.
  ReportProject() {
    CreateDefaultFormatSettings();
    image("wood/oak.bmp");
    image("wood/ash.bmp");
    // The price belongs to the texture, so each part made of oak counts towards it, including the
    // shelf, which has no element category of its own.
    texture(material("wood/oak.bmp"))->setPriceID(oakCategory());
    group = make<TGroup>();
    group->setName("A");
    container->add(group);
    for (int i = 0; i < 2; ++i) {
      TFlatShape* board = add(Box(0, 0, 0, 4000, 6000, 160), group, "8.4", "wood/oak.bmp");
      board->setCutLengthO(2);
      board->setCutWidthO(1);
      board->setUseList(true);
      board->setUseMeasure(maArea);
      board->setPriceID(boardCategory());
    }
    // No measure is set here, which is how the use list comes to count the shelf by the piece.
    add(Box(0, 0, 1000, 3000, 5000, 1160), group, "shelf", "wood/oak.bmp")->setUseList(true);
    TFlatShape* loose = add(Box(0, 0, 2000, 2000, 10000, 2180), container, "loose", "wood/ash.bmp");
    loose->setUseList(true);
    loose->setUseMeasure(maVolume);
    group->setPartList(true);
    loose->setPartList(true);
  }
  // The project goes first, since its parts carry ids from the categories cleared next. The
  // category lists and format settings are global and would otherwise leak into later tests.
  ~ReportProject() override {
    container->free();
    GetPartCategories().clear();
    GetMaterialCategories().clear();
    ReleaseDefaultFormatSettings();
  }

  // The container is the owner in every case, while the parent may be the group or the container
  // itself. createAt fixes only the starting corner; fitToBox then gives the part its full size.
  TFlatShape* add(const TBox& box, TGroup* parent, const char* name, const char* materialName) {
    auto* part =
        static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(box.xMin, box.yMin, box.zMin, TFace::Front));
    part->setOwner(container);
    part->setParent(parent);
    part->fitToBox(box);
    part->setName(name);
    part->setMaterialName(material(materialName));
    return part;
  }
  static std::int32_t oakCategory() {
    auto* oak = static_cast<TMaterialCategory*>(GetMaterialCategories().add(0));
    oak->setName("дуб");
    oak->setMeasure(maArea);
    oak->setPrice(50);
    oak->setPriceVAT(0);
    return oak->getID();
  }
  // Called once for each board, so it looks for the name before adding. Both boards thus share one
  // id, and their prices merge into a single row.
  static std::int32_t boardCategory() {
    if (TPriceCategory* found = GetPartCategories().findName("щит")) return found->getID();
    auto* board = static_cast<TPartCategory*>(GetPartCategories().add(0));
    board->setName("щит");
    board->setPrice(10);
    board->setPriceVAT(0);
    return board->getID();
  }

  TContainer* container = make<TContainer>(false);
  TGroup* group = nullptr;
};

TEST_F(ReportProject, ListsMergeCountAndMeasureTheParts) {
  // Four parts give three lines. Merging sums the count but leaves the veneer numbers as they are
  // on one board.
  const std::vector<TCutListItem> cut = MakeCutList(*container);
  ASSERT_EQ(cut.size(), 3u);
  EXPECT_EQ(cut[0]._clGroup, "A");
  EXPECT_EQ(cut[0]._clSymbol, "8.4");
  EXPECT_EQ(cut[0].clCount, 2) << "equal boards merge";
  EXPECT_EQ(cut[0].clLengthVeneer, 2);
  EXPECT_EQ(cut[0].clWidthVeneer, 1);
  EXPECT_EQ(cut[0].clDepthS, "16");
  EXPECT_EQ(cut[1]._clSymbol, "shelf");
  EXPECT_EQ(cut[2]._clGroup, "") << "the project is no group";
  EXPECT_EQ(cut[2].clDepthS, "18");

  const std::vector<TElementListItem> elements = MakeElementList(*container);
  ASSERT_EQ(elements.size(), 2u) << "the listed group's members are not listed again";
  EXPECT_EQ(elements[0].caption, "A");
  EXPECT_EQ(elements[1].caption, "loose");

  const std::vector<TUseListItem> use = MakeUseList(*container, {});
  ASSERT_EQ(use.size(), 3u);
  EXPECT_EQ(use[0].ulName, material("wood/oak.bmp"));
  EXPECT_EQ(use[0].ulMeasure, maArea);
  // Two boards of 0.6 by 0.4 m make 0.48 square metres.
  EXPECT_NEAR(use[0].ulQuantity, 2 * 0.6 * 0.4, 1e-9);
  EXPECT_EQ(use[1].ulMeasure, maCount) << "the shelf counts by the piece";
  EXPECT_DOUBLE_EQ(use[1].ulQuantity, 1);
  EXPECT_EQ(use[2].ulMeasure, maVolume);
  // The loose board is measured by volume: 1.0 by 0.2 by 0.018 m is 0.0036 cubic metres.
  EXPECT_NEAR(use[2].ulQuantity, 1.0 * 0.2 * 0.018, 1e-9);
  EXPECT_EQ(MakeUseList(*container, {.useListShowPaths = false})[0].ulName, "oak.bmp");

  // The boards are priced twice on purpose of the setup: as two pieces at 10, giving 20, and again
  // as oak by area. The loose ash board has no price category and adds no row.
  TPriceEstimate estimate;
  MakeBasePriceRows(*container, estimate);
  ASSERT_EQ(estimate.getCount(), 2);
  const TPriceData& boards = *estimate.getRows()[0];
  EXPECT_EQ(boards.pdType, ptPart);
  EXPECT_DOUBLE_EQ(boards.pdQuantity, 2);
  EXPECT_FLOAT_EQ(boards.pdBrutto, 20);
  const TPriceData& oak = *estimate.getRows()[1];
  EXPECT_EQ(oak.pdType, ptMaterial);
  // The boards give 0.48 and the shelf 0.15 square metres, so 0.63 at 50 makes 31.5.
  EXPECT_NEAR(oak.pdQuantity, 2 * 0.24 + 0.5 * 0.3, 1e-9) << "every oak part in square metres";
  EXPECT_FLOAT_EQ(oak.pdBrutto, 31.5f);
  EXPECT_EQ(oak.pdFlags & (pdfAutoCalc | pdfEditable), 0);
}

TEST_F(ReportProject, OptionsChangeTheShownAndWrittenTexts) {
  std::vector<TCutListItem> cut = MakeCutList(*container);
  TLines lines;
  // The last three arguments are the opening quote, the field separator and the closing quote. The
  // group is put before the symbol with a dot; the loose board has no group and so gets no dot,
  // and its zero veneers become empty fields.
  WriteCutList(cut, {.cutListShowGroup = true, .cutListShowPaths = false}, lines, "\"", ',', "\"");
  EXPECT_EQ(lines[0], "\"A.8.4\",\"600\",\"2\",\"400\",\"1\",\"16\",\"2\",\"oak.bmp\"");
  EXPECT_EQ(lines[2], "\"loose\",\"1000\",\"\",\"200\",\"\",\"18\",\"1\",\"ash.bmp\"");
  // The same lines object is filled afresh, so index 0 is again the first part. By default the
  // path is shown and the group is not.
  WriteCutList(cut, {}, lines, "\"", ',', "\"");
  EXPECT_EQ(lines[0],
            "\"8.4\",\"600\",\"2\",\"400\",\"1\",\"16\",\"2\",\"" + material("wood/oak.bmp") + "\"");
}

TEST(ReportText, UseAndElementLinesWithSeparatorsAndQuotes) {
  CreateDefaultFormatSettings();
  const SeparatorGuard comma(',');
  // The list separator follows the decimal one: with a decimal comma it becomes a semicolon, so
  // that fields and fractions stay distinct.
  EXPECT_EQ(ListSeparator(), ';');
  TLines lines;
  WriteUseList({{"дуб", maCount, 3}, {"ясень", maArea, 1.256}}, lines, "\"", ListSeparator(), "\"");
  ASSERT_EQ(lines.size(), 2u);
  // The unit for pieces starts with a tab. Counts are written without decimals, whereas the area
  // is rounded to two, 1.256 becoming "1,26".
  EXPECT_EQ(lines[0], "\"дуб\";\"3\";\"\tшт\"");
  EXPECT_EQ(lines[1], "\"ясень\";\"1,26\";\"м²\"");
  WriteElementList({{"Шкаф \"Н\"", 2}}, lines, "\"", ';', "\"");
  EXPECT_EQ(lines[0], "\"Шкаф \"\"Н\"\"\";\"2\"") << "inner quotes are doubled";
  ReleaseDefaultFormatSettings();
}

TEST(ReportText, AnEmptyEstimateWritesEveryGeneratedRow) {
  const SeparatorGuard point('.');
  TPriceEstimate estimate;
  estimate.BuildPriceEstimate(nullptr, nullptr, nullptr);
  TLines lines;
  WritePriceList(estimate.getRows(), lines, "\"", ',', "\"");
  // Blank rows are written as full records with an empty name, so every line keeps eight fields.
  // The raw string contains a real tab before the unit.
  const std::string blank = R"("","0.00","	шт","0.00","0.00","0","0.00","0.00")";
  const auto row = [](const char* name) {
    return std::string("\"") + name + R"(","0.00","	шт","0.00","0.00","0","0.00","0.00")";
  };
  const TLines expected = {blank,           blank,         row("Материалы"),
                           row("Элементы"), row("Сборка"), row("другое"),
                           row("ИТОГО"),    blank,         blank};
  EXPECT_EQ(lines, expected);
}

TEST(ReportText, FilesAreCp1251WhenTheyFitElseUtf8WithBom) {
  testing::TTempFolder folder;
  const std::string file = folder.file("list.csv");
  SaveLinesToFile({"\"дуб\",\"1\"", "x"}, file);
  // The expected CP1251 bytes are written as escapes because the source text is UTF-8. Each line
  // ends in CR LF, the last one too.
  EXPECT_EQ(testing::TTempFolder::read(file), "\"\xE4\xF3\xE1\",\"1\"\r\nx\r\n");
  // One character outside the code page is enough to switch the whole file, including lines that
  // would have fitted.
  SaveLinesToFile({"€ ok", "漢"}, file);
  EXPECT_EQ(testing::TTempFolder::read(file), "\xEF\xBB\xBF€ ok\r\n漢\r\n") << "€ is in CP1251, 漢 is not";
}

// Points the program and user folders at temporary ones and fills only the element list, so the
// other three lists are saved empty.
class DefaultSave : public ::testing::Test {
 protected:
  DefaultSave() {
    platform::SetProgramFolder(program.path().string() + "/");
    platform::SetUserFilesFolder(user.path().string() + "/");
    lists.elementList = {{"Шкаф", 1}};
  }
  ~DefaultSave() override {
    // A test may have made this folder read-only. The destructor body runs before the members go,
    // so write access is back when the temporary folder is removed.
    chmod(program.path().c_str(), 0755);
    platform::SetProgramFolder("");
    platform::SetUserFilesFolder("");
  }
  testing::TTempFolder program, user;
  TReportLists lists;
};

TEST_F(DefaultSave, WritesTheFourListsBesideTheProgramOrInTheUserFolder) {
  defaultSave(lists);
  for (const char* name :
       {"Список деталей.csv", "Список элементов.csv", "Потребность в материалах.csv", "Стоимость-смета.csv"})
    EXPECT_TRUE(std::filesystem::exists(program.path() / name)) << name;
  EXPECT_EQ(testing::TTempFolder::read((program.path() / "Список элементов.csv").string()),
            "\"\xD8\xEA\xE0\xF4\",\"1\"\r\n");
  // The folder is emptied and made read-only to force the fallback. The second save runs without
  // privileges because root would pass over the mode bits, and the user folder is opened to
  // everyone so that the unprivileged process can write there.
  std::filesystem::remove_all(program.path());
  std::filesystem::create_directories(program.path());
  chmod(program.path().c_str(), 0555);
  chmod(user.path().c_str(), 0777);
  EXPECT_EQ(testing::MessageAsUnprivileged([&] { defaultSave(lists); }), "");
  EXPECT_TRUE(std::filesystem::exists(user.path() / "Стоимость-смета.csv"));
}

TEST_F(DefaultSave, AFailingWriteNamesTheFileAndLeavesNoCutFile) {
  std::filesystem::create_directories(program.path() / "Список деталей.csv");  // a folder in the way
  try {
    // The cut list is saved first, so the save stops at the folder before reaching the other
    // three.
    defaultSave(lists);
    FAIL() << "nothing raised";
  } catch (const EReportWrite& e) {
    EXPECT_EQ(e.getMessage(), "Ошибка записи в файл: " + (program.path() / "Список деталей.csv").string());
  }
  EXPECT_FALSE(std::filesystem::exists(program.path() / "Список элементов.csv"))
      << "later lists are not written";
  // The folder put in the way must be the only entry left.
  for (const auto& entry : std::filesystem::directory_iterator(program.path()))
    EXPECT_EQ(entry.path().filename(), "Список деталей.csv") << "no temporary file stays";
}

}  // namespace
}  // namespace quorix
