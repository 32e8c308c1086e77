// Occupied intervals on one axis. The dimension lines use it to tell whether the dimensions of two
// lines overlap and, while a line is dragged, to find free room for the lines it pushes aside.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace quorix {

// One closed interval; well formed when _min does not exceed _max.
struct TFloatSpace {
  double _min = 0;
  double _max = 0;

  friend constexpr bool operator==(const TFloatSpace&, const TFloatSpace&) = default;
};

using TFloatSpaces = std::vector<TFloatSpace>;

// The half height of a dimension line's room, and the distance kept between two lines.
inline constexpr double FloatSpaceHalf = 0.05;
inline constexpr double FloatSpaceGap = 0.1;
// What findPlaceIn answers when no gap takes the block.
inline constexpr double NoFloatPlace = 65535.0;

TFloatSpace MakeFloatSpace(double min, double max);
// The room of one line at level x.
TFloatSpace FloatSpaceAround(double x);
TFloatSpace UniteFloatSpaces(const TFloatSpace& a, const TFloatSpace& b);
// Touching spaces overlap.
bool FloatSpacesOverlap(const TFloatSpace& a, const TFloatSpace& b);
// Whether a block of lines spread over size fits into the space with their room.
bool FloatSpaceFits(const TFloatSpace& space, double size);

// Where a block of lines with levels from bottom to top goes into the gaps, moved as little as
// possible in the direction: the new bottom level moving up (direction > 0), the new top level
// moving down (direction < 0); NoFloatPlace for direction 0 or when no gap takes it.
double findPlaceIn(const TFloatSpaces& gaps, std::int32_t direction, double bottom, double top);

// A set of spaces kept sorted by _min, none of them overlapping or touching another.
class TFloatSpacer {
 public:
  void clear() { _spaces.clear(); }
  std::int32_t count() const { return static_cast<std::int32_t>(_spaces.size()); }
  const TFloatSpaces& spaces() const noexcept { return _spaces; }

  // Inserts the space, uniting it with every space it overlaps or touches.
  void add(const TFloatSpace& space);
  void addAround(double x) { add(FloatSpaceAround(x)); }
  void addInterval(double min, double max) { add(MakeFloatSpace(min, max)); }

  // The interval may touch a space but not overlap it.
  bool isFree(double lo, double hi) const;
  // The first space holding x strictly inside.
  std::optional<std::int32_t> indexAt(double x) const;
  // The free intervals around and between the spaces, from far below to far above.
  TFloatSpaces complement() const;
  double findGroupPlace(std::int32_t direction, double bottom, double top) const;

 private:
  TFloatSpaces _spaces;
};

}  // namespace quorix
