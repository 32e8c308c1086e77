// The library items over the sample library that the build writes beside the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "library/model/libitems.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
// The build passes the root in as a macro. The projects folder lies beside this one, so the
// project's path below starts from the root again.
const fs::path kLibrary = fs::path(QUORIX_SAMPLE_LIBRARY) / "Библиотека";

// Looks at every second pixel both ways, so the result is a lower bound; the tests only compare it
// with a minimum. A null image gives 0.
std::size_t ColourCount(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return colours.size();
}

TEST(SampleLibrary, EveryElementLoadsWithItsSizesAndAPicture) {
  // Width, height and depth in metres of a few pieces, as the generator builds them.
  const std::map<std::string, std::array<double, 3>> sizes = {{"Стол обеденный.meb", {1.2, 0.72, 0.8}},
                                                              {"Шкаф платяной.meb", {1.0, 2.1, 0.63}},
                                                              {"Щит.meb", {0.6, 0.016, 0.4}},
                                                              {"Полка.meb", {0.8, 0.022, 0.25}}};
  int elements = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kLibrary)) {
    if (entry.path().extension() != ".meb") continue;
    SCOPED_TRACE(entry.path().string());
    // Counted before the load, so the total at the end covers every element file found.
    ++elements;
    TFurnitureItem item(entry.path().string());
    ASSERT_TRUE(item.load(nullptr));
    EXPECT_EQ(item.getColumnCaptions().size(), 6u);
    EXPECT_GT(item.getSizeX(), 0);
    EXPECT_GT(item.getSizeY(), 0);
    EXPECT_GT(item.getSizeZ(), 0);
    ASSERT_FALSE(item.getImage().isNull());
    EXPECT_GT(ColourCount(item.getImage()), 2u);
    // Looked up by file name alone, whatever the folder. Elements without an entry are only
    // checked for sizes above zero.
    const auto expected = sizes.find(entry.path().filename().string());
    if (expected != sizes.end()) {
      EXPECT_NEAR(item.getSizeX(), expected->second[0], 1e-3);
      EXPECT_NEAR(item.getSizeY(), expected->second[1], 1e-3);
      EXPECT_NEAR(item.getSizeZ(), expected->second[2], 1e-3);
    }
  }
  // Without this count an empty or incomplete library would pass, since the loop would have little
  // or nothing to check.
  EXPECT_EQ(elements, 16);
  // A project file is loaded through the same item class as a single element.
  TFurnitureItem project((fs::path(QUORIX_SAMPLE_LIBRARY) / "Проекты" / "Кухня.sto").string());
  ASSERT_TRUE(project.load(nullptr));
  EXPECT_NEAR(project.getSizeY(), 0.858, 1e-3);
  EXPECT_GT(ColourCount(project.getImage()), 2u);
}

TEST(SampleLibrary, MaterialsTakeTheirSizesAndAFolderIconShowsOverTheFolder) {
  TMaterialItem oak((kLibrary / "Материалы" / "Дуб.bmp").string());
  ASSERT_TRUE(oak.load(nullptr));
  EXPECT_DOUBLE_EQ(oak.getXSize(), 2.8);
  EXPECT_EQ(oak.getPriceID(), 1);
  TLibraryImageList images(48, 48);
  // The list starts empty, with no blank image added first, so the picture gets index 0.
  EXPECT_EQ(oak.getImages(0, images), 0);
  EXPECT_GT(ColourCount(images.getImage(0)), 2u);

  TDirectoryItem kitchen((kLibrary / "Мебель" / "Кухня").string());
  TDirectoryItem tables((kLibrary / "Мебель" / "Столы").string());
  const std::int32_t withIcon = kitchen.getImages(0, images);
  const std::int32_t without = tables.getImages(0, images);
  // QImage compares contents, so this shows that the two folder pictures really look different,
  // not merely that their indices differ.
  EXPECT_NE(images.getImage(withIcon), images.getImage(without));
  // The first argument is the index the item already holds; a valid one comes back unchanged, so a
  // view may ask repeatedly.
  EXPECT_EQ(kitchen.getImages(withIcon, images), withIcon) << "a picture in the list is kept";
}

TEST(SampleLibrary, AFifoOrAFolderNamedLikeAnElementFailsAtOnce) {
  const testing::TTempFolder folder;
  // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a load that
  // simply opened the path would hang.
  ASSERT_EQ(mkfifo(folder.file("pipe.meb").c_str(), 0600), 0);
  fs::create_directories(folder.file("folder.meb"));
  for (const char* name : {"pipe.meb", "folder.meb"}) {
    SCOPED_TRACE(name);
    const auto start = std::chrono::steady_clock::now();
    TFurnitureItem item(folder.file(name));
    // The failure must also leave the item in a state where getImages yields the placeholder, at
    // index 1 behind the empty image.
    EXPECT_ANY_THROW(item.load(nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    TLibraryImageList images(32, 32);
    AddEmptyImage(images);
    EXPECT_EQ(item.getImages(0, images), 1) << "the error placeholder";
  }
}

}  // namespace
}  // namespace quorix
