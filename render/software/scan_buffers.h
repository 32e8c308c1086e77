// Three helpers of the scan converter: the line-filter kernels that spread an edge-line pixel over
// its neighbours in oversampled pictures; the area buffer, which remembers per scanned pixel which
// surface patches were drawn into it, so that edge lines can be drawn where the visible patch
// changes; and the alpha buffer, which collects the transparent fragments of a row per column and
// blends them from far to near once the row is complete.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/raster/graphics_colors.h"
#include "render/data/old_renderer_garbage.h"

namespace quorix {

// Kernel C (0..8) of 17 x 17 weights; element [C][i][j] weighs the pixel at offset (i - 8, j - 8)
// from the centre. A scan oversampled n > 1 times uses kernel min(n, 8).
using TLineFilterArray = std::array<std::array<std::array<std::uint8_t, 17>, 17>, 9>;

// Kernel C falls off as 255 x mul x e^(-exp x r^2) with r the distance over C + 1; a strength above
// 1 saturates the pixels near the centre.
TLineFilterArray BuildLineFilterTable(double exp, double mul);

// The surface patches drawn into one pixel, in drawing order; at most 20 are kept.
struct TAreaSequence {
  static constexpr std::int32_t MaxAreas = 20;

  std::array<std::uint32_t, MaxAreas + 1> _sequence{};
  std::int32_t _count = 0;

  // Appends unless 20 are held already.
  void add(std::uint32_t area) {
    if (_count < MaxAreas) _sequence[static_cast<std::size_t>(_count++)] = area;
  }
  void set(std::uint32_t area) {
    _sequence[0] = area;
    _count = 1;
  }
  void clear() { _count = 0; }

  // The same numbers in the same order.
  friend bool operator==(const TAreaSequence& a, const TAreaSequence& b) {
    if (a._count != b._count) return false;
    for (std::int32_t i = 0; i < a._count; ++i)
      if (a._sequence[static_cast<std::size_t>(i)] != b._sequence[static_cast<std::size_t>(i)]) return false;
    return true;
  }
};

// One per column.
using TAreaSequenceLine = std::vector<TAreaSequence>;

struct IAreaBuffer : virtual IInterface {
  static constexpr TGUID iid = "{0D7BB2FD-0B41-4167-A95F-64C6BE70DE60}"_guid;
  // The line itself, not a copy.
  virtual TAreaSequenceLine& getLine(std::int32_t index) = 0;
  // Exchanges the first half of the lines with the second: line i with line i + count / 2.
  virtual void swap() = 0;
};

class CAreaBuffer final : public Implements<TSafeInterfacedObject, IAreaBuffer> {
 public:
  // count lines of width empty sequences.
  CAreaBuffer(std::int32_t count, std::int32_t width);

  TAreaSequenceLine& getLine(std::int32_t index) override;
  void swap() override;

 private:
  std::vector<TAreaSequenceLine> _lines;
};

IPtr<IAreaBuffer> CreateAreaBuffer(std::int32_t count, std::int32_t width);

// A transparent (or, heading a column, opaque) fragment of one pixel.
struct TAlphaBufferEntry {
  TBGRA abeColor;             // the alpha byte is the transparency: 0 opaque, 255 invisible
  double abeZ = 0;            // depth: smaller is nearer
  std::uint32_t abeID = 0;    // the area number
  std::int32_t abeNext = -1;  // the next entry of the same column, -1 for none
};

// The entries of every column in one array linked by index, so that a row adds fragments without
// allocating one by one; the storage grows in steps of 8192 entries and is kept from row to row
// until the trim thread asks for it.
class CAlphaBufferEntrys : public TGarbaged {
 public:
  static constexpr std::int32_t CapacityStep = 8192;

  // Empties the array; the storage is released when a trim was asked for.
  void clear();
  // A new entry at the end, for filling.
  std::int32_t next();

  TAlphaBufferEntry& operator[](std::int32_t index) { return _entrys[static_cast<std::size_t>(index)]; }
  std::int32_t getCount() const { return _count; }
  std::int32_t getCapacity() const { return _capacity; }

 private:
  std::vector<TAlphaBufferEntry> _entrys;
  std::int32_t _count = 0;
  std::int32_t _capacity = 0;
};

struct IAlphaBuffer : virtual IInterface {
  static constexpr TGUID iid = "{4FAC0CAD-A1B3-40A3-B392-E9E20675E3B9}"_guid;
  // Empties every column; the scan clears the buffer at the start of every row.
  virtual void clear() = 0;
  // Files a fragment in its column, which stays ordered from far to near. An opaque fragment hides
  // what lies behind it: the farther fragments leave the column.
  virtual void add(std::int32_t column, std::uint32_t area, TBGRA color, double z) = 0;
  // Blends the column's fragments in front of depth z over the pixel, from far to near; z becomes
  // the depth of the nearest one blended, and each one's area number is appended to areas.
  virtual void resolve(std::int32_t column, double& z, TBGRA& pixel, TAreaSequence& areas) = 0;
};

class CAlphaBuffer final : public Implements<TSafeInterfacedObject, IAlphaBuffer> {
 public:
  explicit CAlphaBuffer(std::int32_t width);

  void clear() override;
  void add(std::int32_t column, std::uint32_t area, TBGRA color, double z) override;
  void resolve(std::int32_t column, double& z, TBGRA& pixel, TAreaSequence& areas) override;

 private:
  CAlphaBufferEntrys _entrys;
  std::vector<std::int32_t> _pixels;  // each column's first entry, -1 for none; one per column
};

IPtr<IAlphaBuffer> CreateAlphaBuffer(std::int32_t width);

}  // namespace quorix
