/*
 * Checks how a material's pictures become OpenGL textures: framed by a border, limited in size and
 * kept for the next request. Bitmap textures that count their reads stand in for real ones, so a
 * test can tell a kept result from one made again. Some checks look at the framed image in memory,
 * others read level 0 back from the driver. The size limit is a global which the tests set
 * directly or through a configuration file, and the fixture resets it together with the cache.
 */
#include "render/gl/draw/gl_materialshadow.h"

#include <gtest/gtest.h>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "gl_draw_test_support.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/opengl_extensions.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::FlatBitmap;
using testing::MakeBitmap;
using testing::PixelAt;
using testing::ReadTexels;
using testing::TBitmapTexture;

class MaterialTextures : public ::testing::Test {
 protected:
  // Creating and reading textures needs a current context; the dummy surface lends its own, as
  // nothing is drawn to a picture here.
  void SetUp() override { GetDummySurface()->getContext()->makeCurrent(); }
  // Both the limit and the cache outlive a test, so a changed limit or a kept texture would
  // otherwise reach the next one.
  void TearDown() override {
    MipmapSize = 1024;
    ReleaseTextureCache();
  }

  // Expects tightly packed rows of 3 bytes per texel. In a row of 32, texel (16, 16) starts at
  // byte 3 x (16 x 32 + 16) = 1584.
  static std::array<int, 3> Texel(const std::vector<std::uint8_t>& texels, std::int32_t width, std::int32_t x,
                                  std::int32_t row) {
    const std::uint8_t* p = texels.data() + 3 * (static_cast<std::size_t>(row) * width + x);
    return {p[0], p[1], p[2]};
  }
};

TEST_F(MaterialTextures, ABorderFramesThePictureHalfBeforeAndHalfAfterOnEachAxis) {
  // 4 bytes per pixel, blue and green telling the column and the row from the top.
  IPtr<TBitmapTexture> texture(make<TBitmapTexture>(MakeBitmap(100, 50, 4,
                                                               [](std::int32_t x, std::int32_t y) {
                                                                 return std::vector<std::uint8_t>{
                                                                     static_cast<std::uint8_t>(x),
                                                                     static_cast<std::uint8_t>(y), 200, 77};
                                                               }),
                                                    nullptr));
  // A border of 3 mm on 30 x 25 mm over 100 x 50 pixels: 10 and 6 pixels.
  texture->ensureData();
  texture->setXSize(30);
  texture->setYSize(25);
  texture->setBorder(3);
  // The lowest byte is red, so 0x563412 is red 0x12, green 0x34 and blue 0x56.
  texture->setBorderColor(0x563412);
  const TDIBHolder framed =
      MakeBorderedImage(*texture->getImage(textureDiffuseMap), texture->getBorderColor());
  ASSERT_TRUE(framed);
  ASSERT_EQ(framed->dibWidth, 110);
  ASSERT_EQ(framed->dibHeight, 56);
  // The source has 4 bytes per pixel; framing drops the fourth, the 77.
  ASSERT_EQ(framed->dibByteCount, 3);
  const std::array<int, 3> border{0x56, 0x34, 0x12};  // blue, green, red of the colour
  int wrong = 0;
  for (std::int32_t y = 0; y < 56; ++y)
    for (std::int32_t x = 0; x < 110; ++x) {
      // The 10 extra columns are split 5 and 5 and the 6 extra rows 3 and 3, so source pixel (0,
      // 0) lands on (5, 3).
      const bool inside = x >= 5 && x < 105 && y >= 3 && y < 53;
      const std::array<int, 3> expected = inside ? std::array<int, 3>{x - 5, y - 3, 200} : border;
      // Just the first four wrong pixels are reported one by one; the counting goes on, so the
      // final check still gives the total.
      if (PixelAt(*framed, x, y) != expected && ++wrong < 5) ADD_FAILURE() << "pixel " << x << ", " << y;
    }
  EXPECT_EQ(wrong, 0);

  IPtr<ISizedBindableResource> decal = GetDecalTexture(texture.get());
  ASSERT_TRUE(decal);
  EXPECT_EQ(decal->getWidth(), 110);
  EXPECT_EQ(decal->getHeight(), 56);
  // Made once and kept on the image.
  const int reads = texture->reads;
  // The same object has to come back and the read counter must stand still.
  EXPECT_EQ(GetDecalTexture(texture.get()), decal);
  EXPECT_EQ(texture->reads, reads);
}

TEST_F(MaterialTextures, ANormalMapIsFramedInTheColourOfAFlatNormal) {
  // 30 + 2 pixels: a side GLU takes without scaling, so level 0 holds the pixels as made.
  IPtr<TBitmapTexture> texture(
      make<TBitmapTexture>(FlatBitmap(30, 30, {10, 20, 30}), FlatBitmap(30, 30, {1, 2, 3})));
  texture->ensureData();
  texture->setXSize(30);
  texture->setYSize(30);
  // 2 mm on 30 mm over 30 pixels are 2 pixels, one on each side, which puts the corners in the
  // border and (16, 16) in the picture.
  texture->setBorder(2);
  IPtr<ISizedBindableResource> normalMap = GetNormalMapTexture(texture.get());
  ASSERT_TRUE(normalMap);
  ASSERT_EQ(normalMap->getWidth(), 32);
  TBindScope bound(*normalMap);
  const std::vector<std::uint8_t> texels = ReadTexels(GL_TEXTURE_2D, GL_BGR, 3);
  ASSERT_EQ(texels.size(), 32u * 32u * 3u);
  // The border ignores the material's border colour here: blue 255 with green and red at 127 is a
  // normal pointing straight out of the surface.
  EXPECT_EQ(Texel(texels, 32, 0, 0), (std::array<int, 3>{255, 127, 127}));
  EXPECT_EQ(Texel(texels, 32, 31, 31), (std::array<int, 3>{255, 127, 127}));
  EXPECT_EQ(Texel(texels, 32, 16, 16), (std::array<int, 3>{1, 2, 3}));
  // The decal and the normal map of one material are kept apart, so asking for one must not return
  // the other.
  EXPECT_NE(GetDecalTexture(texture.get()), normalMap);
}

TEST_F(MaterialTextures, NoTextureNoImageOrNoPixelsGiveNoneAndAFailedImageIsNotReadAgain) {
  EXPECT_FALSE(GetDecalTexture(nullptr));
  EXPECT_FALSE(GetNormalMapTexture(nullptr));
  IPtr<TBitmapTexture> texture(make<TBitmapTexture>(FlatBitmap(4, 4, {1, 2, 3}), nullptr));
  EXPECT_FALSE(GetTextureImageTexture(texture.get(), 2, 0));
  EXPECT_FALSE(GetTextureImageTexture(texture.get(), -1, 0));
  EXPECT_FALSE(GetNormalMapTexture(texture.get()));
  // Counted after the first failed request, so a second attempt to read the missing map would
  // raise it.
  const int reads = texture->reads;
  EXPECT_FALSE(GetNormalMapTexture(texture.get()));
  EXPECT_EQ(texture->reads, reads);
  // Without a border the pixels go up as they are.
  IPtr<ISizedBindableResource> decal = GetDecalTexture(texture.get());
  ASSERT_TRUE(decal);
  EXPECT_EQ(decal->getWidth(), 4);
}

TEST_F(MaterialTextures, TheSizeLimitIsTheSettingOrTheDriversLargestSide) {
  // The cases without a setting expect 3000 pixels to pass unscaled, which needs a driver that
  // allows more than that.
  ASSERT_GT(GLMaxTextureSize, 3000);
  const struct {
    std::int32_t setting;
    std::int32_t limit;
    std::int32_t width;
  } cases[] = {{1024, 1024, 1024}, {0, GLMaxTextureSize, 3000}, {-5, GLMaxTextureSize, 3000}};
  for (const auto& c : cases) {
    // Zero and negative settings mean no limit of their own; the driver's largest side then
    // applies.
    MipmapSize = c.setting;
    EXPECT_EQ(TextureSizeLimit(), c.limit) << c.setting;
    // A new texture for every case, because a decal already made would be returned with the size
    // of the earlier limit.
    IPtr<TBitmapTexture> texture(make<TBitmapTexture>(FlatBitmap(3000, 200, {9, 9, 9}), nullptr));
    IPtr<ISizedBindableResource> decal = GetDecalTexture(texture.get());
    ASSERT_TRUE(decal);
    EXPECT_EQ(decal->getWidth(), c.width) << c.setting;
    // Each side is limited by itself: 3000 x 200 becomes 1024 x 200, without keeping the
    // proportions.
    EXPECT_EQ(decal->getHeight(), 200) << c.setting;
  }
  // A setting above the driver's largest side is cut down to it.
  MipmapSize = 1 << 20;
  EXPECT_EQ(TextureSizeLimit(), GLMaxTextureSize);
}

TEST_F(MaterialTextures, TheLimitIsReadFromTheOpenGLSection) {
  testing::TTempFolder temp;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  // The setting has to be registered before the file is loaded, as that is what ties the key to
  // the global.
  RegisterMaterialShadowSettings(configuration.get());
  LoadConfigurationFromINI(configuration.get(), temp.write("quorix.ini", "[opengl]\nmipmapsize=512\n"));
  EXPECT_EQ(MipmapSize, 512);
  EXPECT_EQ(TextureSizeLimit(), 512);
}

}  // namespace
}  // namespace quorix
