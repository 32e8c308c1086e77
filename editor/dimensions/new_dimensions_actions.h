// One-click commands that add dimensions for the selected elements to the project's current
// dimension view. Each action is a static descriptor with a caption, a hint (short and long text
// split by "|"), an enabled rule and an execute operation; the registry keeps them in order, and
// the main window makes an action and a dimensions-toolbar button of each.
#pragma once

#include <string>
#include <vector>

#include "core/geometry/papi_structure.h"

namespace quorix {

class CDimensionAction;
using CDimensionActionClass = const CDimensionAction*;

class CDimensionAction {
 public:
  virtual std::string caption() const = 0;
  virtual std::string hint() const = 0;
  virtual bool enabled(INProject* project) const = 0;
  // Changes go to the project's dimensions in one update bracket; an error goes up after the bracket
  // closed, with what was added so far left in place.
  virtual void execute(INProject* project) const = 0;

  // Appends to the registry.
  static void register_(CDimensionActionClass actionClass);
  // In registration order.
  static const std::vector<CDimensionActionClass>& registered();

 protected:
  constexpr CDimensionAction() = default;
  ~CDimensionAction() = default;
  CDimensionAction(const CDimensionAction&) = delete;
  CDimensionAction& operator=(const CDimensionAction&) = delete;
};

// Whether the current view is a plan or an elevation and the selection holds an entity.
bool DimensionActionsEnabled(INProject* project);

// Registers the vertical tie, the vertical dimension, the horizontal tie and the horizontal
// dimension, in that order (the order of the toolbar's buttons); nothing once they are registered.
void RegisterDimensionActions();

}  // namespace quorix
