// The pickers the property dialogs open lie above the editor: the material library dialog and the
// price picker. Their areas fill these slots at start-up; a dialog's button that needs an empty
// slot stays disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorix {

// The material library dialog in its select kind, opened on a material file name: the chosen
// file, or nothing when the user cancels.
using TSelectMaterialSlot = std::function<std::optional<std::string>(const std::string& fileName)>;

enum class TPriceKind : std::uint8_t { pkParts, pkMaterials };
// The price picker on the categories of a kind, opened on an identifier: the chosen identifier,
// or nothing when the user cancels.
using TSelectPriceSlot = std::function<std::optional<std::int32_t>(TPriceKind kind, std::int32_t id)>;

struct TEditorFormSlots {
  TSelectMaterialSlot selectMaterial;
  TSelectPriceSlot selectPrice;
};

TEditorFormSlots& EditorFormSlots();

}  // namespace quorix
