/*
 * Checks the making of mipmapped textures from bitmaps and the scaling of bitmaps. Bitmaps with
 * known bytes are uploaded, and sizes, formats and texels are then queried from GL and compared.
 * The fixture makes the dummy surface's context current first, since the uploads and queries need
 * one.
 */
#include "render/gl/platform/gl_mipmaps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_scaledib.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {
namespace {

class Textures : public testing::Test {
 protected:
  void SetUp() override { GetDummySurface()->getContext()->makeCurrent(); }

  // Each byte is its column plus its row, cut to 8 bits, so neighbouring rows differ and a swapped
  // or shifted row shows up. The padding after width * bytes is not written.
  static TDIBHolder Bitmap(std::int32_t width, std::int32_t height, std::int32_t bytes) {
    TDIBHolder dib(CreateDIB(width, height, bytes));
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t i = 0; i < width * bytes; ++i) dib->scanLine(y)[i] = static_cast<std::uint8_t>(i + y);
    return dib;
  }

  static GLint Level0(IRenderTarget& texture, GLenum name) {
    GLint value = 0;
    // The query reads whichever texture is bound, so the scope must live until it is done.
    TBindScope bound(texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
    return value;
  }
};

TEST_F(Textures, ASideAboveTheLimitIsScaledToItAndOthersUploadAsTheyAre) {
  // Only the side above the limit changes: 3000 becomes 2048 while 200 stays, neither scaled in
  // proportion nor rounded to a power of two.
  TDIBHolder wide = Bitmap(3000, 200, 3);
  IPtr<IRenderTarget> texture = TextureFromDIB(wide.get(), 2048);
  EXPECT_EQ(texture->getWidth(), 2048);
  EXPECT_EQ(texture->getHeight(), 200);
  EXPECT_EQ(Level0(*texture, GL_TEXTURE_WIDTH), 2048);
  EXPECT_EQ(texture->getMinFilter(), TMinFilter::minLinearMipmapLinear);
  EXPECT_EQ(texture->getWrapS(), TWrapMode::wmRepeat);
  EXPECT_EQ(dynamic_cast<CRenderTarget*>(texture.get())->getAnisotropy(), GLMaxAnisotropy);

  // A side exactly at the limit keeps its size.
  TDIBHolder square = Bitmap(2048, 2048, 3);
  texture = TextureFromDIB(square.get(), 2048);
  EXPECT_EQ(texture->getWidth(), 2048);
  EXPECT_EQ(texture->getHeight(), 2048);

  // No bitmap gives no texture instead of raising.
  EXPECT_FALSE(TextureFromDIB(nullptr, 2048));
}

TEST_F(Textures, OneToFourBytesPerPixelGiveTheirFormatsWithTheBitmapsRows) {
  const struct {
    std::int32_t bytes;
    GLint internal;
    GLenum data;
  } cases[] = {
      {1, GL_LUMINANCE, GL_LUMINANCE},
      {2, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA},
      {3, GL_RGB, GL_BGR},
      {4, GL_RGBA, GL_BGRA},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextureInternalFormat(c.bytes), c.internal);
    EXPECT_EQ(TextureDataFormat(c.bytes), c.data);
    // Rows of 2 pixels of 1 or 3 bytes are padded; the texture holds the pixels, not the padding.
    // Whatever alignment the caller left, the upload uses the bitmap's and restores the caller's.
    TDIBHolder dib = Bitmap(2, 4, c.bytes);
    // Deliberately not GL's default of 4, so that the restored value can be told from a reset.
    // Reading the bitmap with it would also go wrong: a 6-byte row padded to 8 would shift each
    // following row by 2 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    IPtr<IRenderTarget> texture = NewMipmappedTexture(*dib);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    EXPECT_EQ(Level0(*texture, GL_TEXTURE_INTERNAL_FORMAT), c.internal) << c.bytes;
    std::vector<std::uint8_t> texels(2 * 4 * static_cast<std::size_t>(c.bytes));
    {
      TBindScope bound(*texture);
      // Packs the rows tightly to fit the vector. With 3 bytes per pixel it holds 4 * 6 = 24
      // bytes, while the default alignment would put the last row at 24 and write up to byte 30.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glGetTexImage(GL_TEXTURE_2D, 0, c.data, GL_UNSIGNED_BYTE, texels.data());
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
    }
    const std::size_t row = 2 * static_cast<std::size_t>(c.bytes);
    // Both sides are walked in memory order, the bitmap by its stride and the texels by the bare
    // row, so padding is stepped over and not compared.
    for (std::int32_t y = 0; y < 4; ++y)
      EXPECT_EQ(std::memcmp(texels.data() + row * static_cast<std::size_t>(y),
                            dib->dibData + dib->stride() * y, row),
                0)
          << c.bytes << " bytes, row " << y;
  }
}

TEST_F(Textures, OtherBitmapsAndFailuresOfGLURaise) {
  // 6 bytes per pixel lies outside the 1 to 4 that have texture formats, and both uploading and
  // scaling must reject it.
  TDIBHolder accumulator(CreateDIB(4, 4, 6));
  EXPECT_THROW(TextureFromDIB(accumulator.get(), 2048), EInvalidGraphic);
  EXPECT_THROW(ScaleDIB(*accumulator, 2, 2), EInvalidGraphic);
  TDIBHolder dib = Bitmap(4, 4, 3);
  // GL_RGBA8 names an internal format and is not valid as the layout of pixel data, so building
  // the mipmaps fails and the error has to surface as an exception.
  EXPECT_THROW(NewRenderTarget(4, 4, GL_RGB, true, dib->dibData, GL_RGBA8), EOpenGLError);
}

TEST_F(Textures, ScalingKeepsAFlatColour) {
  TDIBHolder dib(CreateDIB(30, 10, 3));
  // With the same value in all bytes, averaging pixels must give 0x40 again, even at the uneven
  // ratios 30 to 7 and 10 to 3. A different byte would mean that padding or memory outside the row
  // was mixed in.
  FillDIB(*dib, 0x40404040);
  TDIBHolder scaled(ScaleDIB(*dib, 7, 3));
  ASSERT_EQ(scaled->dibWidth, 7);
  ASSERT_EQ(scaled->dibHeight, 3);
  // 7 pixels of 3 bytes make 21, so the padding at the end of the row is left out.
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t i = 0; i < 21; ++i) EXPECT_EQ(scaled->scanLine(y)[i], 0x40);
}

}  // namespace
}  // namespace quorix
