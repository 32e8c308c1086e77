// The hit buffer of OpenGL selection: it owns the selection buffer, switches the render mode and
// turns the hit records into (depth, name) pairs sorted by depth. Beside it, the table of sample
// positions of antialiasing passes.
#pragma once

#include <QtGui/qopengl.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/math_vector.h"

namespace quorix {

struct THitRec {
  std::uint32_t hrZ = 0;  // the record's largest window depth, scaled to 0 .. 2^32 - 1
  std::uint32_t hrName = 0;

  friend bool operator==(const THitRec&, const THitRec&) = default;
};

// A list kept in order of depth by its add: ascending, a new item before those of equal depth;
// descending with reverse, a new item after them.
class CHitList : public CList<THitRec> {
 public:
  explicit CHitList(bool reverse = false) : _reverse(reverse) {}

  std::int32_t add(const THitRec& item) override;

 private:
  bool _reverse;
};

struct IHitBuffer : virtual IInterface {
  static constexpr TGUID iid = "{9A8D96E8-65F6-414E-B68C-E99724D043D0}"_guid;
  // The same list every time, refilled by each endSelect.
  virtual IPtr<IList<THitRec>> getHits() = 0;
  // Points OpenGL at the selection buffer and enters selection mode; returns glRenderMode's result.
  virtual GLint beginSelect() = 0;
  // Back to rendering; the records become the hit list (empty when the buffer overflowed).
  virtual void endSelect() = 0;
};

inline constexpr std::size_t HitBufferSize = 65536;

class CHitBuffer : public Implements<TSafeInterfacedObject, IHitBuffer> {
 public:
  CHitBuffer();

  IPtr<IList<THitRec>> getHits() override { return _hits; }
  GLint beginSelect() override;
  void endSelect() override;

 private:
  GLuint _buffer[HitBufferSize];
  IPtr<IList<THitRec>> _hits;
};

IPtr<IHitBuffer> NewHitBuffer();

// Adds the names of count selection records in buffer to hits: one (largest depth, name) per name.
// A record that runs past the buffer ends the walk; a negative count (an overflow) adds nothing.
void ParseHitRecords(std::span<const std::uint32_t> buffer, std::int32_t count, IList<THitRec>& hits);

// Sample positions in the unit square for the passes of an antialiased frame: entry 0 is the pixel
// centre, so the first pass is not displaced.
inline constexpr std::size_t JitterTableSize = 1001;
std::span<const float2, JitterTableSize> JitterTable();

}  // namespace quorix
