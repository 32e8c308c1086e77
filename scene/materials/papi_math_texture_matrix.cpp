/*
 * Turns the editable placement of a texture into a texture-coordinate matrix and back. Both
 * directions treat the scale as a divisor: a scale of 2 becomes a matrix factor of 0.5 and is read
 * back as 2. BuildFaceTextureMatrix sets the placement between two further matrices, which carry
 * the alignment, the surface's extent and the texture's size.
 */
#include "scene/materials/papi_math_texture_matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/rtl_math.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

TTextureMatrix MakeTextureMatrix(bool flip, double rotation) {
  TTextureMatrix tm;
  tm._rotation = rotation;
  tm._flip = flip;
  return tm;
}

float4x4 TextureMatrixToMatrix(TTextureMatrix& tm) {
  if (IsZero(tm._scale.x)) tm._scale.x = 1;
  if (IsZero(tm._scale.y)) tm._scale.y = 1;
  double sx = CheckedReciprocal(tm._scale.x);
  const double sy = CheckedReciprocal(tm._scale.y);
  if (tm._flip) sx = -sx;
  float4x4 m;
  MakeIdentityFloat4x4(m);
  TranslateFloat4x4(m, tm._translation.x, tm._translation.y, 0);
  RotateFloat4x4Z(m, tm._rotation);
  ScaleFloat4x4(m, sx, sy, 1);
  return m;
}

TTextureMatrix MatrixToTextureMatrix(const float4x4& matrix) {
  float4x4 m = matrix;
  TTextureMatrix tm;
  const auto length = [&](int row) {
    return std::sqrt(m[row].x * m[row].x + m[row].y * m[row].y + m[row].z * m[row].z);
  };
  tm._scale = {CheckedReciprocal(length(0)), CheckedReciprocal(length(1))};
  ScaleFloat4x4(m, tm._scale.x, tm._scale.y, 1);
  // A plain rotation has the rows (c, -s) and (s, c). The mirror negates the first, and (-c, s)
  // with (s, c) is the pattern tested here.
  tm._flip = m[0].y == m[1].x && m[0].x == -m[1].y;
  if (tm._flip) ScaleFloat4x4(m, -1, 1, 1);
  // Rounding can push the cosine just past 1, where acos would give NaN.
  tm._rotation = std::acos(std::clamp(m[0].x, -1.0, 1.0));
  if (m[1].x < 0) tm._rotation = -tm._rotation;
  // With scale, mirror and rotation undone, the w column holds the translation alone.
  RotateFloat4x4Z(m, -tm._rotation);
  tm._translation = {m[0].w, m[1].w};
  if (tm._rotation < 0) tm._rotation += 2 * std::numbers::pi;
  return tm;
}

namespace {

// Where the alignment puts the surface's origin (A) and the texture's (B), by whether the size
// on that axis was zero.
constexpr double AlignA[2][3] = {{1.0, 0.5, 0.0}, {0.5, 0.5, 0.5}};
// With extent 4, size 2, origin 0 and direction 1, the middle column takes the surface's centre
// 0.5 to 0 and then to 0.5, the texture's centre.
constexpr double AlignB[2][3] = {{0.0, 0.5, 0.0}, {-0.5, -0.5, -0.5}};

// Covers a zero size on a surface whose extent is zero too, where 1 / size is infinite.
double FiniteOrOne(double value) {
  return std::isfinite(value) ? value : 1.0;
}

}  // namespace

float4x4 BuildFaceTextureMatrix(TTextureMatrix& tm, const TTextureAlignments& alignments, float2 size,
                                const float2& extent, const float2& origin, const float2& direction) {
  const int zx = IsZero(size.x) ? 1 : 0;
  const int zy = IsZero(size.y) ? 1 : 0;
  const double c = std::fabs(std::cos(tm._rotation));
  const double s = std::fabs(std::sin(tm._rotation));
  // The fitted size is the bounding box of the rotated surface: an extent of 2 x 1 turned by 90
  // degrees gives 1 x 2.
  if (zx) size.x = c * extent.x + s * extent.y;
  if (zy) size.y = s * extent.x + c * extent.y;
  float4x4 d;
  MakeIdentityFloat4x4(d);
  TranslateFloat4x4(d, (origin.x - AlignA[zx][alignments._u]) * direction.x,
                    (origin.y - AlignA[zy][alignments._v]) * direction.y, 0);
  ScaleFloat4x4(d, extent.x, extent.y, 1);
  float4x4 o;
  MakeIdentityFloat4x4(o);
  ScaleFloat4x4(o, FiniteOrOne(1 / size.x), FiniteOrOne(1 / size.y), 1);
  TranslateFloat4x4(o, AlignB[zx][alignments._u], AlignB[zy][alignments._v], 0);
  const float4x4 t = TextureMatrixToMatrix(tm);
  // D first, then T, then O.
  return MultiplyFloat4x4(MultiplyFloat4x4(d, t), o);
}

void ClearMaterialData(TMaterialData& data) {
  data._transparent = false;
  data._mirror = false;
  data._light = false;
  data._size = {0, 0};
  data.matrix = MakeTextureMatrix(false, 0);
  data._alignments = MakeTextureAlignments(ta_min, ta_min);
}

void SetMaterialDataSize(TMaterialData& data, ITexture* texture) {
  data._size = texture->getOuterSize();
}

}  // namespace quorix
