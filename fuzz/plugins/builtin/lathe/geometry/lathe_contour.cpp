// Lathe elements as element files store them: the input's lines are the values of the ".lathe."
// keys in order. Whatever they hold, reading gives an outline or nothing, and building either
// fills all eight levels or refuses with one of the build's errors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/base/exceptions.h"
#include "plugins/builtin/lathe/geometry/lathe_geometry.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/pimp_structure_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const char* const keys[] = {".lathe.segments", ".lathe.steps",  ".lathe.angle", ".lathe.offset",
                                     ".lathe.pivot",    ".lathe.height", ".lathe.flip",  ".lathe.corner"};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const IPtr<CPropertySet> properties = make<CPropertySet>(nullptr);
  for (const char* key : keys) {
    const std::size_t end = input.find('\n');
    properties->setValue(key, input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  TLatheData lathe;
  const bool read = read_lathe_properties(lathe, *properties);
  if (read == lathe._contour.empty() || lathe._steps > MaxLatheSteps) std::abort();
  if (!read) return 0;
  const IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  try {
    build_lathe_mesh(lathe, *mesh);
  } catch (const ERangeError&) {
    return 0;  // too large a build
  } catch (const EInvalidOp&) {
    return 0;  // a step count beyond the integers
  } catch (const EZeroDivide&) {
    return 0;  // lengths that vanish or overflow
  }
  if (mesh->getWindowCount() != 8 || mesh->getVertexCount() > MaxLatheVertices) std::abort();
  return 0;
}
