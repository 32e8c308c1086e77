/*
 * Checks how texture settings travel between memory and the textures.ini of an image's folder,
 * including the textures.default.ini that may lie beside it. The usual path is to write ini text,
 * let load_texture_data collect the folder-wide values, copy them, and have read_section lay the
 * image's own section over the copy. A save takes the folder values too, since they decide which
 * keys are stored. The last tests go through the texture cache and through copying, moving and
 * deleting an image's data.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/config/config_impl.h"
#include "scene/materials/renderer_textures.h"
#include "texture_fixture.h"

namespace quorix {
namespace {

using testing::TextureTest;

// The folder part is dropped for both kinds of slash. In the name a bar is doubled, [ becomes |<|
// and ] becomes |>|, so "[|]" turns into |<|, || and |>| joined together. No bare bracket is left
// to end the section header early.
TEST(TextureSection, NamesEscapeTheBrackets) {
  EXPECT_EQ(texture_ini_section("/m/wood/a|b[1].jpg"), "a||b|<|1|>|.jpg");
  EXPECT_EQ(texture_ini_section("C:\\m\\oak.jpg"), "oak.jpg");
  EXPECT_EQ(texture_ini_section("[|]"), "|<||||>|");
}

class TextureSettings : public TextureTest {};

// Section rank counts before file rank. For xmm the user's "default" (200) beats "defaultsize"
// (100); for ymm the shipped "default" (300) beats the user's "defaultsize" (100). Within one
// section the user's file wins, as border shows with 9 over 7.
TEST_F(TextureSettings, DefaultsReadBeforeTheOwnSectionAndTheShippedFileFirst) {
  write("wood/textures.default.ini", "[default]\nymm=300\nglass=0\n[oak.jpg]\nthickness=5\nborder=7\n");
  write("wood/textures.ini",
        "[defaultsize]\nxmm=100\nymm=100\n[default]\nxmm=200\n[oak.jpg]\nborder=9\npriceID=12\n"
        "normalmap.orientation.u=-1\n");
  TTextureData folder;
  load_texture_data(folder, material("wood/"));
  EXPECT_EQ(folder.tdXSize, 200);  // "default" over "defaultsize"
  EXPECT_EQ(folder.tdYSize, 300);  // the shipped "default" over the user's "defaultsize"
  EXPECT_EQ(folder.tdTransparent, 0);
  // The priceID of 12 stands in the section of oak.jpg, so it must not leak into the folder
  // values.
  EXPECT_EQ(folder.tdPriceID, -1);

  // Starting from the folder values matters, because a key missing from the image's section leaves
  // its field as it was.
  TTextureData own = folder;
  read_section(own, material("wood/"), "oak.jpg");
  EXPECT_EQ(own.tdThickness, 5);
  EXPECT_EQ(own.tdBorder, 9);
  EXPECT_EQ(own.tdPriceID, 12);
  EXPECT_EQ(own.tdUNormalScale, -1);
  // Only the u orientation is stored; v keeps its initial 1.
  EXPECT_EQ(own.tdVNormalScale, 1);
}

// A value equal to the folder's is left out of the image's section. Stored there, it would pin the
// image to 300 even after the folder's ymm changed.
TEST_F(TextureSettings, OnlyWhatDiffersFromTheFolderIsWritten) {
  write("wood/textures.ini", "[default]\nymm=300\n[oak.jpg]\nxmm=1\n");
  TTextureData defaults;
  load_texture_data(defaults, material("wood/"));
  TTextureData d = defaults;
  d.tdXSize = 600;
  d.tdYSize = 300;  // the folder's own value
  save_texture_data(d, material("wood/"), "oak.jpg", defaults);
  // The old xmm=1 is replaced, not doubled, and the untouched "default" section survives. The
  // saved file starts with a byte-order mark, ends lines with CR LF and puts a blank line after
  // each section, though the input had none of these.
  EXPECT_EQ(read("wood/textures.ini"),
            "\xEF\xBB\xBF[default]\r\nymm=300\r\n\r\n[oak.jpg]\r\nxmm=600\r\n\r\n");

  d.tdMaterial.miReflectivity = 0.5f;
  d.tdVNormalScale = -1;
  d.tdReplaceAll = true;
  save_texture_data(d, material("wood/"), "oak.jpg", defaults);
  const IPtr<IINI> saved = CreateFileINI(material("wood/textures.ini"));
  const std::vector<std::string> keys = saved->readSection("oak.jpg");
  // The keys are xmm and expand, then 16 for the material, then the v orientation. Changing the
  // reflectivity alone stores the whole material, while the unchanged u orientation stays out.
  ASSERT_EQ(keys.size(), 2u + 16u + 1u);
  EXPECT_EQ(keys[0], "xmm");
  EXPECT_EQ(keys[1], "expand");
  EXPECT_EQ(keys[2], "emission.red");
  EXPECT_EQ(keys.back(), "normalmap.orientation.v");
  TTextureData back = defaults;
  read_section(back, material("wood/"), "oak.jpg");
  EXPECT_EQ(back.tdXSize, 600);
  EXPECT_TRUE(back.tdReplaceAll);
  EXPECT_TRUE(SameMaterialInfo(back.tdMaterial, d.tdMaterial));
  EXPECT_EQ(back.tdVNormalScale, -1);
}

// Shipped values only fill gaps: xmm stays 100 instead of 500, while ymm and the section of
// pine.jpg are taken over. They have to reach textures.ini, since the shipped file is gone
// afterwards.
TEST_F(TextureSettings, ShippedDefaultsAreMergedAndRemovedAtTheFirstSave) {
  write("wood/textures.default.ini", "[default]\nxmm=500\nymm=400\n[pine.jpg]\nborder=3\n");
  write("wood/textures.ini", "[default]\nxmm=100\n");
  TTextureData defaults;
  load_texture_data(defaults, material("wood/"));
  TTextureData d = defaults;
  d.tdThickness = 18;
  save_texture_data(d, material("wood/"), "oak.jpg", defaults);
  EXPECT_FALSE(std::filesystem::exists(material("wood/textures.default.ini")));
  const IPtr<IINI> saved = CreateFileINI(material("wood/textures.ini"));
  EXPECT_EQ(saved->readInteger("default", "xmm", 0), 100);  // the user's value wins
  EXPECT_EQ(saved->readInteger("default", "ymm", 0), 400);
  EXPECT_EQ(saved->readInteger("pine.jpg", "border", 0), 3);
  EXPECT_EQ(saved->readInteger("oak.jpg", "thickness", 0), 18);
}

// A number with trailing text is refused as a whole, so "12a" gives 0 and not 12. One bad line
// doesn't stop the reading either: ymm, the last key, still arrives.
TEST_F(TextureSettings, DamagedValuesReadAsDefaults) {
  write("wood/textures.ini", "[oak.jpg]\nxmm=12a\nnormalmap.orientation.u=abc\nreflectivity=x\nymm=40\n");
  TTextureData d;
  read_section(d, material("wood/"), "oak.jpg");
  EXPECT_EQ(d.tdXSize, 0);
  EXPECT_EQ(d.tdUNormalScale, 1);
  EXPECT_EQ(d.tdMaterial.miReflectivity, 0);
  EXPECT_EQ(d.tdYSize, 40);
}

TEST_F(TextureSettings, UnreadableFileReadsAsDefaults) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write("wood/textures.ini", "[oak.jpg]\nymm=40\n");
  ::chmod(material("wood/textures.ini").c_str(), 0);
  // Reading a file without permission must neither throw nor change the struct.
  TTextureData unreadable;
  read_section(unreadable, material("wood/"), "oak.jpg");
  EXPECT_EQ(unreadable.tdYSize, 0);
}

TEST_F(TextureSettings, HandWrittenFileReadsAsStored) {
  // A file in the stored form: byte-order mark, CR LF, a comma in a real, mixed case.
  write("stone/textures.ini",
        "\xEF\xBB\xBF[Default]\r\nXMM=250\r\n\r\n[granite|<|2|>|.jpg]\r\nymm=125\r\nbordercolor=255\r\n"
        "expand=1\r\nglass=1\r\nspecular.exponent=16\r\ntransparency=0,5\r\n");
  // No image is created here; the path only serves to derive the section name.
  const std::string image = material("stone/granite[2].jpg");
  TTextureData defaults;
  load_texture_data(defaults, material("stone/"));
  TTextureData d = defaults;
  read_section(d, material("stone/"), texture_ini_section(image));
  EXPECT_EQ(d.tdXSize, 250);
  EXPECT_EQ(d.tdYSize, 125);
  EXPECT_EQ(d.tdBorderColor, 255);
  EXPECT_TRUE(d.tdReplaceAll);
  // The glass key fills tdTransparent, whereas transparency belongs to the material.
  EXPECT_EQ(d.tdTransparent, 1);
  EXPECT_EQ(d.tdMaterial.miExponent, 16);
  EXPECT_EQ(d.tdMaterial.miTransparency, 0.5f);
}

// A folder in the place of textures.ini makes the write fail. The error has to name that path, and
// the shipped file may go only after a successful write, or its xmm=10 would be lost.
TEST_F(TextureSettings, FailingSaveRaisesAClearError) {
  write("wood/textures.default.ini", "[default]\nxmm=10\n");
  std::filesystem::create_directories(material("wood/textures.ini/"));  // no file can be written there
  TTextureData d;
  d.tdXSize = 20;
  try {
    save_texture_data(d, material("wood/"), "oak.jpg", DefaultTextureData);
    FAIL() << "saved into a folder";
  } catch (const ETextureSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("wood/textures.ini"), std::string::npos) << e.what();
  }
  EXPECT_EQ(read("wood/textures.default.ini"), "[default]\nxmm=10\n");  // the shipped file stays
}

TEST_F(TextureSettings, ChangeAfterARefreshKeepsWhatTheFileHoldsNow) {
  write("wood/textures.ini", "[oak.jpg]\nxmm=600\nymm=200\n");
  image("wood/oak.jpg");
  const IPtr<ITexture> oak = texture("wood/oak.jpg");
  // This getter makes the texture load its settings, so that it holds the old 200 when the file
  // changes.
  ASSERT_EQ(oak->getYSize(), 200);
  write("wood/textures.ini", "[oak.jpg]\nxmm=600\nymm=250\nthickness=7\n");  // another instance saved
  texture_cache()->refresh(material("wood/"));

  // The setter saves at once and therefore has to reload first. Working from the values read
  // earlier, it would write ymm=200 back and lose thickness=7.
  oak->setBorder(5);  // a setter first, no getter in between
  TTextureData saved;
  read_section(saved, material("wood/"), "oak.jpg");
  EXPECT_EQ(saved.tdBorder, 5);
  EXPECT_EQ(saved.tdYSize, 250);
  EXPECT_EQ(saved.tdThickness, 7);
}

// The names contain brackets and bars, so each step must find its section by the escaped name,
// while the normal map keeps the plain image name plus ".normalmap".
TEST_F(TextureSettings, SettingsAndNormalMapFollowCopyMoveAndDelete) {
  write("a/textures.ini", "[x||y|<|1|>|.jpg]\nxmm=600\nymm=200\n[other.jpg]\nxmm=5\n");
  write("a/x|y[1].jpg.normalmap", "N");
  const std::string source = image("a/x|y[1].jpg");
  image("b/copy[2].jpg");  // the library copies the images before their settings

  CopyTextureData(source, material("b/copy[2].jpg"));
  TTextureData copied;
  read_section(copied, material("b/"), texture_ini_section("copy[2].jpg"));
  EXPECT_EQ(copied.tdXSize, 600);
  EXPECT_EQ(copied.tdYSize, 200);
  EXPECT_EQ(read("b/copy[2].jpg.normalmap"), "N");

  // Source and target share one textures.ini here: the same file must lose the old section and
  // gain the new one.
  MoveTextureData(source, material("a/moved].jpg"));
  TTextureData moved;
  read_section(moved, material("a/"), texture_ini_section("moved].jpg"));
  EXPECT_EQ(moved.tdXSize, 600);
  TTextureData gone;
  read_section(gone, material("a/"), texture_ini_section(source));
  EXPECT_EQ(gone.tdXSize, 0);
  EXPECT_FALSE(std::filesystem::exists(material("a/x|y[1].jpg.normalmap")));
  EXPECT_EQ(read("a/moved].jpg.normalmap"), "N");

  DeleteTextureData(material("a/moved].jpg"));
  TTextureData deleted;
  read_section(deleted, material("a/"), texture_ini_section("moved].jpg"));
  EXPECT_EQ(deleted.tdXSize, 0);
  EXPECT_FALSE(std::filesystem::exists(material("a/moved].jpg.normalmap")));
  // The neighbour's section in the same file has to survive both the move and the deletion.
  TTextureData other;
  read_section(other, material("a/"), "other.jpg");
  EXPECT_EQ(other.tdXSize, 5);
}

}  // namespace
}  // namespace quorix
