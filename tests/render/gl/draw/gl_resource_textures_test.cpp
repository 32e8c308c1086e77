/*
 * Checks the pictures built into the program that serve as textures, and the files that may
 * replace them. Each test points the program and user folders at empty temporary ones, so only
 * files it writes itself can take part. A request by index makes the texture once, from a readable
 * file in the program folder or else from the built-in picture, after converting the pixels to the
 * format of its table row. A replacing file therefore has to be in place before the first request.
 */
#include "render/gl/draw/gl_resource_textures.h"

#include <gtest/gtest.h>

#include "core/config/paths.h"
#include "core/raster/dib_files.h"
#include "gl_draw_test_support.h"
#include "platform/program_files.h"
#include "render/gl/platform/gl_surface.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::FlatBitmap;
using testing::ReadTexels;
using testing::TexLevelParameter;

class BuiltInImages : public ::testing::Test {
 protected:
  void SetUp() override {
    GetDummySurface()->getContext()->makeCurrent();
    platform::SetProgramFolder(_program.file(""));
    platform::SetUserFilesFolder(_user.file(""));
  }
  // The textures have to go as well as the folders: one kept from an earlier test would be
  // returned without looking for a file.
  void TearDown() override {
    ReleaseResourceTextures();
    platform::SetProgramFolder("");
    platform::SetUserFilesFolder("");
  }

  // The change is announced only after the file is written, so a lookup that follows it finds the
  // file there.
  void Override(testing::TTempFolder& folder, const std::string& file, const TDIB& image, TDIBFileKind kind) {
    SaveDIBToFile(folder.file(file), kind, image);
    StoredFolderChanged(folder.file(""));
  }

  // Level parameters are asked of the bound texture, so the binding is held just for the query.
  static GLint Level0(IRenderTarget& texture, GLenum name) {
    TBindScope bound(texture);
    return TexLevelParameter(GL_TEXTURE_2D, name);
  }

  testing::TTempFolder _program;
  testing::TTempFolder _user;
};

TEST_F(BuiltInImages, TheProgramCarriesAllFourAndEachIsMadeOnce) {
  const struct {
    std::int32_t index;
    std::int32_t width, height;
    GLint internal;
  } cases[] = {
      {ResourceSSAONoise, 256, 256, GL_RGB},
      {ResourceNoise, 256, 256, GL_RGB},
      {ResourceHash, 5, 5, GL_RGB},
      {ResourceCompass, 63, 62, GL_RGBA},
  };
  for (const auto& c : cases) {
    IPtr<IRenderTarget> texture = GetResourceTexture(c.index);
    ASSERT_TRUE(texture) << c.index;
    EXPECT_EQ(texture->getWidth(), c.width) << c.index;
    EXPECT_EQ(texture->getHeight(), c.height) << c.index;
    EXPECT_EQ(Level0(*texture, GL_TEXTURE_INTERNAL_FORMAT), c.internal) << c.index;
    EXPECT_EQ(texture->getMinFilter(), TMinFilter::minLinearMipmapLinear) << c.index;
    // A second request returns the same object instead of making another one.
    EXPECT_EQ(GetResourceTexture(c.index), texture) << c.index;
  }
  // The valid indices are 0 to 3; the neighbours on both sides throw instead of giving an empty
  // texture.
  EXPECT_THROW(GetResourceTexture(4), ERangeError);
  EXPECT_THROW(GetResourceTexture(-1), ERangeError);
}

TEST_F(BuiltInImages, AFileInTheProgramFolderReplacesTheBuiltInOneConvertedToItsFormat) {
  // RGBA for a BGR row: the alpha goes and the colour stays.
  Override(_program, "NOISE.PNG", *FlatBitmap(8, 8, {40, 50, 60, 128}), TDIBFileKind::dfkPNG);
  IPtr<IRenderTarget> noise = GetResourceTexture(ResourceNoise);
  ASSERT_EQ(noise->getWidth(), 8);
  {
    TBindScope bound(*noise);
    // Reading in BGR order gives the bytes in the order the bitmap was filled with, so they
    // compare without swapping.
    const std::vector<std::uint8_t> texels = ReadTexels(GL_TEXTURE_2D, GL_BGR, 3);
    ASSERT_EQ(texels.size(), 8u * 8u * 3u);
    for (std::size_t i = 0; i < texels.size(); i += 3)
      ASSERT_EQ(std::vector<std::uint8_t>(texels.begin() + i, texels.begin() + i + 3),
                (std::vector<std::uint8_t>{40, 50, 60}))
          << "texel " << i / 3;
  }
  // BGR for the BGRA row: opaque.
  Override(_program, "compass.bmp", *FlatBitmap(4, 4, {1, 2, 3}), TDIBFileKind::dfkBMP);
  IPtr<IRenderTarget> compass = GetResourceTexture(ResourceCompass);
  ASSERT_EQ(compass->getWidth(), 4);
  TBindScope bound(*compass);
  // Read with four channels to see the alpha that the 3-byte file did not have.
  const std::vector<std::uint8_t> texels = ReadTexels(GL_TEXTURE_2D, GL_BGRA, 4);
  ASSERT_EQ(texels.size(), 4u * 4u * 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(texels.begin(), texels.begin() + 4),
            (std::vector<std::uint8_t>{1, 2, 3, 255}));
}

TEST_F(BuiltInImages, ABrokenFileOrOneOutsideTheProgramFolderLeavesTheBuiltInOne) {
  _program.write("HASH.BMP", "BM but damaged");
  // A good file, but in the user's folder: had it been taken, the width would be 8 and not 256.
  Override(_user, "NOISE.PNG", *FlatBitmap(8, 8, {1, 2, 3}), TDIBFileKind::dfkPNG);
  EXPECT_EQ(GetResourceTexture(ResourceHash)->getWidth(), 5);
  EXPECT_EQ(GetResourceTexture(ResourceNoise)->getWidth(), 256);
}

TEST_F(BuiltInImages, ImagesTakeThePixelSizeOfTheirRow) {
  const TResourceEntry bgr = ResourceEntries[ResourceNoise];
  const TResourceEntry bgra = ResourceEntries[ResourceCompass];
  // A row made up for the test, to reach the conversion that turns brightness into alpha.
  const TResourceEntry alpha{"ALPHA", TResourceConversion::rcMakeAlpha, GL_RGBA, GL_BGRA, true};
  const struct {
    std::vector<std::uint8_t> pixel;
    // Refers to the entries above, which therefore have to outlive the table.
    const TResourceEntry& entry;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {{90}, bgr, {90, 90, 90}},
      {{90, 20}, bgra, {90, 90, 90, 20}},
      {{1, 2, 3, 4}, bgr, {1, 2, 3}},
      {{1, 2, 3}, bgra, {1, 2, 3, 255}},
      {{30, 60, 90}, alpha, {60, 60, 60, 60}},
  };
  // Grey is repeated into the three colours and a second byte becomes alpha; a missing alpha is
  // filled with 255. For the alpha row 30, 60 and 90 give their plain mean, (30 + 60 + 90) / 3 =
  // 60, in all four channels.
  for (const auto& c : cases) {
    const TDIBHolder image = FlatBitmap(3, 2, c.pixel);
    const TDIBHolder prepared = PrepareResourceImage(*image, c.entry);
    ASSERT_EQ(prepared->dibByteCount, static_cast<std::int32_t>(c.expected.size()));
    // Looks at the last pixel of the last row, so a wrong row stride or pixel step would show; the
    // first pixel would be right even then.
    const std::uint8_t* p = prepared->scanLine(1) + 2 * prepared->dibByteCount;
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + c.expected.size()), c.expected) << c.pixel.size();
  }
}

}  // namespace
}  // namespace quorix
