/*
 * Checks the conversion between a texture placement (flip, rotation, translation, scale) and its
 * 4x4 matrix, and the matrix that lays a texture over a face. The round-trip tests send a
 * placement through TextureMatrixToMatrix and back through MatrixToTextureMatrix, so a change to
 * one function needs the matching change in the other. The face tests feed a placement, alignments
 * and sizes to BuildFaceTextureMatrix and read the resulting rows or mapped points.
 */
#include "scene/materials/papi_math_texture_matrix.h"

#include <gtest/gtest.h>

#include <numbers>

#include "core/base/exceptions.h"

namespace quorix {
namespace {

constexpr double pi = std::numbers::pi;

// The fourth component is 1 so that the translation part of the matrix takes effect; with 0 only
// rotation and scale would show.
float2 Apply(const float4x4& m, double x, double y) {
  const float4 p = MultiplyFloat4x4ByFloat4(m, {x, y, 0, 1});
  return {p.x, p.y};
}

TEST(TextureMatrix, FlippedQuarterTurnRoundTrips) {
  TTextureMatrix tm = MakeTextureMatrix(true, pi / 2);
  const TTextureMatrix back = MatrixToTextureMatrix(TextureMatrixToMatrix(tm));
  EXPECT_NEAR(back._rotation, pi / 2, 1e-12);
  EXPECT_NEAR(back._translation.x, 0, 1e-12);
  EXPECT_NEAR(back._translation.y, 0, 1e-12);
  EXPECT_NEAR(back._scale.x, 1, 1e-12);
  EXPECT_NEAR(back._scale.y, 1, 1e-12);
  EXPECT_TRUE(back._flip);
}

TEST(TextureMatrix, PlacementRoundTripsAndRotationLiesInOneTurn) {
  TTextureMatrix tm = MakeTextureMatrix(false, -pi / 2);
  // The expected point below has x scaled by 0.5 and y by 2: after the quarter turn each factor
  // stays with the axis it had before the turn.
  tm._translation = {0.25, -0.5};
  tm._scale = {2, 0.5};
  const float4x4 m = TextureMatrixToMatrix(tm);
  // p -> scale(rotate(p + translation))
  const float2 p = Apply(m, 0, 0);
  EXPECT_NEAR(p.x, 0.5 * -0.5, 1e-12);  // rotate (0.25, -0.5) by -90 degrees: (-0.5, -0.25)
  EXPECT_NEAR(p.y, 2 * -0.25, 1e-12);
  const TTextureMatrix back = MatrixToTextureMatrix(m);
  // Angles come back within one positive turn, so -pi/2 returns as -pi/2 + 2 pi = 3 pi / 2.
  EXPECT_NEAR(back._rotation, 3 * pi / 2, 1e-12);
  EXPECT_NEAR(back._translation.x, 0.25, 1e-12);
  EXPECT_NEAR(back._translation.y, -0.5, 1e-12);
  EXPECT_NEAR(back._scale.x, 2, 1e-12);
  EXPECT_NEAR(back._scale.y, 0.5, 1e-12);
  EXPECT_FALSE(back._flip);
}

TEST(TextureMatrix, ZeroScaleBecomesOneAndZeroRowRaises) {
  TTextureMatrix tm = MakeTextureMatrix(false, 0);
  tm._scale = {0, 3};
  // Called for its side effect: the zero in the caller's own _scale is replaced by 1, while the 3
  // stays.
  TextureMatrixToMatrix(tm);
  EXPECT_EQ(tm._scale.x, 1);
  EXPECT_EQ(tm._scale.y, 3);

  float4x4 m;
  MakeIdentityFloat4x4(m);
  // With x, y and z all zero the row has no length to divide by, and the 0.5 in w does not count
  // towards it.
  m[1] = {0, 0, 0, 0.5};
  EXPECT_THROW(MatrixToTextureMatrix(m), EZeroDivide);
}

TEST(TextureMatrix, ZeroSizeFitsTheRotatedExtent) {
  const TTextureAlignments min = MakeTextureAlignments(ta_min, ta_min);
  TTextureMatrix straight = MakeTextureMatrix(false, 0);
  // Size (2, 3) from the extent: the surface's unit square covers the texture once.
  const float4x4 m0 = BuildFaceTextureMatrix(straight, min, {0, 0}, {2, 3}, {0, 0}, {1, 1});
  EXPECT_NEAR(m0[0].x, 1, 1e-12);
  EXPECT_NEAR(m0[1].y, 1, 1e-12);
  EXPECT_NEAR(m0[0].y, 0, 1e-12);

  // A quarter turn swaps the extents, so the (2, 3) surface needs a (3, 2) texture to be covered
  // once.
  TTextureMatrix turned = MakeTextureMatrix(false, pi / 2);
  // Size (3, 2): the rotated axes come out of unit length.
  const float4x4 m1 = BuildFaceTextureMatrix(turned, min, {0, 0}, {2, 3}, {0, 0}, {1, 1});
  EXPECT_NEAR(m1[0].x, 0, 1e-12);
  EXPECT_NEAR(m1[0].y, -1, 1e-12);
  EXPECT_NEAR(m1[1].x, 1, 1e-12);
  EXPECT_NEAR(m1[1].y, 0, 1e-12);
}

TEST(TextureMatrix, GivenSizeAndAlignmentPlaceTheTexture) {
  TTextureMatrix tm = MakeTextureMatrix(false, 0);
  // 0.5 m texture on a 2 m surface, aligned at the far end on u, centred on v.
  const float4x4 m = BuildFaceTextureMatrix(tm, MakeTextureAlignments(ta_max, ta_center), {0.5, 0.5}, {2, 1},
                                            {0, 0}, {1, 1});
  // D: translate (origin - A) = (0, -0.5), scale by the extent; O: scale 1/size, then add B.
  const float2 corner = Apply(m, 0, 0);
  EXPECT_NEAR(corner.x, 0, 1e-12);
  EXPECT_NEAR(corner.y, -1 + 0.5, 1e-12);
  // Traced: (1, 1) + (0, -0.5) = (1, 0.5), times the extent (2, 1) = (2, 0.5), divided by 0.5 =
  // (4, 1), plus 0.5 on v = (4, 1.5).
  const float2 far = Apply(m, 1, 1);
  EXPECT_NEAR(far.x, 4, 1e-12);
  EXPECT_NEAR(far.y, 1 + 0.5, 1e-12);
}

TEST(TextureMatrix, ClearedDataIsTheNeutralPlacement) {
  TMaterialData data;
  data._light = true;
  data._size = {1, 2};
  data.matrix._rotation = 1;
  data._alignments = MakeTextureAlignments(ta_max, ta_center);
  ClearMaterialData(data);
  EXPECT_FALSE(data._light);
  // Zero is the neutral size because BuildFaceTextureMatrix then takes the size from the extent,
  // whereas the neutral scale is 1.
  EXPECT_EQ(data._size, (float2{0, 0}));
  EXPECT_EQ(data.matrix._rotation, 0);
  EXPECT_EQ(data.matrix._scale, (float2{1, 1}));
  EXPECT_EQ(data._alignments, MakeTextureAlignments(ta_min, ta_min));
}

}  // namespace
}  // namespace quorix
