// A project stream over arbitrary bytes, read into a project as a project file (first byte even) or
// as an undo snapshot (odd): it must refuse or read, never crash, and leave the project sound: the
// selection inside the tree, the revision lock released, the selection bracket closed, nothing
// loading. What was read must store and read back in the same form.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "fuzz/scene/container/container_soundness.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

using namespace quorix;
using fuzz::CheckSound;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    RegisterVersionClasses();
    RegisterViewClasses();
    RegisterPropertySetFactory();
    RegisterGroupClass();
    RegisterShapeClasses();
    RegisterRoomClass();
    RegisterProjectInfoClasses();
    RegisterPriceInfoClasses();
    RegisterViewFactory();
    RegisterDimensionFactories();
  });
  if (size == 0) return 0;
  const std::uint32_t flags = data[0] & UndoSnapshotFlag;
  TStreamablePtr<TContainer> c(make<TContainer>(false));
  bool read = true;
  try {
    TMemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
    c->loadFromStream(stream, &Version100::classInfo, flags, nullptr);
  } catch (const Exception&) {
    read = false;
  }
  if (read) {
    TMemoryStream stored;
    c->saveToStream(stored, &Version615::classInfo, flags);
    TStreamablePtr<TContainer> copy(make<TContainer>(false));
    try {
      stored.seek(0, TSeekOrigin::soBeginning);
      copy->loadFromStream(stored, &Version100::classInfo, flags, nullptr);
    } catch (const Exception&) {
      __builtin_trap();
    }
    CheckSound(*copy);
  }
  CheckSound(*c);
  return 0;
}
