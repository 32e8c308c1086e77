// The text every DXF drawing the program writes starts and ends with: what a test expects around
// the entities it checks.
#pragma once

#include <string_view>

namespace quorix::testing {

inline constexpr std::string_view DxfHead =
    "999\r\nDXF created from QUORIX\r\n0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1006\r\n"
    "9\r\n$INSBASE\r\n10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n0\r\nENDSEC\r\n"
    "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
inline constexpr std::string_view DxfTail = "0\r\nENDSEC\r\n0\r\nEOF\r\n";

}  // namespace quorix::testing
