// Font files from outside: the input is a text (up to the first NUL) and the bytes of a font file.
// A face that cannot be read is refused with the font's error; any other face gives outlines that
// the mesh builder takes whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "plugins/builtin/text3d/geometry/edit_text_font.h"
#include "plugins/builtin/text3d/geometry/edit_text_mesh.h"
#include "scene/meshes/pimp_structure_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  if (size == 0) return 0;
  const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  if (nul == nullptr) return 0;
  const std::string text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(nul - data));
  const IPtr<CFont> font = make<CFont>(std::vector<std::uint8_t>(nul + 1, data + size));
  TTextOutline outline;
  try {
    outline = font->getOutlines(text, 1);
    font->measure(text);
  } catch (const EOutlineFont&) {
    return 0;  // not a font FreeType can read
  }
  const IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  build_text_mesh(*mesh, outline, 0.05);
  if (mesh->getWindowCount() != 8) std::abort();
  return 0;
}
