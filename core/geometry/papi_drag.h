// The plug-in drag API: what is dragged over a window. Each kind of dragged object (a model file,
// a material, a plug-in's own) answers its own interface beside this one.
#pragma once

#include "core/base/interfaces.h"

namespace quorix {

struct IDragObject : virtual IInterface {
  static constexpr TGUID iid = "{95873612-31CD-4B74-9480-70CA2A47F37D}"_guid;
  // Hides the drag image while the window under it redraws, and shows it again.
  virtual void HideDragImage() = 0;
  virtual void ShowDragImage() = 0;
};

}  // namespace quorix
