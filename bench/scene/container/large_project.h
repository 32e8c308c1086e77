// A large project for the container's benchmarks: 10,000 top-level elements, 2,000 of them groups
// of three boards and the rest single boards, every tenth element linked to the one before it, and
// 50 dimensions on the plan view tied to elements (projects of other sizes keep the proportions).
#pragma once

#include <cstddef>
#include <vector>

#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

namespace quorix::bench {

inline constexpr int kElements = 10000;
inline constexpr int kGroups = 2000;
inline constexpr int kDimensions = 50;

inline void RegisterLargeProjectClasses() {
  RegisterVersionClasses();
  RegisterShapeClasses();
  RegisterViewClasses();
  RegisterPropertySetFactory();
  RegisterGroupClass();
  RegisterFlatShapeClass();
  RegisterRoomClass();
  RegisterProjectInfoClasses();
  RegisterPriceInfoClasses();
  RegisterViewFactory();
  RegisterDimensionFactories();
}

inline TEntity* NewBoard(TContainer& container, TGroup* parent, double x, double z) {
  TEntity* board = static_cast<TEntity*>(TFlatShape::classInfo.createAt(x, 0, z, TFace::Front));
  board->setOwner(&container);
  board->setParent(parent);
  return board;
}

// The groups of a project of the given size: one element in five.
inline constexpr int GroupsOf(int elements) {
  return elements / 5;
}

// Fills the (new) container with the large project, or one of the same make with the given number
// of top-level elements. Building it is one command: the project takes one undo snapshot.
inline void BuildLargeProject(TContainer& container, int elementCount = kElements) {
  const int groups = GroupsOf(elementCount);
  container.beginUpdate();
  std::vector<TEntity*> elements;
  elements.reserve(std::size_t(elementCount));
  for (int i = 0; i < elementCount; ++i) {
    const double x = (i % 100) * 1000.0;
    const double z = (i / 100) * 1000.0;
    if (i < groups) {
      TGroup* group = make<TGroup>();
      group->setOwner(&container);
      group->setParent(&container);
      for (int k = 0; k < 3; ++k) NewBoard(container, group, x + k * 200, z);
      elements.push_back(group);
    } else {
      elements.push_back(NewBoard(container, &container, x, z));
    }
    if (i % 10 == 9) elements.back()->getLinks()->setLink("previous", elements[std::size_t(i) - 1]);
  }
  IPtr<INDimensionLine> line = container.getNdimensions()->getView(voPlan)->addLine(true);
  for (int d = 0; d < kDimensions; ++d) {
    IPtr<INDimension> dimension = line->add();
    dimension->getStart()->do_tie(elements[std::size_t(d) * 2]->getNEntity(), dtFirst);
    dimension->getStop()->do_tie(elements[std::size_t(d) * 2 + 1]->getNEntity(), dtLast);
  }
  container.endUpdate();
}

}  // namespace quorix::bench
