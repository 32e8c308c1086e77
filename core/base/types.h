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

// A set of values of an enumeration (the run time's "set of"): value e is bit e of Storage, so a set
// whose values are 0..7 fits a byte, 0..15 a 16-bit word. A value beyond Storage's bits is no member.
// A set asks no alignment of its own, so that packed records hold it where their layout puts it.
#pragma pack(push, 1)
template <class E, class Storage = std::uint32_t>
requires std::is_enum_v<E> && std::is_unsigned_v<Storage>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> values) {
    for (E e : values) include(e);
  }
  // The set whose members are the bits of a stored word, every bit kept as given.
  static constexpr TEnumSet fromBits(Storage bits) {
    TEnumSet s;
    s._bits = bits;
    return s;
  }

  constexpr bool contains(E e) const { return (_bits & bit(e)) != 0; }
  constexpr TEnumSet& include(E e) {
    _bits = static_cast<Storage>(_bits | bit(e));
    return *this;
  }
  constexpr TEnumSet& exclude(E e) {
    _bits = static_cast<Storage>(_bits & ~bit(e));
    return *this;
  }
  constexpr bool empty() const { return _bits == 0; }
  constexpr Storage bits() const { return _bits; }

  friend constexpr TEnumSet operator|(TEnumSet a, TEnumSet b) {
    return fromBits(static_cast<Storage>(a._bits | b._bits));
  }
  friend constexpr TEnumSet operator&(TEnumSet a, TEnumSet b) {
    return fromBits(static_cast<Storage>(a._bits & b._bits));
  }
  friend constexpr bool operator==(const TEnumSet&, const TEnumSet&) = default;

 private:
  static constexpr Storage bit(E e) {
    const auto index = static_cast<unsigned>(e);
    return index < 8 * sizeof(Storage) ? static_cast<Storage>(std::uint64_t{1} << index) : Storage{0};
  }

  Storage _bits = 0;
};
#pragma pack(pop)

}  // namespace quorix
