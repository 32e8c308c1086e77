// Any bytes as an element file of the library: the item loads it as an element, then as a project,
// and renders its picture; a damaged file may raise, but must never crash or hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "library/model/libitems.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"
#include "scene/cameras/figures_views.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/meshes/pimp_structure_mesh_borg.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

using namespace quorix;

namespace {

// The element file of one run, removed with the process.
struct TElementFile {
  ~TElementFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("quorix-fuzz-" + std::to_string(::getpid()) + ".meb"))
          .string();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::once_flag registered;
  static const TElementFile elementFile;
  const std::string& file = elementFile.path;
  std::call_once(registered, [] {
    RegisterVersionClasses();
    RegisterViewClasses();
    RegisterPropertySetFactory();
    RegisterDimensionFactories();
    RegisterShapeClasses();
    RegisterFlatShapeClass();
    RegisterMeshDataFactory();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    RegisterRoomClass();
    RegisterProjectInfoClasses();
    RegisterPriceInfoClasses();
    RegisterViewFactory();
    RegisterGroupClass();
    renderer_creator()->setFactory(GetSoftwareRendererFactory());
  });
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  TFurnitureItem item(file);
  try {
    item.load(nullptr);
  } catch (const std::exception&) {
    // A damaged file shows the error placeholder; the item stays usable.
  }
  item.getColumnCaptions();
  TLibraryImageList images(32, 32);
  item.getImages(0, images);
  return 0;
}
