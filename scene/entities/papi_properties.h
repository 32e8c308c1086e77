// The properties that every new project starts with; the project container writes each into its
// own property set when it starts a new project.
#pragma once

#include <string_view>

namespace quorix {

struct TPropertyDefinition {
  std::string_view name;
  std::string_view value;
};

inline constexpr TPropertyDefinition DefaultProjectProperties[] = {
    {".lighting.reflections.environment", "default.environmentmap"},
};

}  // namespace quorix
