// The geometry kernel of the model, the editors and both renderers: homogeneous vectors and 4 x 4
// matrices in 64-bit floats, axis-aligned boxes with the editor's collision and movement limits,
// quaternions, projection matrices and a few 2-D helpers.
//
// The conventions are those of core/math_vector.h (rows, column vectors, pre-multiplication), so
// a TMatrix_4x4 built here and a float4x4 built there compose directly; the records share their
// storage layout. Box coordinates are model units, 10 000 per view unit.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/types.h"
#include "core/geometry/math_vector.h"

namespace quorix {

// A homogeneous vector: a point has w = 1, a direction w = 0.
struct TVector_4 : float4 {};

struct TMatrix_4x4 : float4x4 {};

enum TAxis : std::uint8_t { xAxis, yAxis, zAxis };

// The six faces of a box, in the storage order of its values.
enum class TFace : std::uint8_t { Left, Bottom, Back, Right, Top, Front };

using TFaces = TEnumSet<TFace>;
using TVector4Array = std::vector<TVector_4>;
using TBooleanArray = std::vector<bool>;

// The faces' names, also the file-name suffixes of the six images of a cube.
inline constexpr std::array<std::string_view, 6> FaceNames = {"left",  "bottom", "back",
                                                              "right", "top",    "front"};

struct TBox {
  double xMin = 0;
  double yMin = 0;
  double zMin = 0;
  double xMax = 0;
  double yMax = 0;
  double zMax = 0;

  // The six values in storage order.
  double& operator[](int i) { return this->*elements[i]; }
  double operator[](int i) const { return this->*elements[i]; }
  double& face(TFace f) { return (*this)[int(f)]; }
  double face(TFace f) const { return (*this)[int(f)]; }
  double& minima(TAxis a) { return (*this)[a]; }
  double minima(TAxis a) const { return (*this)[a]; }
  double& maxima(TAxis a) { return (*this)[a + 3]; }
  double maxima(TAxis a) const { return (*this)[a + 3]; }

  friend constexpr bool operator==(const TBox&, const TBox&) = default;

 private:
  static constexpr double TBox::*elements[] = {&TBox::xMin, &TBox::yMin, &TBox::zMin,
                                               &TBox::xMax, &TBox::yMax, &TBox::zMax};
};

static_assert(sizeof(TVector_4) == 32 && sizeof(TMatrix_4x4) == 128 && sizeof(TBox) == 48);

struct TRect2D {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;

  friend constexpr bool operator==(const TRect2D&, const TRect2D&) = default;
};

// w is the scalar part, stored last.
struct TQuaternion {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;

  friend constexpr bool operator==(const TQuaternion&, const TQuaternion&) = default;
};

// The root of the geometry errors.
class EDumb3DError : public Exception {
 public:
  using Exception::Exception;
};

// A vector of no length where a direction is needed.
class EVectorDegenerated : public EDumb3DError {
 public:
  EVectorDegenerated() : EDumb3DError("") {}
};

inline constexpr double ModelUnitsPerViewUnit = 10000;

// Vectors.
inline TVector_4 MakeVector(double x, double y, double z) {
  return {{x, y, z, 1}};
}
inline TVector_4 MakeDirection(double x, double y, double z) {
  return {{x, y, z, 0}};
}
inline TVector_4 DirectionFromTo(const TVector_4& a, const TVector_4& b) {
  return {{b.x - a.x, b.y - a.y, b.z - a.z, 0}};
}
inline TVector_4 CopyVector(const TVector_4& v) {
  return v;
}
inline TVector_4 Float3ToVector(const float3& f) {
  return {{f.x, f.y, f.z, 0}};
}
inline float3 VectorToFloat3(const TVector_4& v) {
  return {v.x, v.y, v.z};
}
inline float3 CopyFloat3(const TVector_4& v) {
  return VectorToFloat3(v);
}
inline TVector_4 NegateVector(const TVector_4& v) {
  return {{-v.x, -v.y, -v.z, v.w}};
}
inline TVector_4 AddVectors(const TVector_4& a, const TVector_4& b) {
  return {{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}};
}
inline TVector_4 SubtractVectors(const TVector_4& a, const TVector_4& b) {
  return {{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}};
}
// Over all four components, w included.
inline double DotProduct(const TVector_4& a, const TVector_4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline TVector_4 CrossProduct(const TVector_4& a, const TVector_4& b) {
  return {{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0}};
}
// x, y and z times f; w kept.
inline TVector_4 ScaleVector(const TVector_4& v, double f) {
  return {{v.x * f, v.y * f, v.z * f, v.w}};
}
inline TVector_4 MultiplyVector(const TVector_4& v, double f) {
  return ScaleVector(v, f);
}
// x, y and z times 1/d; w kept. EZeroDivide when 1/d is not finite.
inline TVector_4 DivideVector(const TVector_4& v, double d) {
  return ScaleVector(v, CheckedReciprocal(d));
}
// (x/w, y/w, z/w, 1); EZeroDivide when 1/w is not finite.
inline TVector_4 Dehomogenize(const TVector_4& v) {
  const double r = CheckedReciprocal(v.w);
  return {{v.x * r, v.y * r, v.z * r, 1}};
}
inline double VectorLength(const TVector_4& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
// All four components divided by the length of x, y, z. False, result untouched, when the vector
// has no length or the reciprocal of its length is not finite. result may be v itself.
bool TryNormalizeVector(const TVector_4& v, TVector_4& result);
// As TryNormalizeVector, raising EVectorDegenerated instead of answering false.
TVector_4 NormalizeVector(const TVector_4& v);
// a + (b - a)/2 per component, as a point.
inline TVector_4 MidPoint(const TVector_4& a, const TVector_4& b) {
  return {{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2, a.z + (b.z - a.z) / 2, 1}};
}
inline TFace OppositeFace(TFace face) {
  return TFace((int(face) + 3) % 6);
}

// Matrices: building operations change m in place, pre-multiplying.
void MakeIdentityMatrix(TMatrix_4x4& m);
inline TVector_4 TransformVector(const TMatrix_4x4& m, const TVector_4& v) {
  return {MultiplyFloat4x4ByFloat4(m, v)};
}
// b . a: a applied first.
inline TMatrix_4x4 MultiplyMatrices(const TMatrix_4x4& a, const TMatrix_4x4& b) {
  return {MultiplyFloat4x4(a, b)};
}
inline TMatrix_4x4 TransposeMatrix(const TMatrix_4x4& m) {
  return {TransposeFloat4x4(m)};
}
void ScaleMatrix(TMatrix_4x4& m, double sx, double sy, double sz);
void TranslateMatrix(TMatrix_4x4& m, double tx, double ty, double tz);
// r0 += shx . r2, r1 += shy . r2.
void ShearMatrix(TMatrix_4x4& m, double shx, double shy);
void RotateMatrixX(TMatrix_4x4& m, double angle);
void RotateMatrixY(TMatrix_4x4& m, double angle);
void RotateMatrixZ(TMatrix_4x4& m, double angle);
void RotateMatrixXDeg(TMatrix_4x4& m, double degrees);
void RotateMatrixYDeg(TMatrix_4x4& m, double degrees);
void RotateMatrixZDeg(TMatrix_4x4& m, double degrees);
// m := R . m, R having the normalised a, b, c as its rows (EVectorDegenerated for a null axis).
void RotateMatrixToAxes(TMatrix_4x4& m, const TVector_4& a, const TVector_4& b, const TVector_4& c);
// m := P . m with P the orthographic projection; EZeroDivide (m unchanged) for an empty volume.
void MakeOrthoMatrix(TMatrix_4x4& m, double left, double right, double bottom, double top, double near,
                     double far);
// m := P . m with P the perspective projection; EZeroDivide (m unchanged) for an empty volume.
void MakeFrustumMatrix(TMatrix_4x4& m, double left, double right, double bottom, double top, double near,
                       double far);
// A symmetric frustum from the vertical field of view in degrees.
void MakePerspectiveMatrix(TMatrix_4x4& m, double fov, double aspect, double near, double far);
// m := R . m with R the reflection in the plane n . p + w = 0 (EVectorDegenerated for a null normal).
void MirrorMatrix(TMatrix_4x4& m, const TVector_4& plane);
void TransformVectors(const TMatrix_4x4& m, std::span<TVector_4> vectors);
void TransformVectorArray(const TMatrix_4x4& m, TVector4Array& vectors);
inline TVector4Array CopyVectorArray(const TVector4Array& vectors) {
  return vectors;
}

// Quaternions (heading about y, attitude about z, bank about x, in radians).
TQuaternion QuaternionFromEuler(double heading, double attitude, double bank);
void QuaternionToEuler(const TQuaternion& q, double& heading, double& attitude, double& bank);
// The Hamilton product a . b.
TQuaternion MultiplyQuaternions(const TQuaternion& a, const TQuaternion& b);

// Boxes.
// On each axis where min > max the two are exchanged.
void OrderBox(TBox& box);
inline TBox MakeBox(double xMin, double yMin, double zMin, double xMax, double yMax, double zMax) {
  TBox b{xMin, yMin, zMin, xMax, yMax, zMax};
  OrderBox(b);
  return b;
}
inline TBox MakeBoxFromCorners(const float3& min, const float3& max) {
  return MakeBox(min.x, min.y, min.z, max.x, max.y, max.z);
}
inline TBox AssignBox(const TBox& box) {
  TBox b = box;
  OrderBox(b);
  return b;
}
inline void ClearBox(TBox& box) {
  box = TBox{};
}
inline void SwapBoxAxis(TBox& box, TAxis axis) {
  std::swap(box.minima(axis), box.maxima(axis));
}
void OffsetBox(TBox& box, double dx, double dy, double dz);
// All six values times f, ordered.
TBox ScaleBox(const TBox& box, double f);
TBox BoxToModelUnits(const TBox& box);
TBox BoxFromModelUnits(const TBox& box);
inline bool BoxesEqual(const TBox& a, const TBox& b) {
  return a == b;
}
inline bool BoxesDiffer(const TBox& a, const TBox& b) {
  return !(a == b);
}
// Minimum exactly equal to maximum on all three axes.
bool IsBoxEmpty(const TBox& box);
// Minimum equal to maximum, within the default tolerance, on at least one axis.
bool IsBoxFlat(const TBox& box);
// box := the union of both; an empty box adds nothing, and an empty box takes the other, ordered.
void UnionBox(TBox& box, const TBox& other);
// Lowers each minimum and raises each maximum to take in every point (an empty box too).
void ExtendBoxByPoints(TBox& box, std::span<const TVector_4> points);
// The boxes overlap by more than 2 model units on every axis.
bool BoxesIntersect(const TBox& a, const TBox& b);
// Shortens the movement (dx, dy, dz) of box a so that it stops at the obstacle b, each axis on its
// own, with a tolerance of 2 model units; answers whether any component was cut.
bool ClipBoxMovement(const TBox& a, const TBox& b, double& dx, double& dy, double& dz);
inline double BoxExtent(const TBox& box, TAxis axis) {
  return box.maxima(axis) - box.minima(axis);
}
inline double BoxWidth(const TBox& box) {
  return box.xMax - box.xMin;
}
inline double BoxHeight(const TBox& box) {
  return box.yMax - box.yMin;
}
inline double BoxDepth(const TBox& box) {
  return box.zMax - box.zMin;
}
inline TVector_4 BoxCenter(const TBox& box) {
  return MakeVector((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, (box.zMin + box.zMax) / 2);
}
double BoxDiagonal(const TBox& box);
// The eight corners times factor, as points: (xMin, zMin), (xMin, zMax), (xMax, zMax), (xMax, zMin)
// at y = yMin, then the same four at y = yMax.
std::array<TVector_4, 8> GetBoxCorners(const TBox& box, double factor);

// 2-D helpers.
inline TRect2D MakeRect2D(double x1, double y1, double x2, double y2) {
  return {x1, y1, x2, y2};
}
inline TRect2D RectFromPoints2D(const float2& p1, const float2& p2) {
  return {p1.x, p1.y, p2.x, p2.y};
}
// The bounds of at least one point; no points raise EDumb3DError.
TRect2D BoundsOfPoints2D(std::span<const float2> points);
// Touching edges overlap.
bool RectsOverlap2D(const TRect2D& a, const TRect2D& b);
// The angle at v from a to c in 0..2 pi; EZeroDivide when a or c coincides with v.
double AngleBetween2D(const float2& a, const float2& v, const float2& c);

}  // namespace quorix
