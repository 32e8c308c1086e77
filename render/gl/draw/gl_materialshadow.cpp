/*
 * Supplies the textures of a material and keeps a shadow of the fixed-function material state.
 * Textures are built from an image's pixels on first request, with a coloured frame where the
 * image asks for a border, and are then kept with the image. The shadow remembers the last value
 * sent for each colour, switch and exponent and skips calls that would repeat it. That works only
 * while other code puts back the state it changes, since the shadow does not read GL.
 */
#include "render/gl/draw/gl_materialshadow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/gl/draw/gl_dib_pixels.h"
#include "render/gl/draw/gl_environmentmap.h"
#include "render/gl/platform/gl_mipmaps.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

// A default that the configuration can replace. Zero or less means no limit besides the GL's own.
std::int32_t MipmapSize = 1024;

void RegisterMaterialShadowSettings(IConfiguration* configuration) {
  Bind(configuration, MipmapSize, "opengl", "mipmapsize");
}

// The smaller of both limits: a setting of 1024 with a GL maximum of 16384 gives 1024, a setting
// of 0 gives 16384. Textures already kept with their images do not follow a later change.
std::int32_t TextureSizeLimit() {
  const std::int32_t setting = MipmapSize > 0 ? MipmapSize : std::numeric_limits<std::int32_t>::max();
  return std::min(setting, GLMaxTextureSize);
}

namespace {

// A count of zero or less writes nothing, so borders of no width need no check by the caller.
void FillPixels(std::uint8_t* row, std::int32_t count, const std::uint8_t (&bgr)[3]) {
  for (std::int32_t i = 0; i < count; ++i, row += 3) std::copy(bgr, bgr + 3, row);
}

}  // namespace

// Returns a new 24-bit image enlarged by the border, or null when the image has no pixels. Any
// alpha of the source is dropped.
TDIBHolder MakeBorderedImage(ITextureImage& image, TColor border) {
  const IPtr<IDIB> pixels = image.getDIB();
  const PDIB source = pixels->getDIB();
  if (!source) return nullptr;
  const std::int32_t bytes = RequireTextureDIB(*source);
  const std::int32_t w = source->dibWidth;
  const std::int32_t h = source->dibHeight;
  // The border counts are totals for both sides together; negative ones are taken as none.
  const std::int32_t bx = std::max(image.getBorderPixelsX(), 0);
  const std::int32_t by = std::max(image.getBorderPixelsY(), 0);
  const std::int32_t width = w + bx;
  const std::int32_t height = h + by;
  TDIBHolder framed(CreateDIB(width, height, 3));
  // A TColor has red in its lowest byte while the pixels are stored blue first: 0x0000FF becomes
  // 0, 0, 255.
  const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(border >> 16),
                               static_cast<std::uint8_t>(border >> 8), static_cast<std::uint8_t>(border)};
  // An odd border puts its extra pixel on the right or top: 5 gives 2 on the left and 3 on the
  // right.
  const std::int32_t hx = bx / 2;
  const std::int32_t hy = by / 2;
  // Rows in memory order, bottom first, as the texture takes them.
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = framed->dibData + static_cast<std::ptrdiff_t>(y) * framed->stride();
    // The source row for this row of the result. With h = 4 and by = 2, rows 0 and 5 fall outside
    // it and are all border.
    const std::int32_t sy = y - hy;
    if (sy < 0 || sy >= h) {
      FillPixels(row, width, bgr);
      continue;
    }
    FillPixels(row, hx, bgr);
    const std::uint8_t* in = source->dibData + static_cast<std::ptrdiff_t>(sy) * source->stride();
    std::uint8_t* out = row + 3 * static_cast<std::ptrdiff_t>(hx);
    for (std::int32_t x = 0; x < w; ++x, in += bytes, out += 3) {
      const TPixelBGRA p = ReadPixelBGRA(in, bytes);
      out[0] = p.b;
      out[1] = p.g;
      out[2] = p.r;
    }
    // The copy has left out just behind the image, so the rest of the row is filled from there.
    FillPixels(out, width - hx - w, bgr);
  }
  return framed;
}

// The border colour matters only when the texture is first made; later calls return the kept one
// whatever colour they pass. Other image kinds than the diffuse and normal maps give null.
IPtr<ISizedBindableResource> GetTextureImageTexture(ITexture* texture, std::int32_t index, TColor border) {
  if (!texture || (index != textureDiffuseMap && index != textureNormalMap)) return nullptr;
  const IPtr<ITextureImage> image = texture->getImage(static_cast<TNTextureImageKind>(index));
  if (!image) return nullptr;
  if (!image->hasMipmaps()) {
    IPtr<IRenderTarget> made;
    const IPtr<IDIB> pixels = image->getDIB();
    if (const PDIB dib = pixels->getDIB()) {
      // An image without a border is used directly, which spares the framed copy.
      if (image->getBorderPixelsX() == 0 && image->getBorderPixelsY() == 0) {
        made = TextureFromDIB(dib, TextureSizeLimit());
      } else {
        const TDIBHolder framed = MakeBorderedImage(*image, border);
        made = TextureFromDIB(framed.get(), TextureSizeLimit());
      }
    }
    // Kept also when there is none, so that an image without pixels is not read again every frame.
    image->setMipmaps(made.get());
  }
  return image->getMipmaps().query<ISizedBindableResource>();
}

IPtr<ISizedBindableResource> GetDecalTexture(ITexture* texture) {
  if (!texture) return nullptr;
  return GetTextureImageTexture(texture, textureDiffuseMap, texture->getBorderColor());
}

// The texels are read as directions, so the frame takes a constant of its own and not the
// texture's border colour.
IPtr<ISizedBindableResource> GetNormalMapTexture(ITexture* texture) {
  return GetTextureImageTexture(texture, textureNormalMap, NormalMapBorderColor);
}

// The result depends on the environment's name alone.
IPtr<ISizedBindableResource> GetMaterialEnvironmentMap(ITexture* /*texture*/,
                                                       const std::string& environment) {
  return GetEnvironmentMap(environment);
}

namespace {

// Equal within a ten-thousandth, relative to the smaller magnitude but never below it.
bool SameSingle(float a, float b) {
  // For colours between 0 and 1 the floor of 0.0001 decides: 0.5 and 0.50005 count as equal. A NaN
  // equals nothing, so it is sent every time.
  const float epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-4f, 1e-4f);
  return std::fabs(a - b) <= epsilon;
}

bool SameColor(const TSingleRGBA& a, const TSingleRGBA& b) {
  return SameSingle(a.r, b.r) && SameSingle(a.g, b.g) && SameSingle(a.b, b.b) && SameSingle(a.a, b.a);
}

}  // namespace

// The entries are matched to the members of TMaterialShadowCalls by position, so their order must
// follow that declaration.
TMaterialShadowCalls GLMaterialShadowCalls() {
  return {[](const GLfloat* rgba) { glColor4fv(rgba); },
          [](GLenum face, GLenum name, const GLfloat* value) { glMaterialfv(face, name, value); },
          [](GLenum face, GLenum name, GLfloat value) { glMaterialf(face, name, value); },
          [](GLenum mode) { glFrontFace(mode); },
          [](GLboolean flag) { glDepthMask(flag); },
          [](GLenum capability) { glEnable(capability); },
          [](GLenum capability) { glDisable(capability); }};
}

// The shadow makes its GL calls through this table, looked up at each call, so replacing an entry
// redirects them. Filling it calls no GL function and needs no context.
TMaterialShadowCalls MaterialShadowCalls = GLMaterialShadowCalls();

// Answers from the shadow without asking GL.
TSingleRGBA CMaterialShadow::getColor(TMaterialColorKind kind) {
  return _colors.at(kind).value;
}

void CMaterialShadow::setColor(TMaterialColorKind kind, const TSingleRGBA& color) {
  auto& shadow = _colors.at(kind);
  // The first call goes through whatever its value, as GL's actual state is not known yet. Later
  // ones are compared with the last colour sent, so small steps add up: after 0.5, 0.50006 is
  // skipped but 0.50012 is sent.
  if (shadow._used && SameColor(shadow.value, color)) return;
  shadow._used = true;
  shadow.value = color;
  const GLfloat rgba[4] = {color.r, color.g, color.b, color.a};
  // Indexed by the kind, so the first four colour kinds must keep this order. The current colour
  // is no material parameter and is handled before the lookup.
  constexpr GLenum names[4] = {GL_AMBIENT, GL_EMISSION, GL_DIFFUSE, GL_SPECULAR};
  if (kind == mcCurrent)
    MaterialShadowCalls.color(rgba);
  else
    MaterialShadowCalls.material(GL_FRONT_AND_BACK, names[kind], rgba);
}

bool CMaterialShadow::getEnable(TMaterialEnableKind kind) {
  return _enables.at(kind).value;
}

// The first call for a kind is sent even if it matches the shadow's initial value; after that only
// changes are.
void CMaterialShadow::setEnable(TMaterialEnableKind kind, bool value) {
  auto& shadow = _enables.at(kind);
  if (shadow._used && shadow.value == value) return;
  shadow._used = true;
  shadow.value = value;
  const auto toggle = [value](GLenum capability) {
    (value ? MaterialShadowCalls.enable : MaterialShadowCalls.disable)(capability);
  };
  switch (kind) {
    case meFrontFaceCCW:
      // The winding is a mode and not a capability, so false selects clockwise fronts and switches
      // nothing off.
      MaterialShadowCalls.frontFace(value ? GL_CCW : GL_CW);
      break;
    case meDepthWrites:
      MaterialShadowCalls.depthMask(value ? GL_TRUE : GL_FALSE);
      break;
    case meDepthTest:
      toggle(GL_DEPTH_TEST);
      break;
    case meTexture2D:
      toggle(GL_TEXTURE_2D);
      break;
    case meBlend:
      toggle(GL_BLEND);
      break;
  }
}

float CMaterialShadow::getExponent() {
  return _exponent.value;
}

// Compared exactly, unlike the colours. The shadow keeps the value as given: after 200
// getExponent() returns 200 while GL has 128.
void CMaterialShadow::setExponent(float exponent) {
  if (_exponent._used && _exponent.value == exponent) return;
  _exponent._used = true;
  _exponent.value = exponent;
  // Fixed-function shininess ends at 128; a larger value would be refused and leave the last one.
  MaterialShadowCalls.materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(exponent, 0.0f, 128.0f));
}

IPtr<IMaterialShadow> NewMaterialShadow() {
  return make<CMaterialShadow>();
}

}  // namespace quorix
