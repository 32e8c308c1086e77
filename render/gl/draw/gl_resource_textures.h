// The four built-in images the effects and the background sample, as GL textures made on first
// use. An image file of the same name in the program's folder replaces the built-in one.
#pragma once

#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/raster/graphics_dibs.h"
#include "render/gl/platform/gl_bindable.h"

namespace quorix {

enum class TResourceConversion { rcNoConversion, rcMakeAlpha };

struct TResourceEntry {
  std::string_view reName;
  TResourceConversion reConversion;
  GLint reInternal;
  GLenum reFormat;  // GL_BGR or GL_BGRA
  bool reMipMaps;
};

inline constexpr std::int32_t ResourceSSAONoise = 0;
inline constexpr std::int32_t ResourceNoise = 1;
inline constexpr std::int32_t ResourceHash = 2;
inline constexpr std::int32_t ResourceCompass = 3;

inline constexpr std::array<TResourceEntry, 4> ResourceEntries{{
    {"SSAONOISE", TResourceConversion::rcNoConversion, GL_RGB, GL_BGR, true},
    {"NOISE", TResourceConversion::rcNoConversion, GL_RGB, GL_BGR, true},
    {"HASH", TResourceConversion::rcNoConversion, GL_RGB, GL_BGR, true},
    {"COMPASS", TResourceConversion::rcNoConversion, GL_RGBA, GL_BGRA, true},
}};

// The image in the layout of the row: converted as the row says, then to the pixel size of its
// data format, so that what is uploaded is what the format reads.
TDIBHolder PrepareResourceImage(const TDIB& image, const TResourceEntry& entry);

// The texture of row index; raises ERangeError for an index outside the table. The first request
// reads program folder + name + ".BMP", ".JPG", ".JPEG" or ".PNG" (the first that exists; one that
// does not load counts as none), else the built-in image.
IPtr<IRenderTarget> GetResourceTexture(std::int32_t index);
// Drops the four textures; call it at shut-down with the renderer's context current.
void ReleaseResourceTextures();

}  // namespace quorix
