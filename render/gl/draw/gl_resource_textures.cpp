/*
 * Turns a row of the resource table into a GL texture on the first request and keeps it in an
 * array with one slot for each row. A request takes the override picture if one loads, else the
 * embedded one, converts it to the row's pixel layout and uploads it. The first texture made also
 * registers the release function as an OpenGL finalizer, which empties the slots.
 */
#include "render/gl/draw/gl_resource_textures.h"

#include <optional>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/config/paths.h"
#include "core/raster/dib_files.h"
#include "platform/gl/gl_platform.h"
#include "platform/program_files.h"
#include "render/gl/draw/gl_dib_pixels.h"
#include "render/gl/draw/gl_resource_images.h"

namespace quorix {

namespace {

std::array<IPtr<IRenderTarget>, ResourceEntries.size()> gResourceTextures;
bool gFinalizerAdded = false;

TDIBHolder LoadOverride(std::string_view name) {
  // Only the installed program's folder: never the working folder or a copy the user may change.
  for (const char* extension : {"BMP", "JPG", "JPEG", "PNG"}) {
    const std::optional<std::string> path =
        ResolveStoredPath(platform::ProgramFolder() + std::string(name) + "." + extension);
    if (!path) continue;
    try {
      return LoadDIBFromFile(*path, TDIBFileKind::dfkDetect);
    } catch (const std::exception&) {
      // A file that is found but does not load ends the search: a BMP that cannot be read leads to
      // the built-in image even when a PNG lies beside it.
      return nullptr;
    }
  }
  return nullptr;
}

TDIBHolder LoadBuiltIn(std::string_view name) {
  const std::span<const std::uint8_t> bytes = FindPicture(ResourceImages(), name);
  if (bytes.empty()) throw EInvalidGraphic("The program has no built-in image \"" + std::string(name) + "\"");
  TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  TDIBHolder image = LoadDIBFromStream(stream, TDIBFileKind::dfkDetect);
  if (!image) throw EInvalidGraphic("The built-in image \"" + std::string(name) + "\" cannot be read");
  return image;
}

// The mean of the colour channels in all four bytes.
TDIBHolder MakeAlpha(const TDIB& image) {
  TDIBHolder made = ConvertDIBToColor(image, 4);
  for (std::int32_t y = 0; y < made->dibHeight; ++y) {
    std::uint8_t* p = made->scanLine(y);
    for (std::int32_t x = 0; x < made->dibWidth; ++x, p += 4) {
      // The sum is taken as int, so three bytes cannot overflow it: 10, 20 and 40 give 70 / 3 =
      // 23, rounded down.
      const auto mean = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
      p[0] = p[1] = p[2] = p[3] = mean;
    }
  }
  return made;
}

}  // namespace

TDIBHolder PrepareResourceImage(const TDIB& image, const TResourceEntry& entry) {
  const std::int32_t bytes = entry.reFormat == GL_BGRA ? 4 : 3;
  if (entry.reConversion == TResourceConversion::rcMakeAlpha) {
    const TDIBHolder alpha = MakeAlpha(image);
    // MakeAlpha works on 4 bytes per pixel, so a second conversion brings a GL_BGR row back to 3.
    return ConvertDIBToColor(*alpha, bytes);
  }
  return ConvertDIBToColor(image, bytes);
}

IPtr<IRenderTarget> GetResourceTexture(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(ResourceEntries.size())) throw ERangeError();
  IPtr<IRenderTarget>& cached = gResourceTextures[static_cast<std::size_t>(index)];
  if (cached) return cached;
  const TResourceEntry& entry = ResourceEntries[static_cast<std::size_t>(index)];
  TDIBHolder image = LoadOverride(entry.reName);
  if (!image) image = LoadBuiltIn(entry.reName);
  const TDIBHolder prepared = PrepareResourceImage(*image, entry);
  // The slot is filled only once every step has succeeded; an exception leaves it empty and the
  // next request tries again.
  cached = NewRenderTarget(prepared->dibWidth, prepared->dibHeight, entry.reInternal, entry.reMipMaps,
                           prepared->dibData, entry.reFormat);
  if (!gFinalizerAdded) {
    gFinalizerAdded = true;
    AddOpenGLFinalizer(ReleaseResourceTextures);
  }
  return cached;
}

// An emptied slot counts as not yet made, so a later request would build the texture again.
void ReleaseResourceTextures() {
  for (IPtr<IRenderTarget>& texture : gResourceTextures) texture = nullptr;
}

}  // namespace quorix
