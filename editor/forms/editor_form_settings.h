// The settings the property dialogs read: the history length and order-number mask of the project
// dialog, and which optional controls the element and material dialogs show.
#pragma once

#include <cstdint>
#include <string>

#include "core/config/config_intf.h"

namespace quorix {

struct TEditorFormSettings {
  std::int32_t comboCapacity = 25;  // [info] comboCapacity: entries of each project history
  std::string idMask;               // [info] IDMask: the order number's edit mask
  bool developersMode = false;      // [general] developersmode: thickness and extras shown
  bool lockPosition = false;        // [features] lockposition: the position lock shown
};

extern TEditorFormSettings EditorFormSettings;

void RegisterEditorFormSettings(IConfiguration* configuration);

}  // namespace quorix
