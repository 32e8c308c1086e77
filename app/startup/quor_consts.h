// The product strings: the product name, caption of the boxes and of the application, and the
// registry name, the program's key below "Software\Orvek\".
#pragma once

#include <string_view>

#include "ui/forms/product_name.h"

namespace quorix {

inline constexpr std::string_view RegistryName = "Quor";

}  // namespace quorix
