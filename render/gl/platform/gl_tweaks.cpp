/*
 * Holds one byte per TweakTable row, starting as the table's defaults and replaced when LoadTweaks
 * runs, so GetTweak called earlier answers with the defaults.
 */
#include "render/gl/platform/gl_tweaks.h"

#include <string>

#include "core/base/exceptions.h"
#include "core/config/debug_switches.h"

namespace quorix {

namespace {

std::array<std::uint8_t, TweakTable.size()> gTweaks = [] {
  std::array<std::uint8_t, TweakTable.size()> values{};
  for (std::size_t i = 0; i < TweakTable.size(); ++i) values[i] = TweakTable[i].trDefBoolean ? 1 : 0;
  return values;
}();

}  // namespace

void LoadTweaks() {
  for (std::size_t i = 0; i < TweakTable.size(); ++i)
    gTweaks[i] = ReadDebugSwitch(std::string(TweakTable[i].trKey), TweakTable[i].trDefBoolean ? 1 : 0);
}

std::uint8_t GetTweak(std::int32_t index) {
  // With three rows, indexes 0 to 2 pass, while -1 and 3 raise.
  if (index < 0 || static_cast<std::size_t>(index) >= gTweaks.size()) throw ERangeError();
  return gTweaks[static_cast<std::size_t>(index)];
}

}  // namespace quorix
