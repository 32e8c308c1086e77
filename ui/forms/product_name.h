// The product's name: the caption of every message box and of the application. It lives here, below
// the shell, so that the boxes and the program's identity share one constant.
#pragma once

#include <string_view>

namespace quorix {

inline constexpr std::string_view ProductName = "QUORIX";

}  // namespace quorix
