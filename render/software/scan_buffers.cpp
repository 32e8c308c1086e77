/*
 * Builds the line-filter kernels and keeps the per-row records of areas and transparent fragments.
 * A row of fragments starts with clear, goes through add for each fragment and ends with resolve
 * for each column, which walks that column's chain. The chains are indices into one shared entry
 * array, so the column heads and the array have to be emptied together.
 */
#include "render/software/scan_buffers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace quorix {

TLineFilterArray BuildLineFilterTable(double exp, double mul) {
  TLineFilterArray table{};
  for (int c = 0; c < 9; ++c) {
    const double k = c + 1;
    for (int i = 0; i < 17; ++i)
      for (int j = 0; j < 17; ++j) {
        const double dy = i - 8, dx = j - 8;
        const double r = std::sqrt(dx * dx + dy * dy) / k;
        // With exp and mul both 1, a pixel one step from the centre gets 94 in kernel 0 (r = 1)
        // and 199 in kernel 1 (r = 0.5).
        const double value = std::nearbyint(255 * mul * std::exp(-exp * r * r));
        // Clamped before the cast, because converting a double beyond the byte's range is
        // undefined.
        table[c][i][j] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
      }
  }
  return table;
}

// ---- CAreaBuffer --------------------------------------------------------------------------------

CAreaBuffer::CAreaBuffer(std::int32_t count, std::int32_t width)
    : _lines(static_cast<std::size_t>(count), TAreaSequenceLine(static_cast<std::size_t>(width))) {}

TAreaSequenceLine& CAreaBuffer::getLine(std::int32_t index) {
  assert(index >= 0 && static_cast<std::size_t>(index) < _lines.size());
  return _lines[static_cast<std::size_t>(index)];
}

void CAreaBuffer::swap() {
  const std::size_t half = _lines.size() / 2;
  for (std::size_t i = 0; i < half; ++i) std::swap(_lines[i], _lines[i + half]);
}

IPtr<IAreaBuffer> CreateAreaBuffer(std::int32_t count, std::int32_t width) {
  return make<CAreaBuffer>(count, width);
}

// ---- CAlphaBufferEntrys -------------------------------------------------------------------------

void CAlphaBufferEntrys::clear() {
  _count = 0;
  if (fetchClearGarbages()) {
    // Assigning a new vector gives the memory back, which emptying the old one would not; the
    // capacity must drop to 0 with it so that next allocates again.
    _entrys = std::vector<TAlphaBufferEntry>();
    _capacity = 0;
  }
}

std::int32_t CAlphaBufferEntrys::next() {
  if (_count == _capacity) {
    _capacity += CapacityStep;
    // Growing may move the entries, so references to them end here while indices stay good; add
    // therefore takes its reference only after this call.
    _entrys.resize(static_cast<std::size_t>(_capacity));
  }
  // The slot may still hold a fragment of an earlier row.
  _entrys[static_cast<std::size_t>(_count)] = TAlphaBufferEntry();
  return _count++;
}

// ---- CAlphaBuffer -------------------------------------------------------------------------------

CAlphaBuffer::CAlphaBuffer(std::int32_t width) : _pixels(static_cast<std::size_t>(width), -1) {}

void CAlphaBuffer::clear() {
  std::fill(_pixels.begin(), _pixels.end(), -1);
  _entrys.clear();
}

void CAlphaBuffer::add(std::int32_t column, std::uint32_t area, TBGRA color, double z) {
  assert(column >= 0 && static_cast<std::size_t>(column) < _pixels.size());
  std::int32_t& head = _pixels[static_cast<std::size_t>(column)];
  // The farther fragments come first; stop at the first that is not farther.
  std::int32_t previous = -1;
  std::int32_t position = head;
  // Equal depths stop the walk: into a column of 9, 5 and 2 a new 5 goes right after the 9, and is
  // blended before the older 5.
  while (position >= 0 && _entrys[position].abeZ > z) {
    previous = position;
    position = _entrys[position].abeNext;
  }
  const std::int32_t index = _entrys.next();
  TAlphaBufferEntry& entry = _entrys[index];
  entry.abeColor = color;
  entry.abeZ = z;
  entry.abeID = area;
  entry.abeNext = position;
  // An opaque 4 filed into 9, 5, 2 leaves the chain 4, 2. The unlinked entries keep their places
  // in the array until the next clear.
  if (color.A_byte == 0 || previous < 0)
    head = index;  // an opaque fragment drops the farther ones: they are hidden
  else
    _entrys[previous].abeNext = index;
}

void CAlphaBuffer::resolve(std::int32_t column, double& z, TBGRA& pixel, TAreaSequence& areas) {
  assert(column >= 0 && static_cast<std::size_t>(column) < _pixels.size());
  for (std::int32_t i = _pixels[static_cast<std::size_t>(column)]; i >= 0; i = _entrys[i].abeNext) {
    const TAlphaBufferEntry& entry = _entrys[i];
    // Skips rather than ends, since nearer fragments follow in the chain.
    if (entry.abeZ > z) continue;  // behind the opaque surface already in the pixel
    const int a = entry.abeColor.A_byte;
    const auto blend = [a](std::uint8_t below, std::uint8_t over) {
      // The alpha weighs what lies below: with a = 204, black over 100 leaves 204 * 100 / 255 =
      // 80. With a = 0 the fragment replaces the pixel exactly.
      return static_cast<std::uint8_t>((a * below + over * (255 - a)) / 255);
    };
    pixel.B_byte = blend(pixel.B_byte, entry.abeColor.B_byte);
    pixel.G_byte = blend(pixel.G_byte, entry.abeColor.G_byte);
    pixel.R_byte = blend(pixel.R_byte, entry.abeColor.R_byte);
    z = entry.abeZ;
    areas.add(entry.abeID);
  }
}

IPtr<IAlphaBuffer> CreateAlphaBuffer(std::int32_t width) {
  return make<CAlphaBuffer>(width);
}

}  // namespace quorix
