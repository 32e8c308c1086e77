/*
 * Checks how an environment name becomes a path, how six face files become a cube map and which
 * names or files give none. Each test works in a temporary folder that stands in for the global
 * EnvironmentsFolder, writes face files there and asks for maps by name. Results are remembered
 * between requests, so a test that adds or removes files reports it through StoredFolderChanged
 * before it asks again. TearDown releases the held map and restores the global folder, which keeps
 * one test's "sky" out of the next.
 */
#include "render/gl/draw/gl_environmentmap.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config/paths.h"
#include "core/raster/dib_files.h"
#include "gl_draw_test_support.h"
#include "render/gl/draw/gl_materialshadow.h"
#include "render/gl/platform/gl_surface.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::FlatBitmap;
using testing::ReadTexels;

// The order follows the cube faces from positiveX to negativeZ, with ".negy" ahead of ".posy"
// because the loader swaps the two. WriteFaces derives its colours from these indices.
constexpr const char* Suffixes[] = {".posx", ".negx", ".negy", ".posy", ".posz", ".negz"};

class EnvironmentMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating and reading textures needs a current context; no test here draws to the surface.
    GetDummySurface()->getContext()->makeCurrent();
    _saved = EnvironmentsFolder;
    // The trailing slash matters: paths are formed by plain concatenation with the base name.
    EnvironmentsFolder = _folder.file("Environments/");
    std::filesystem::create_directories(EnvironmentsFolder);
  }
  void TearDown() override {
    ReleaseEnvironmentMap();
    EnvironmentsFolder = _saved;
  }

  // The face files of base (inside the environments folder), each a flat colour telling its file
  // apart: blue = 10 * (file index + 1).
  void WriteFaces(const std::string& base, std::int32_t size = 4, std::int32_t skip = -1) {
    std::filesystem::create_directories(std::filesystem::path(EnvironmentsFolder + base).parent_path());
    for (std::int32_t i = 0; i < 6; ++i) {
      // skip is an index into Suffixes and leaves that one file out; -1 writes all six.
      if (i == skip) continue;
      const TDIBHolder face = FlatBitmap(size, size, {static_cast<std::uint8_t>(10 * (i + 1)), 1, 2});
      SaveDIBToFile(EnvironmentsFolder + base + Suffixes[i], TDIBFileKind::dfkBMP, *face);
    }
    // Without this call an earlier answer about the folder, such as a missing face, could still
    // stand.
    StoredFolderChanged(std::filesystem::path(EnvironmentsFolder + base).parent_path().string());
  }

  // The faces are flat, so the first texel speaks for the whole face; GL_BGR puts its blue byte
  // first. An empty face gives -1, which no file colour matches.
  static int FaceBlue(ISizedBindableResource& map, TCubeFace face) {
    TBindScope bound(map);
    const std::vector<std::uint8_t> texels = ReadTexels(CubeFaceTarget(face), GL_BGR, 3);
    return texels.empty() ? -1 : texels[0];
  }

  testing::TTempFolder _folder;
  std::string _saved;
};

TEST_F(EnvironmentMaps, NamesAreNormalisedAndHeldInsideTheFolder) {
  // No files are written, so the answers depend on the name alone. A \"..\" may cancel a folder
  // named before it, as in \"outdoor/../indoor\", but may not climb out, and a name that ends at
  // the folder itself gives none. The last case passes its length of 5 to keep the zero byte
  // inside the string.
  const struct {
    std::string name;
    const char* path;  // below the folder, or nullptr for none
  } cases[] = {
      {"outdoor\\sky", "outdoor/sky"},
      {"outdoor/sky", "outdoor/sky"},
      {"./outdoor//sky", "outdoor/sky"},
      {"outdoor/../indoor\\.\\hall", "indoor/hall"},
      {"sky", "sky"},
      {"", nullptr},
      {".", nullptr},
      {"outdoor/..", nullptr},
      {"../sky", nullptr},
      {"outdoor\\..\\..\\sky", nullptr},
      {"/etc/sky", nullptr},
      {"\\sky", nullptr},
      {"C:sky", nullptr},
      {"c:\\sky", nullptr},
      {std::string("sky\0x", 5), nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> path = EnvironmentBasePath(c.name);
    if (c.path) {
      EXPECT_EQ(path, EnvironmentsFolder + c.path) << c.name;
    } else {
      EXPECT_EQ(path, std::nullopt) << c.name;
    }
  }
}

TEST_F(EnvironmentMaps, SixFacesMakeAMapWithTheYFilesSwappedWhateverTheLetterCaseOrSeparator) {
  // Written with capitals and requested in lower case, so the lookup has to ignore case even on a
  // file system that does not.
  WriteFaces("Outdoor/Sky");
  for (const char* name : {"outdoor\\sky", "outdoor/sky"}) {
    IPtr<ISizedBindableResource> map = GetEnvironmentMap(name);
    ASSERT_TRUE(map) << name;
    EXPECT_EQ(map->getWidth(), 4);
    EXPECT_EQ(map->getHeight(), 4);
  }
  IPtr<ISizedBindableResource> map = GetMaterialEnvironmentMap(nullptr, "outdoor/sky");
  EXPECT_EQ(FaceBlue(*map, TCubeFace::positiveX), 10);
  EXPECT_EQ(FaceBlue(*map, TCubeFace::negativeX), 20);
  // File index 2 has blue 10 * (2 + 1) = 30, and ReadTexels finds it on positiveY.
  EXPECT_EQ(FaceBlue(*map, TCubeFace::positiveY), 30);  // the ".negy" file
  EXPECT_EQ(FaceBlue(*map, TCubeFace::negativeY), 40);  // the ".posy" file
  EXPECT_EQ(FaceBlue(*map, TCubeFace::positiveZ), 50);
  EXPECT_EQ(FaceBlue(*map, TCubeFace::negativeZ), 60);
  GLint filter = 0;
  TBindScope bound(*map);
  glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &filter);
  // GL_LINEAR samples level 0 alone; the initial mipmap filter would leave a map without further
  // levels incomplete.
  EXPECT_EQ(filter, GL_LINEAR);
}

TEST_F(EnvironmentMaps, AMissingFaceGivesNoneUntilItAppearsAndAMapIsLoadedOnce) {
  WriteFaces("sky", 4, 3);  // no ".posy"
  // Asked twice, so that both a fresh and a repeated request for an incomplete set give none.
  EXPECT_FALSE(GetEnvironmentMap("sky"));
  EXPECT_FALSE(GetEnvironmentMap("sky"));
  WriteFaces("sky");
  IPtr<ISizedBindableResource> map = GetEnvironmentMap("sky");
  ASSERT_TRUE(map);
  // The second request takes the cached map: the files are not read again.
  std::filesystem::remove(EnvironmentsFolder + "sky.posx");
  StoredFolderChanged(EnvironmentsFolder);
  // Compares the objects themselves: an equal map loaded anew would not pass.
  EXPECT_EQ(GetEnvironmentMap("sky"), map);
  // A request for another name drops the held map even though it fails. The next request for
  // \"sky\" must then go to the files, where \".posx\" is gone, although the local map still keeps
  // the old object alive.
  EXPECT_FALSE(GetEnvironmentMap("other"));
  EXPECT_FALSE(GetEnvironmentMap("sky"));
}

TEST_F(EnvironmentMaps, FacesOfUnequalOrOblongSizesOrDamagedFilesGiveNone) {
  WriteFaces("unequal");
  const TDIBHolder large = FlatBitmap(8, 8, {1, 2, 3});
  // Replaces one 4 x 4 face with an 8 x 8 one; each face is still square, so only the mismatch can
  // be the cause.
  SaveDIBToFile(EnvironmentsFolder + "unequal.posz", TDIBFileKind::dfkBMP, *large);
  EXPECT_FALSE(GetEnvironmentMap("unequal"));

  // All six agree in size here, but cube map faces must be square.
  const TDIBHolder oblong = FlatBitmap(8, 4, {1, 2, 3});
  for (const char* suffix : Suffixes)
    SaveDIBToFile(EnvironmentsFolder + "oblong" + suffix, TDIBFileKind::dfkBMP, *oblong);
  StoredFolderChanged(EnvironmentsFolder);
  EXPECT_FALSE(GetEnvironmentMap("oblong"));

  WriteFaces("damaged");
  // Begins with the letters of a bitmap header, so the failure comes from the contents; it has to
  // end as an empty result, not as an exception.
  _folder.write("Environments/damaged.negz", "BM not really a bitmap");
  EXPECT_FALSE(GetEnvironmentMap("damaged"));
}

TEST_F(EnvironmentMaps, ANameOutsideTheFolderGivesNoneAndIsLoggedOnce) {
  // Has to exist before the first request, since the entry is written only once.
  testing::TLogCapture log;
  WriteFaces("sky");
  _folder.write("outside.posx", "");
  EXPECT_FALSE(GetEnvironmentMap("../outside"));
  EXPECT_FALSE(GetEnvironmentMap("../outside"));
  const std::string text = log.text();
  const std::string entry = "\"../outside\" lies outside the environments folder";
  ASSERT_NE(text.find(entry), std::string::npos) << text;
  // Searches again from one character past the first match, so a second entry would be found.
  EXPECT_EQ(text.find(entry, text.find(entry) + 1), std::string::npos) << text;
  // A refused name must not spoil a later request for a good one.
  EXPECT_TRUE(GetEnvironmentMap("sky"));
  // Faces reached through a link inside the folder that leads out of it.
  const std::string outside = _folder.file("outside");
  // The copies form a complete set that loads under \"sky\", so where the link leads is the only
  // reason to refuse them.
  std::filesystem::create_directories(outside);
  for (const char* suffix : Suffixes)
    std::filesystem::copy_file(EnvironmentsFolder + "sky" + suffix, outside + "/sky" + suffix);
  std::filesystem::create_directory_symlink(outside, EnvironmentsFolder + "away");
  std::filesystem::create_symlink(outside + "/sky.posx", EnvironmentsFolder + "half.posx");
  // Starts at 1 because \".posx\" is the link made above. The other five are real files inside the
  // folder, so a single face that leads outside is enough to refuse the map.
  for (std::size_t i = 1; i < std::size(Suffixes); ++i)
    std::filesystem::copy_file(EnvironmentsFolder + "sky" + Suffixes[i],
                               EnvironmentsFolder + "half" + Suffixes[i]);
  StoredFolderChanged(EnvironmentsFolder);
  EXPECT_FALSE(GetEnvironmentMap("away/sky"));
  EXPECT_FALSE(GetEnvironmentMap("half"));
}

}  // namespace
}  // namespace quorix
