/*
 * Adds one new line with one dimension to the current view for each selected element, inside one
 * update bracket. The two concrete actions differ in their texts and in the flag given to the
 * shared base, which picks both the orientation of the line and the axis its level is measured on.
 * Availability comes from the rule shared with the tie actions.
 */
#include "editor/dimensions/new_dimensions_actions_line.h"

#include "scene/dimensions/pimp_structure_dimensions.h"

namespace quorix {

const CHorizontalDimensionAction CHorizontalDimensionAction::instance;
const CVerticalDimensionAction CVerticalDimensionAction::instance;

bool CSingleDimensionAction::enabled(INProject* project) const {
  return DimensionActionsEnabled(project);
}

void CSingleDimensionAction::execute(INProject* project) const {
  const IPtr<INDimensions> dimensions = project->getNdimensions();
  if (!dimensions) return;
  BeginStructureUpdate(dimensions.get());
  try {
    for (const IPtr<INEntity>& entity : project->getSelection()->getEnumerator()) {
      const IPtr<INDimensionView> view = dimensions->getCurrent();
      const IPtr<INDimensionLine> line = view->addLine(_horizontal);
      const TBox box = entity->getDimensionBox();
      const float2 corner = view->toPlane(box.xMin, box.yMin, box.zMin);
      // The level runs across the line: y for a horizontal one, x for a vertical one. A corner at
      // y = 2.0 with a spacing of 0.3 gives level 1.7.
      line->setLevel((_horizontal ? corner.y : corner.x) - view->getSpacing());
      const IPtr<INDimension> dimension = line->add();
      dimension->getStart()->do_tie(entity.get(), dtFirst);
      dimension->getStop()->do_tie(entity.get(), dtLast);
    }
  } catch (...) {
    EndStructureUpdate(dimensions.get());
    throw;
  }
  EndStructureUpdate(dimensions.get());
}

std::string CHorizontalDimensionAction::caption() const {
  return "Размер горизонтальный";
}

std::string CHorizontalDimensionAction::hint() const {
  return "Горизонтальный размер | Добавляет горизонтальные размеры для выбранных элементов";
}

std::string CVerticalDimensionAction::caption() const {
  return "Размер вертикальный";
}

std::string CVerticalDimensionAction::hint() const {
  return "Вертикальный размер | Добавляет вертикальные размеры для выбранных элементов";
}

}  // namespace quorix
