// Near-equality assertions for the geometry records.
#pragma once

#include <gtest/gtest.h>

#include "core/geometry/dumb3d.h"

namespace quorix::testing {

// Compares components one by one against an absolute tolerance, which does not grow with the size
// of the values. The vector overloads share one template, and the matrix overload runs it per row,
// so a failure names the first component that is off.
inline constexpr double Tolerance = 1E-9;

template <class V>
::testing::AssertionResult VectorNear(const V& actual, const V& expected, int count, double tolerance) {
  // Negating "within tolerance" makes NaN fail, as a plain "greater than" would let it pass.
  for (int i = 0; i < count; ++i)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      auto r = ::testing::AssertionFailure()
               << "component " << i << ": " << actual[i] << " vs " << expected[i];
      return r;
    }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const float3& a, const float3& e, double t = Tolerance) {
  return VectorNear(a, e, 3, t);
}
inline ::testing::AssertionResult Near(const float4& a, const float4& e, double t = Tolerance) {
  return VectorNear(a, e, 4, t);
}
inline ::testing::AssertionResult Near(const float4x4& a, const float4x4& e, double t = Tolerance) {
  for (int i = 0; i < 4; ++i)
    if (auto r = VectorNear(a[i], e[i], 4, t); !r) return r << " in row " << i;
  return ::testing::AssertionSuccess();
}

}  // namespace quorix::testing
