/*
 * Sorts the program's parameters into switches, switch values and a file name each time it is
 * asked. SwitchName decides whether a parameter is a switch, and both hasSwitch and getFileName
 * rely on it.
 */
#include "app/startup/command_line.h"

#include <algorithm>
#include <span>

namespace quorix {

namespace {

constexpr std::string_view KnownSwitches[] = {"Embedding", "opengl", "software", "config"};
constexpr std::string_view ValueSwitches[] = {"opengl", "software", "config"};

// Folds only the letters A to Z; other bytes must match exactly, whatever the locale.
bool SameLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view known) { return SameLetters(name, known); });
}

// The switch's name without its "-" or "/"; nothing when the parameter is no switch.
std::optional<std::string_view> SwitchName(std::string_view parameter) {
  // front and substr(1) below need at least one character. The name returned points into the
  // parameter and must not outlive it.
  if (parameter.empty()) return std::nullopt;
  const std::string_view name = parameter.substr(1);
  if (parameter.front() == '-') return name;
  if (parameter.front() == '/' && IsOneOf(name, KnownSwitches)) return name;
  return std::nullopt;
}

}  // namespace

TCommandLine::TCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) _parameters.emplace_back(argv[i]);
}

bool TCommandLine::hasSwitch(std::string_view name) const {
  return std::any_of(_parameters.begin(), _parameters.end(), [&](const std::string& parameter) {
    const std::optional<std::string_view> given = SwitchName(parameter);
    return given && SameLetters(*given, name);
  });
}

std::optional<std::string> TCommandLine::getFileName() const {
  bool isValue = false;
  for (const std::string& parameter : _parameters) {
    const std::optional<std::string_view> name = SwitchName(parameter);
    if (!name && !isValue) return parameter;
    // For "-config a.ini b.dat" the switch sets isValue, "a.ini" is passed over and clears it, and
    // "b.dat" is returned. A switch standing where a value was due still counts as a switch.
    isValue = name && IsOneOf(*name, ValueSwitches);
  }
  return std::nullopt;
}

bool TCommandLine::showsSplash() const {
  return _parameters.empty() || _parameters.front() != "-Embedding";
}

}  // namespace quorix
