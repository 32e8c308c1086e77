// The small project the container tests store and read: a group of two blocks, the first linked to
// the second, one dimension with fixed ends, two cameras; with the classes every test registers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/parts/room_info_impl.h"
#include "tests/support/class_stream_helpers.h"
#include "tests/support/scene_doubles.h"

namespace quorix::container_test {

using classio_test::Bytes;
using classio_test::TBytes;
using scene_test::Box;
using scene_test::TBlock;

inline void RegisterClasses() {
  RegisterRoomClass();
  RegisterProjectInfoClasses();
  RegisterPriceInfoClasses();
  RegisterViewFactory();
  RegisterDimensionFactories();
  if (!GetStreamableRegistry().contains(&TBlock::classInfo))
    GetStreamableRegistry().registerClass(&TBlock::classInfo);
}

// A container freed at the end of the test.
struct TContainerHolder {
  TContainer* container;
  explicit TContainerHolder(bool needs_undo = true) : container(make<TContainer>(needs_undo)) {}
  ~TContainerHolder() {
    if (container) container->free();
  }
  TContainerHolder(const TContainerHolder&) = delete;
  TContainerHolder& operator=(const TContainerHolder&) = delete;
  TContainer* operator->() const { return container; }
  TContainer& operator*() const { return *container; }
};

struct TSmallProject {
  TGroup* group;
  TBlock* first;
  TBlock* second;
};

// Builds the small project into the container, with fixed identities so that its bytes are known.
inline TSmallProject BuildSmallProject(TContainer& container) {
  TSmallProject p;
  p.group = make<TGroup>();
  p.group->setOwner(&container);
  p.group->setParent(&container);
  p.first = make<TBlock>(Box(0, 0, 0, 1000, 2000, 3000));
  p.second = make<TBlock>(Box(1000, 0, 0, 2000, 2000, 3000));
  for (TBlock* block : {p.first, p.second}) {
    block->setOwner(&container);
    block->setParent(p.group);
  }
  p.first->setName("A");
  p.second->setName("B");
  p.first->getLinks()->setLink("glue", p.second);
  p.second->getProperties()->setValue("__hidden", "1");
  p.first->setTag(5);
  IPtr<INDimension> dimension = container.getNdimensions()->getView(voPlan)->addLine(true)->add();
  dimension->getStart()->do_tie(0.25);
  dimension->getStop()->do_tie(0.75);
  container.getCameras()->add(container.getCameras()->getCurrent().get());
  // Identities last: every change above renewed revisions.
  const TGUID uids[] = {
      "{00000000-0000-0000-0000-000000000001}"_guid, "{00000000-0000-0000-0000-000000000002}"_guid,
      "{00000000-0000-0000-0000-000000000003}"_guid, "{00000000-0000-0000-0000-000000000004}"_guid};
  TEntity* entities[] = {&container, p.group, p.first, p.second};
  for (int i = 0; i < 4; ++i) {
    entities[i]->setUID(uids[i]);
    entities[i]->setRevision(uids[i]);
  }
  return p;
}

inline TBytes Save(TContainer& container, std::uint32_t flags,
                   const TVersionInfoClass* version = &Version615::classInfo) {
  TMemoryStream stream;
  container.saveToStream(stream, version, flags);
  return stream.getBytes();
}

inline void Load(TContainer& container, const TBytes& bytes, std::uint32_t flags,
                 const TVersionInfoClass* version = &Version100::classInfo) {
  TMemoryStream stream(bytes);
  container.loadFromStream(stream, version, flags, nullptr);
}

}  // namespace quorix::container_test
