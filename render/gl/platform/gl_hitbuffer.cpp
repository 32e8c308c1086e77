#include "render/gl/platform/gl_hitbuffer.h"

#include <array>

namespace quorix {

namespace {

// The radical inverse of index in base: index's digits mirrored behind the point.
double RadicalInverse(std::size_t index, std::size_t base) {
  double result = 0;
  double digit = 1.0 / static_cast<double>(base);
  for (; index > 0; index /= base, digit /= static_cast<double>(base))
    result += static_cast<double>(index % base) * digit;
  return result;
}

std::array<float2, JitterTableSize> MakeJitterTable() {
  std::array<float2, JitterTableSize> table = {{
      {0.5, 0.5},
      {0.282571, 0.023957},
      {0.792657, 0.945738},
      {0.922361, 0.411756},
      {0.165838, 0.552995},
      {0.566027, 0.216651},
      {0.335398, 0.783654},
      {0.0190741, 0.318522},
      {0.647572, 0.581896},
      {0.916288, 0.0120243},
      {0.0278329, 0.866634},
      {0.398053, 0.4214},
      {0.00289926, 0.051149},
      {0.517624, 0.989044},
      {0.963744, 0.719901},
      {0.76867, 0.018128},
  }};
  // The passes beyond the first sixteen: Halton points of bases 2 and 3, spread evenly however many
  // are taken.
  for (std::size_t i = 16; i < JitterTableSize; ++i) table[i] = {RadicalInverse(i, 2), RadicalInverse(i, 3)};
  return table;
}

}  // namespace

std::int32_t CHitList::add(const THitRec& item) {
  std::int32_t lo = 0;
  std::int32_t hi = getCount();
  // Ascending: the first item not below the new depth; descending: the first below it.
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    const std::uint32_t z = at(mid).hrZ;
    const bool before = _reverse ? z < item.hrZ : z >= item.hrZ;
    if (before) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return insert(lo, item);
}

CHitBuffer::CHitBuffer() : _buffer(), _hits(make<CHitList>()) {}

GLint CHitBuffer::beginSelect() {
  glSelectBuffer(static_cast<GLsizei>(HitBufferSize), _buffer);
  return glRenderMode(GL_SELECT);
}

void CHitBuffer::endSelect() {
  const GLint count = glRenderMode(GL_RENDER);
  _hits->clear();
  ParseHitRecords(_buffer, count, *_hits);
}

IPtr<IHitBuffer> NewHitBuffer() {
  return make<CHitBuffer>();
}

void ParseHitRecords(std::span<const std::uint32_t> buffer, std::int32_t count, IList<THitRec>& hits) {
  std::size_t at = 0;
  for (std::int32_t record = 0; record < count; ++record) {
    // A record: its name count, the smallest and the largest depth, then the names.
    if (buffer.size() - at < 3) return;
    const std::uint32_t names = buffer[at];
    const std::uint32_t z = buffer[at + 2];
    at += 3;
    if (names > buffer.size() - at) return;
    for (std::uint32_t i = 0; i < names; ++i) hits.add(THitRec{z, buffer[at + i]});
    at += names;
  }
}

std::span<const float2, JitterTableSize> JitterTable() {
  static const std::array<float2, JitterTableSize> table = MakeJitterTable();
  return table;
}

}  // namespace quorix
