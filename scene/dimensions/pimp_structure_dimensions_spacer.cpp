/*
 * Keeps the occupied stretches of one axis as a sorted, merged list and works out where a block of
 * lines can go in the room that is left. TFloatSpacer::add maintains order and separation, which
 * complement() relies on to produce the gaps in ascending order. findGroupPlace then passes those
 * gaps to findPlaceIn, which scans them in the direction of travel.
 */
#include "scene/dimensions/pimp_structure_dimensions_spacer.h"

#include <algorithm>
#include <cstddef>

namespace quorix {

namespace {

// The ends of the complement: far beyond any level a project holds.
constexpr double FarBelow = -2147483647.0;
constexpr double FarAbove = 2147483647.0;

}  // namespace

TFloatSpace MakeFloatSpace(double min, double max) {
  return TFloatSpace{min, max};
}

TFloatSpace FloatSpaceAround(double x) {
  return TFloatSpace{x - FloatSpaceHalf, x + FloatSpaceHalf};
}

TFloatSpace UniteFloatSpaces(const TFloatSpace& a, const TFloatSpace& b) {
  return TFloatSpace{std::min(a._min, b._min), std::max(a._max, b._max)};
}

bool FloatSpacesOverlap(const TFloatSpace& a, const TFloatSpace& b) {
  return !(a._min > b._max || b._min > a._max);
}

bool FloatSpaceFits(const TFloatSpace& space, double size) {
  // The gap is two half rooms: the outermost lines each need FloatSpaceHalf beyond their level.
  return size + FloatSpaceGap <= space._max - space._min;
}

double findPlaceIn(const TFloatSpaces& gaps, std::int32_t direction, double bottom, double top) {
  if (direction > 0) {
    for (const TFloatSpace& gap : gaps) {
      // A gap ending below the block's present top could only be reached by moving down. With
      // [-0.05, 0.05] taken, a single line at 0 skips the lower gap and lands at 0.05 + 0.05 =
      // 0.1.
      if (top + FloatSpaceHalf > gap._max || !FloatSpaceFits(gap, top - bottom)) continue;
      return bottom - FloatSpaceHalf >= gap._min ? bottom : gap._min + FloatSpaceHalf;
    }
  } else if (direction < 0) {
    for (auto gap = gaps.rbegin(); gap != gaps.rend(); ++gap) {
      if (bottom - FloatSpaceHalf < gap->_min || !FloatSpaceFits(*gap, top - bottom)) continue;
      return top + FloatSpaceHalf <= gap->_max ? top : gap->_max - FloatSpaceHalf;
    }
  }
  return NoFloatPlace;
}

void TFloatSpacer::add(const TFloatSpace& space) {
  // Stops at the first space that overlaps or starts later, so an insertion there keeps the order.
  std::size_t i = 0;
  while (i < _spaces.size() && !FloatSpacesOverlap(_spaces[i], space) && !(_spaces[i]._min > space._min)) ++i;
  if (i < _spaces.size() && FloatSpacesOverlap(_spaces[i], space)) {
    _spaces[i] = UniteFloatSpaces(_spaces[i], space);
  } else {
    _spaces.insert(_spaces.begin() + static_cast<std::ptrdiff_t>(i), space);
  }
  // A united space may now reach its neighbours.
  for (std::size_t j = 0; j + 1 < _spaces.size();) {
    if (FloatSpacesOverlap(_spaces[j], _spaces[j + 1])) {
      _spaces[j] = UniteFloatSpaces(_spaces[j], _spaces[j + 1]);
      _spaces.erase(_spaces.begin() + static_cast<std::ptrdiff_t>(j + 1));
    } else {
      ++j;
    }
  }
}

bool TFloatSpacer::isFree(double lo, double hi) const {
  return std::all_of(_spaces.begin(), _spaces.end(),
                     [&](const TFloatSpace& s) { return s._min >= hi || lo >= s._max; });
}

std::optional<std::int32_t> TFloatSpacer::indexAt(double x) const {
  for (std::size_t i = 0; i < _spaces.size(); ++i) {
    // A border value belongs to no space.
    if (_spaces[i]._min < x && x < _spaces[i]._max) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

TFloatSpaces TFloatSpacer::complement() const {
  TFloatSpaces gaps;
  // Separate spaces leave one gap more than their number; an empty set gives a single gap.
  gaps.reserve(_spaces.size() + 1);
  double prev = FarBelow;
  for (const TFloatSpace& s : _spaces) {
    gaps.push_back({prev, s._min});
    prev = s._max;
  }
  gaps.push_back({prev, FarAbove});
  return gaps;
}

double TFloatSpacer::findGroupPlace(std::int32_t direction, double bottom, double top) const {
  return findPlaceIn(complement(), direction, bottom, top);
}

}  // namespace quorix
