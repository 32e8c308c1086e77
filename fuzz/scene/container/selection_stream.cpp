// Arbitrary bytes pasted from the system clipboard as entity data into a project holding a group
// and a selected flat part: the paste must add the entities or refuse, never crash. A refused paste
// leaves the project as it was; either way the project stays sound: the selection inside the tree,
// the revision lock released, the selection bracket closed. What was pasted must copy and paste
// again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "fuzz/scene/container/container_soundness.h"
#include "platform/system_clipboard.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_obsolete.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

namespace quorix {
// The price headers cannot be included beside the part headers (both name a TMeasure).
void RegisterProjectInfoClasses();
void RegisterPriceInfoClasses();
}  // namespace quorix

namespace {

using namespace quorix;
using fuzz::CheckSound;

std::vector<std::uint8_t> Snapshot(TContainer& c) {
  TMemoryStream stream;
  c.saveToStream(stream, &Version615::classInfo, UndoSnapshotFlag);
  return stream.getBytes();
}

// A group of a flat part, and a flat part beside it, selected.
void BuildProject(TContainer& c) {
  auto* group = make<TGroup>();
  group->setOwner(&c);
  group->setParent(&c);
  double x = 0;
  for (TGroup* parent : {group, static_cast<TGroup*>(&c)}) {
    TPart* flat = TFlatShape::classInfo.createAt(x, 0, 0, TFace::Front);
    flat->setOwner(&c);
    flat->setParent(parent);
    x += 5000;
  }
  c.selectEntity(c.getChild(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::once_flag registered;
  static std::shared_ptr<platform::TMemoryClipboard> system;
  std::call_once(registered, [] {
    RegisterVersionClasses();
    RegisterViewClasses();
    RegisterPropertySetFactory();
    RegisterGroupClass();
    RegisterRoomClass();
    RegisterProjectInfoClasses();
    RegisterPriceInfoClasses();
    RegisterViewFactory();
    RegisterDimensionFactories();
    RegisterShapeClasses();
    RegisterFlatShapeClass();
    RegisterObsoletePartClasses();
    system = std::make_shared<platform::TMemoryClipboard>();
    EntityClipboard = CreateClipboard({}, system);
  });
  TStreamablePtr<TContainer> c(make<TContainer>(false));
  BuildProject(*c);
  const std::vector<std::uint8_t> before = Snapshot(*c);
  const std::int32_t children = c->getChildCount();
  system->setBytes(EntityListFormat, std::vector<std::uint8_t>(data, data + size));
  bool pasted = true;
  try {
    c->pasteSelects(TVector_4{});
  } catch (const Exception&) {
    pasted = false;
  }
  if (!pasted && Snapshot(*c) != before) __builtin_trap();
  CheckSound(*c);
  if (!pasted) return 0;
  // Copied and pasted again, the same entities come back.
  const std::int32_t count = c->getChildCount() - children;
  c->clearSelects();
  for (std::int32_t i = children; i < c->getChildCount(); ++i) c->selectEntity(c->getChild(i));
  TMemoryStream copy;
  c->saveSelectsToStream(copy, &Version615::classInfo, 0);
  TStreamablePtr<TContainer> again(make<TContainer>(false));
  try {
    copy.seek(0, TSeekOrigin::soBeginning);
    again->loadSelectsFromStream(copy, &Version100::classInfo, 0, nullptr);
  } catch (const Exception&) {
    __builtin_trap();
  }
  if (again->getChildCount() != count) __builtin_trap();
  CheckSound(*again);
  return 0;
}
