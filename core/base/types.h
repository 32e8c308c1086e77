// Small value types of the run time that every layer passes around: integer points and
// rectangles (pixels, scroll positions) and sets of enumeration values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace quorix {

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

inline constexpr TPoint MakePoint(std::int32_t x, std::int32_t y) {
  return TPoint{x, y};
}

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// A set of values of an enumeration whose values are 0..31 (the run time's "set of").
template <class E>
requires std::is_enum_v<E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> values) {
    for (E e : values) include(e);
  }

  constexpr bool contains(E e) const { return (_bits & bit(e)) != 0; }
  constexpr TEnumSet& include(E e) {
    _bits |= bit(e);
    return *this;
  }
  constexpr TEnumSet& exclude(E e) {
    _bits &= ~bit(e);
    return *this;
  }
  constexpr bool empty() const { return _bits == 0; }
  constexpr std::uint32_t bits() const { return _bits; }

  friend constexpr TEnumSet operator|(TEnumSet a, TEnumSet b) { return fromBits(a._bits | b._bits); }
  friend constexpr TEnumSet operator&(TEnumSet a, TEnumSet b) { return fromBits(a._bits & b._bits); }
  friend constexpr bool operator==(const TEnumSet&, const TEnumSet&) = default;

 private:
  static constexpr std::uint32_t bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
  static constexpr TEnumSet fromBits(std::uint32_t bits) {
    TEnumSet s;
    s._bits = bits;
    return s;
  }

  std::uint32_t _bits = 0;
};

}  // namespace quorix
