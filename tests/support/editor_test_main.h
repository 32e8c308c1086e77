// The main of the tests of the areas that work on the scene editor: a widget application with the
// micro-thread pump, the software engine as the current one, the settings in a folder of the run's
// own and the classes of element and project files registered. Tests of a real control bring their
// display (xvfb-run).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "platform/gl/gl_platform.h"
#include "platform/gl/pixel_format.h"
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

#if defined(QUORIX_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace quorix::testing {

// Runs the executable's tests; style, when given, is the widget style the pixel tests assume.
inline int RunEditorTests(int argc, char** argv, const char* style = nullptr) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const quorix::testing::TTestSettingsRoots settings;
  // The editor draws with OpenGL where a test shows it.
  quorix::PrepareOpenGL();
  QApplication app(argc, argv);
  if (style) QApplication::setStyle(style);
  quorix::MainFiber();
  const quorix::CMicroThreadsPump pump;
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
  const int result = RUN_ALL_TESTS();
  renderer_creator()->setFactory(nullptr);
  ReleaseDefaultFormatSettings();
  quorix::FinalizeOpenGL();
#if defined(QUORIX_ASAN)
  __lsan_do_leak_check();
#endif
  return result;
}

}  // namespace quorix::testing
