// The GL textures of materials: a texture's picture (its decal) and its normal map, made once per
// texture image and kept on the image, and the environment cube map a material reflects.
#pragma once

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

}  // namespace quorix
