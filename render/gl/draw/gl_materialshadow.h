// The GL textures of materials: a texture's picture (its decal) and its normal map, made once per
// texture image and kept on the image, and the environment cube map a material reflects. And the
// GL material and enable state a geometry renderer last sent, so that equal values send nothing.
#pragma once

#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>
#include <string>

#include "core/config/config_intf.h"
#include "core/raster/graphics_colors.h"
#include "core/raster/graphics_dibs.h"
#include "render/gl/platform/gl_bindable.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

// [opengl] "mipmapsize": the largest texture side; 0 or less leaves only the driver's limit.
extern std::int32_t MipmapSize;
void RegisterMaterialShadowSettings(IConfiguration* configuration);

// The smaller of "mipmapsize" and the driver's largest texture side.
std::int32_t TextureSizeLimit();

// The colour of a flat normal (127, 127, 255), around normal maps.
inline constexpr TColor NormalMapBorderColor = 0xFF7F7F;

// The image's pixels framed by its border sizes in the colour, as 3 bytes per pixel: half of each
// border (rounded down) before the picture, the rest after it. None when the image has no pixels.
TDIBHolder MakeBorderedImage(ITextureImage& image, TColor border);

// The GL texture of the texture's image (0 the picture, 1 the normal map), made on the first
// request with the border filled in the colour and each side cut to TextureSizeLimit; none
// without a texture, for another index, or for an image that has no pixels.
IPtr<ISizedBindableResource> GetTextureImageTexture(ITexture* texture, std::int32_t index, TColor border);
IPtr<ISizedBindableResource> GetDecalTexture(ITexture* texture);
IPtr<ISizedBindableResource> GetNormalMapTexture(ITexture* texture);
// The environment's cube map; every material shares it.
IPtr<ISizedBindableResource> GetMaterialEnvironmentMap(ITexture* texture, const std::string& environment);

enum TMaterialColorKind : std::uint8_t { mcAmbient, mcEmission, mcDiffuse, mcSpecular, mcCurrent };
enum TMaterialEnableKind : std::uint8_t { meFrontFaceCCW, meDepthWrites, meDepthTest, meTexture2D, meBlend };

// The GL entry points a material shadow sends through; the real ones unless a test counts them.
struct TMaterialShadowCalls {
  void (*color)(const GLfloat* rgba);
  void (*material)(GLenum face, GLenum name, const GLfloat* value);
  void (*materialf)(GLenum face, GLenum name, GLfloat value);
  void (*frontFace)(GLenum mode);
  void (*depthMask)(GLboolean flag);
  void (*enable)(GLenum capability);
  void (*disable)(GLenum capability);
};
extern TMaterialShadowCalls MaterialShadowCalls;
TMaterialShadowCalls GLMaterialShadowCalls();

struct IMaterialShadow : virtual IInterface {
  static constexpr TGUID iid = "{2F748382-6A93-4DAF-A509-F9E4B51F1595}"_guid;
  // The getters answer the last value set; a kind never set answers its default.
  virtual TSingleRGBA getColor(TMaterialColorKind kind) = 0;
  virtual void setColor(TMaterialColorKind kind, const TSingleRGBA& color) = 0;
  virtual bool getEnable(TMaterialEnableKind kind) = 0;
  virtual void setEnable(TMaterialEnableKind kind, bool value) = 0;
  virtual float getExponent() = 0;
  virtual void setExponent(float exponent) = 0;
};

// Nothing is set when made, so the first value of every kind is sent.
class CMaterialShadow : public Implements<TSafeInterfacedObject, IMaterialShadow> {
 public:
  TSingleRGBA getColor(TMaterialColorKind kind) override;
  void setColor(TMaterialColorKind kind, const TSingleRGBA& color) override;
  bool getEnable(TMaterialEnableKind kind) override;
  void setEnable(TMaterialEnableKind kind, bool value) override;
  float getExponent() override;
  void setExponent(float exponent) override;

 private:
  template <class T>
  struct TShadow {
    bool _used = false;
    T value{};
  };

  std::array<TShadow<TSingleRGBA>, 5> _colors;
  std::array<TShadow<bool>, 5> _enables;
  TShadow<float> _exponent;
};

IPtr<IMaterialShadow> NewMaterialShadow();

}  // namespace quorix
