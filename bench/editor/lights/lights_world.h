// What the lights panel's benchmarks stand on: a widget application in the Fusion style (offscreen
// unless a platform is given), the default format settings and the classes of a project registered.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "core/config/format_settings.h"
#include "core/stream/versions.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"

namespace quorix::bench {

struct TWorld {
  TWorld() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle("Fusion");
    CreateDefaultFormatSettings();
    RegisterVersionClasses();
    RegisterPropertySetFactory();
    RegisterFlatShapeClass();
    RegisterGroupClass();
    RegisterRoomClass();
    RegisterProjectInfoClasses();
    RegisterPriceInfoClasses();
    RegisterViewFactory();
  }
  int argc = 1;
  char name[6] = "bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
};

// Lives to the end of the process: the application object outlasts every static of the units.
inline TWorld& World() {
  static TWorld* world = new TWorld;
  return *world;
}

}  // namespace quorix::bench
