// Three debug switches of the OpenGL renderer, read once at start-up (after the debug-switch reader
// is installed) and fixed while the program runs.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorix {

enum class TTweakKind { tkBoolean };

struct TTweakRec {
  std::string_view trKey;  // the value name under the debug key
  std::string_view trName;
  TTweakKind trKind;
  bool trDefBoolean;
};

enum TTweakIndex : std::int32_t {
  tweakPSM = 0,            // perspective shadow maps for the sun
  tweakVSSM = 1,           // the sun's shadow fitted to the visible part of the working box
  tweakSelectionMode = 2,  // the OpenGL selection pass of picking; off, picking finds no hits
};

inline constexpr std::array<TTweakRec, 3> TweakTable = {{
    {"PSM", "perspective shadow maps", TTweakKind::tkBoolean, false},
    {"VSSM", "view space shadow maps", TTweakKind::tkBoolean, true},
    {"SelectionMode", "enable selection mode", TTweakKind::tkBoolean, true},
}};

// Reads every switch: the low byte of its debug value, else its default.
void LoadTweaks();
// The byte value of a switch (0 = off); ERangeError for an index outside the table.
std::uint8_t GetTweak(std::int32_t index);

}  // namespace quorix
