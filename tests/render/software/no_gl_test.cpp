// The software renderer runs where OpenGL fails and draws without a display: its binary must not
// need a GL, EGL, Qt OpenGL or Qt Widgets library of its own (what the toolkit's libraries need in
// turn is theirs).
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of the running executable, read from its file.
std::vector<std::string> NeededLibraries() {
  std::ifstream file("/proc/self/exe", std::ios::binary | std::ios::ate);
  std::vector<char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg())));
  file.seekg(0);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::vector<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, bytes.data(), sizeof header);
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i)
    std::memcpy(&sections[i], bytes.data() + header.e_shoff + i * header.e_shentsize, sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t at = section.sh_offset; at + sizeof(Elf64_Dyn) <= section.sh_offset + section.sh_size;
         at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, bytes.data() + at, sizeof entry);
      if (entry.d_tag == DT_NEEDED) names.emplace_back(bytes.data() + strings.sh_offset + entry.d_un.d_val);
    }
  }
  return names;
}

TEST(SoftwareRenderer, NeedsNoGraphicsLibraryOrWidgets) {
#if defined(__SANITIZE_ADDRESS__)
  // The compiler links sanitized binaries without --as-needed, so every library the toolkit's
  // link interface names (OpenGL for Qt Gui) is needed there whether used or not.
  GTEST_SKIP() << "sanitized binaries keep unused libraries";
#endif
  const std::vector<std::string> needed = NeededLibraries();
  ASSERT_FALSE(needed.empty());
  for (const std::string& name : needed) {
    for (const char* banned : {"libGL.", "libGLX", "libOpenGL", "libEGL", "libQt6OpenGL", "libQt6Widgets"})
      EXPECT_NE(name.rfind(banned, 0), 0u) << name;
  }
}

}  // namespace
