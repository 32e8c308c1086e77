// Any bytes given to the editor's open command, as a file: it opens them (an element inserted, a
// project loaded) or fails with the system's error, and then the project is a new empty one, nothing
// half imported; in every case the long operation and the selection bracket are closed and the
// project is sound.
#include <unistd.h>

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/base/exceptions.h"
#include "core/config/format_settings.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "editor/partsed.h"
#include "fuzz/scene/container/container_soundness.h"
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
#include "ui/forms/clr_sbox.h"

using namespace quorix;

namespace {

struct TWorld {
  TWorld() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
    CreateDefaultFormatSettings();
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
    folder = std::filesystem::temp_directory_path() / ("quorix-open-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    box = std::make_unique<TClearScrollbox>();
    editor = std::make_unique<TPartsEditor>(box.get());
  }

  int argc = 1;
  char name[8] = "fuzzer";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  std::filesystem::path folder;
  std::unique_ptr<TClearScrollbox> box;
  std::unique_ptr<TPartsEditor> editor;
};

TWorld& World() {
  static TWorld* world = new TWorld;  // lives to the end: the fuzzer never returns from its loop
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWorld& world = World();
  TPartsEditor& editor = *world.editor;
  TContainer& container = *editor.getContainer();
  // Every input starts from an empty project.
  container.__newFile();
  const std::string path = (world.folder / "input.prj").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  bool failed = false;
  try {
    editor.openFile(path);
  } catch (const Exception&) {
    failed = true;
  } catch (const std::exception&) {
    // Only the system's own errors may leave the command.
    std::abort();
  }
  if (QApplication::overrideCursor()) __builtin_trap();
  if (failed && container.getChildCount() != 0) __builtin_trap();
  fuzz::CheckSound(container);
  std::filesystem::remove(path);
  return 0;
}
