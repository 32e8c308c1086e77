/*
 * Checks the matrix, vector and box helpers against small results worked out by hand. Matrices
 * start as the identity and are changed in place, so each later Translate or Rotate call acts on
 * the result of the earlier ones, and a transformed point shows the order in which they took
 * effect. Near absorbs the rounding that comes with pi / 2, while exact values are compared with
 * EXPECT_EQ.
 */
#include "core/geometry/math_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/geometry/math_aabb.h"
#include "support/near.h"

namespace quorix {
namespace {

using testing::Near;
constexpr double pi = std::numbers::pi;

float4x4 Identity() {
  float4x4 m;
  MakeIdentityFloat4x4(m);
  return m;
}

TEST(MathVector, MultiplyAppliesTheFirstOperandFirst) {
  float4x4 t = Identity(), r = Identity();
  TranslateFloat4x4(t, 1, 0, 0);
  RotateFloat4x4Z(r, pi / 2);
  // (T, R) yields R . T: the origin is moved to (1, 0, 0), then turned onto +Y.
  EXPECT_TRUE(Near(TransformFloat3(MultiplyFloat4x4(t, r), {0, 0, 0}), {0, 1, 0}));
  EXPECT_TRUE(Near(TransformFloat3(MultiplyFloat4x4(r, t), {0, 0, 0}), {1, 0, 0}));
  EXPECT_TRUE(Near(MultiplyFloat4x4(t, r), [&] {
    float4x4 m = t;
    RotateFloat4x4Z(m, pi / 2);  // building pre-multiplies: the same R . T
    return m;
  }()));
}

TEST(MathVector, TranslationSitsInTheLastColumnAndIsAppliedLast) {
  float4x4 m = Identity();
  TranslateFloat4x4(m, 2, 3, 4);
  EXPECT_EQ(m[0][3], 2);
  EXPECT_EQ(m[1][3], 3);
  EXPECT_EQ(m[2][3], 4);
  EXPECT_EQ(m[3], (float4{0, 0, 0, 1}));

  float4x4 turned = Identity();
  RotateFloat4x4Z(turned, pi / 2);
  // The turn takes (1, 0, 0) to (0, 1, 0), then the translation adds 1 to x. In the opposite order
  // the point would go to (2, 0, 0) and end at (0, 2, 0).
  TranslateFloat4x4(turned, 1, 0, 0);
  EXPECT_TRUE(Near(TransformFloat3(turned, {1, 0, 0}), {1, 1, 0}));
}

TEST(MathVector, RotationsAreRightHanded) {
  const struct {
    void (*rotate)(float4x4&, double);
    float3 from, to;
  } cases[] = {
      {RotateFloat4x4Z, {1, 0, 0}, {0, 1, 0}},
      {RotateFloat4x4X, {0, 1, 0}, {0, 0, 1}},
      {RotateFloat4x4Y, {0, 0, 1}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    float4x4 m = Identity();
    c.rotate(m, pi / 2);
    EXPECT_TRUE(Near(TransformFloat3(m, c.from), c.to));
  }

  float3x3 m2;
  MakeIdentityFloat3x3(m2);
  RotateFloat3x3(m2, pi / 2);
  TranslateFloat3x3(m2, 0, 5);
  const float2 p = TransformFloat2(m2, {1, 0});
  EXPECT_NEAR(p.x, 0, 1E-12);
  EXPECT_NEAR(p.y, 6, 1E-12);
}

TEST(MathVector, PointsRoundHalvesToEven) {
  const struct {
    float2 in;
    TPoint out;
  } cases[] = {{{2.5, -2.5}, {2, -2}}, {{3.5, 0.5}, {4, 0}}, {{-0.5, 1.5}, {0, 2}}, {{2.49, -2.51}, {2, -3}}};
  for (const auto& c : cases) EXPECT_EQ(Float2ToPoint(c.in), c.out) << c.in.x << ", " << c.in.y;
  EXPECT_THROW(Float2ToPoint({std::nan(""), 0}), EInvalidOp);
  EXPECT_THROW(Float2ToPoint({0, 3E9}), EInvalidOp);
}

TEST(MathVector, DivisionsByZeroRaiseBeforeWriting) {
  float4x4 flat = Identity();
  // A zero bottom row gives w = 0 for any point, so the division by w has to raise.
  flat[3] = {0, 0, 0, 0};
  EXPECT_THROW(TransformFloat3(flat, {1, 2, 3}), EZeroDivide);
  EXPECT_THROW(Float4ToFloat3({1, 2, 3, 0}), EZeroDivide);
  float3x3 m2{};
  EXPECT_THROW(TransformFloat2(m2, {1, 1}), EZeroDivide);

  float4x4 m = Identity();
  m[0][3] = 7;
  const float4x4 before = m;
  // The first axis is valid and the second has no length, so a row written before all axes were
  // checked would show up in the comparison with the copy.
  EXPECT_THROW(ApplyAxesFloat4x4(m, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}), EZeroDivide);
  EXPECT_EQ(m, before);
  // The unit axes become rows applied after the matrix. The origin first moves to (7, 0, 0), and
  // its dot products with (0, 1, 0), (-1, 0, 0) and (0, 0, 1) give (0, -7, 0).
  ApplyAxesFloat4x4(m, {0, 2, 0}, {-3, 0, 0}, {0, 0, 4});  // axes are normalised
  EXPECT_TRUE(Near(TransformFloat3(m, {0, 0, 0}), {0, -7, 0}));
  EXPECT_TRUE(Near(TransformFloat3(m, {0, 1, 0}), {1, -7, 0}));
}

TEST(MathVector, HalfRecordsHoldSingles) {
  // Narrowing to single loses digits for good: widening 0.1f again does not give back the double
  // 0.1.
  const half3 h = Float3ToHalf3({0.1, 0.2, 0.3});
  EXPECT_EQ(h, MakeHalf3(0.1f, 0.2f, 0.3f));
  const float3 back = Half3ToFloat3(h);
  EXPECT_EQ(back.x, double(0.1f));
  EXPECT_NE(back.x, 0.1);
  EXPECT_NE(back.z, 0.3);
}

TEST(MathAABB, EmptyBoxesAddNothingFlatOnesDo) {
  const TAABB unit{1, 1, 1, 2, 2, 2};
  const struct {
    TAABB a, b, union_;
  } cases[] = {
      {{}, unit, unit},
      {{3, 3, 3, 3, 3, 3}, {5, 6, 7, 5, 6, 7}, {}},                        // both empty: all zero
      {{0, 0, 5, 4, 4, 5}, unit, {0, 0, 1, 4, 4, 5}},                      // flat in z only
      {{}, {2, 2, 2, 1, 1, 1}, unit},                                      // the other is ordered
      {{4, 0, 0, 3, 1, 1}, {0, 0, 0, -1, -1, -1}, {-1, -1, -1, 4, 1, 1}},  // so are both
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnionAABB(c.a, c.b), c.union_);
    EXPECT_EQ(UnionAABB(c.b, c.a), c.union_);
  }
  EXPECT_EQ(AABBCenterY(TAABB{0, 1, 0, 0, 4, 0}), 2.5);
  EXPECT_EQ(unit.mins(), (float3{1, 1, 1}));
}

}  // namespace
}  // namespace quorix
