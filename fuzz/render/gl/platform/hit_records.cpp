// The selection-record parser over arbitrary buffers and record counts: the first four bytes are
// the count glRenderMode would return, the rest the buffer's words. Every hit must come from a name
// inside the buffer, and the list must stay sorted by depth.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/gl/platform/gl_hitbuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  if (size < 4) return 0;
  std::int32_t count = 0;
  std::memcpy(&count, data, 4);
  std::vector<std::uint32_t> words((size - 4) / 4);
  if (!words.empty()) std::memcpy(words.data(), data + 4, words.size() * 4);

  IPtr<IList<THitRec>> hits(make<CHitList>());
  ParseHitRecords(words, count, *hits);
  if (static_cast<std::size_t>(hits->getCount()) > words.size()) std::abort();
  for (std::int32_t i = 1; i < hits->getCount(); ++i)
    if (hits->getItem(i - 1).hrZ > hits->getItem(i).hrZ) std::abort();
  return 0;
}
