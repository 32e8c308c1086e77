/*
 * Keeps the list of dimension actions and decides whether they can be used on a project.
 * RegisterDimensionActions fills the list, and CDimensionAction::registered hands it out by
 * reference, so later registrations show through it too. Enabling depends on the project's current
 * view and selection, not on the list.
 */
#include "editor/dimensions/new_dimensions_actions.h"

#include <algorithm>

#include "editor/dimensions/new_dimensions_actions_line.h"
#include "editor/dimensions/new_dimensions_actions_test.h"
#include "scene/dimensions/pimp_structure_dimensions.h"

namespace quorix {

namespace {

std::vector<CDimensionActionClass>& Registry() {
  static std::vector<CDimensionActionClass> registry;
  return registry;
}

IPtr<INDimensionView> CurrentDimensionView(INProject* project) {
  const IPtr<INDimensions> dimensions = project->getNdimensions();
  return dimensions ? dimensions->getCurrent() : nullptr;
}

}  // namespace

void CDimensionAction::register_(CDimensionActionClass actionClass) {
  Registry().push_back(actionClass);
}

const std::vector<CDimensionActionClass>& CDimensionAction::registered() {
  return Registry();
}

bool DimensionActionsEnabled(INProject* project) {
  const IPtr<INDimensionView> view = CurrentDimensionView(project);
  // A project without dimensions yields a null view as well, which disables the actions.
  if (!view) return false;
  switch (view->getOrientation()) {
    case voPlan:
    case voN:
    case voW:
    case voS:
    case voE:
      break;
    case voCustom:
    case voAxonometry:
      return false;
  }
  const IPtr<INSelection> selection = project->getSelection();
  return selection && selection->getCount() > 0;
}

void RegisterDimensionActions() {
  const CDimensionActionClass actions[] = {&CVerticalTieAction::instance, &CVerticalDimensionAction::instance,
                                           &CHorizontalTieAction::instance,
                                           &CHorizontalDimensionAction::instance};
  const std::vector<CDimensionActionClass>& registry = Registry();
  // The first action stands for all four: finding it is taken to mean that an earlier call
  // registered them, so a repeated call adds no duplicates.
  if (std::find(registry.begin(), registry.end(), actions[0]) != registry.end()) return;
  for (const CDimensionActionClass action : actions) CDimensionAction::register_(action);
}

}  // namespace quorix
