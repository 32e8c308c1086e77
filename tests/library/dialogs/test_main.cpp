// The library dialogs' tests run in a widget application with the micro-thread pump (the list scans
// through its event loop), with the settings in a folder of the run's own and the classes of element and
// project files registered.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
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
#include "support/lsan_suppressions.h"
#include "support/settings_roots.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // On the offscreen platform focus belongs to this process alone, whatever else runs on the display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const quorix::testing::TTestSettingsRoots settings;
  QApplication app(argc, argv);
  quorix::MainFiber();
  const quorix::CMicroThreadsPump pump;
  using namespace quorix;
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
  const int result = RUN_ALL_TESTS();
  renderer_creator()->setFactory(nullptr);
  return result;
}
