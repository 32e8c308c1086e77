// The floating-point comparisons and the rounding that the whole system shares.
//  - A Double counts as zero at magnitude 1E-12 or less; two Doubles are equal when they differ by
//    at most max(1E-12, 1E-12 x the smaller magnitude).
//  - Rounding to an integer goes to the nearest integer, halves to the even neighbour.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/base/exceptions.h"

namespace quorix {

inline constexpr double DefaultDoubleTolerance = 1E-12;

inline bool SameValue(double a, double b) {
  const double epsilon =
      std::max(std::min(std::fabs(a), std::fabs(b)) * DefaultDoubleTolerance, DefaultDoubleTolerance);
  return std::fabs(a - b) <= epsilon;
}

inline bool IsZero(double a) {
  return std::fabs(a) <= DefaultDoubleTolerance;
}

// The nearest whole number, halves to the even neighbour, as a Double (no range limit).
inline double RoundHalfEven(double x) {
  return std::nearbyint(x);
}

// The nearest 32-bit integer, halves to the even neighbour. A value that is not a number or lies
// outside the 32-bit range raises EInvalidOp instead of wrapping around.
inline std::int32_t RoundToInt(double x) {
  const double r = std::nearbyint(x);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EInvalidOp();
  return static_cast<std::int32_t>(r);
}

// a / b, raising EZeroDivide when the quotient is not a finite number.
inline double CheckedQuotient(double a, double b) {
  const double q = a / b;
  if (!std::isfinite(q)) throw EZeroDivide();
  return q;
}

// 1 / d, raising EZeroDivide when that is not a finite number. Callers that divide several values
// by d take the reciprocal first, so nothing is written when it fails.
inline double CheckedReciprocal(double d) {
  return CheckedQuotient(1.0, d);
}

}  // namespace quorix
