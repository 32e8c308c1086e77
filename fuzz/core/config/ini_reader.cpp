// The INI reader over any bytes: it never fails, and what it writes back reads as the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/config/ini_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  TMemIniFile ini("");
  ini.setBytes(std::span<const std::uint8_t>(data, size));
  for (const std::string& section : ini.readSections()) {
    for (const std::string& key : ini.readSection(section)) {
      ini.readInteger(section, key, 0);
      ini.readFloat(section, key, 0);
      ini.readDateTime(section, key, 0);
    }
  }
  const std::vector<std::uint8_t> written = ini.getBytes();
  TMemIniFile again("");
  again.setBytes(written);
  if (again.getBytes() != written) std::abort();
  return 0;
}
