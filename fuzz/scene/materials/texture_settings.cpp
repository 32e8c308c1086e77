// A folder's "textures.default.ini" and "textures.ini" from any bytes (the two split at the first
// NUL byte) through the settings read, saves of one texture and a read again: nothing fails but
// with the settings error, what was saved reads back as it was, and a save once the shipped file
// is merged leaves the folder's defaults as they were.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/paths.h"
#include "scene/materials/renderer_textures.h"
#include "scene/materials/texture_ini_files.h"

namespace {

using namespace quorix;

bool SameData(const TTextureData& a, const TTextureData& b) {
  return a.tdXSize == b.tdXSize && a.tdYSize == b.tdYSize && a.tdThickness == b.tdThickness &&
         a.tdPriceID == b.tdPriceID && a.tdReplaceAll == b.tdReplaceAll &&
         a.tdTransparent == b.tdTransparent && a.tdBorder == b.tdBorder &&
         a.tdBorderColor == b.tdBorderColor && SameMaterialInfo(a.tdMaterial, b.tdMaterial) &&
         a.tdUNormalScale == b.tdUNormalScale && a.tdVNormalScale == b.tdVNormalScale;
}

const std::string& Folder() {
  static const std::string folder = [] {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("quorix-fuzz-texture-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string() + "/";
  }();
  return folder;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  TextureIniFileWritten(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = Folder();
  const std::uint8_t* end = data + size;
  const std::uint8_t* split = data ? std::find(data, end, std::uint8_t{0}) : end;
  std::filesystem::remove(folder + "textures.ini");
  std::filesystem::remove(folder + "textures.default.ini");
  WriteFile(folder + "textures.default.ini", data, static_cast<std::size_t>(split - data));
  if (split != end) WriteFile(folder + "textures.ini", split + 1, static_cast<std::size_t>(end - split - 1));
  StoredFolderChanged(folder);

  const std::string section = texture_ini_section(folder + "oak[1].jpg");
  TTextureData defaults;
  load_texture_data(defaults, folder);
  TTextureData own = defaults;
  read_section(own, folder, section);

  TTextureData changed = own;
  changed.tdXSize = own.tdXSize == 600 ? 601 : 600;
  changed.tdMaterial.miReflectivity = own.tdMaterial.miReflectivity == 0.5f ? 0.25f : 0.5f;
  // The first save merges the shipped file, which may move the folder's defaults where a damaged
  // value of the user's file hid a shipped one; the second saves over settled defaults.
  for (int pass = 0; pass < 2; ++pass) {
    try {
      save_texture_data(changed, folder, section, defaults);
    } catch (const ETextureSettingsError&) {
      return 0;
    }
    TTextureData after;
    load_texture_data(after, folder);
    if (pass == 1 && !SameData(after, defaults)) std::abort();
    defaults = after;
  }
  TTextureData back = defaults;
  read_section(back, folder, section);
  if (!SameData(back, changed)) std::abort();
  return 0;
}
