// Small value records for points, directions and homogeneous 2-D and 3-D transforms, with free
// functions over them. Plain values: nothing is allocated, nothing is shared, nothing is virtual.
//
// The "half" records hold 32-bit floats, the "float" records 64-bit floats.
//
// Conventions every caller that composes transforms relies on:
//  - matrices are stored row by row and act on column vectors: (M . v)[i] = row i . v;
//  - translations sit in the last column;
//  - the building operations pre-multiply (M := S . M): the operation applied last to a matrix is
//    applied last to a point;
//  - MultiplyFloat4x4 (a, b) returns b . a: a point is transformed by a first, then by b;
//  - rotations are right-handed, angles in radians: +Z turns +X towards +Y, +X turns +Y towards
//    +Z, +Y turns +Z towards +X.
#pragma once

#include <array>
#include <cmath>

#include "core/base/rtl_math.h"
#include "core/base/types.h"

namespace quorix {

struct half2 {
  float x = 0;
  float y = 0;

  float& u() { return x; }
  float& v() { return y; }
  float u() const { return x; }
  float v() const { return y; }
  float& operator[](int i) { return this->*items[i]; }
  float operator[](int i) const { return this->*items[i]; }

  friend constexpr bool operator==(const half2&, const half2&) = default;

 private:
  static constexpr float half2::*items[] = {&half2::x, &half2::y};
};

struct half3 {
  float x = 0;
  float y = 0;
  float z = 0;

  float& u() { return x; }
  float& v() { return y; }
  float& q() { return z; }
  float u() const { return x; }
  float v() const { return y; }
  float q() const { return z; }
  float& operator[](int i) { return this->*items[i]; }
  float operator[](int i) const { return this->*items[i]; }

  friend constexpr bool operator==(const half3&, const half3&) = default;

 private:
  static constexpr float half3::*items[] = {&half3::x, &half3::y, &half3::z};
};

struct float2 {
  double x = 0;
  double y = 0;

  double& u() { return x; }
  double& v() { return y; }
  double u() const { return x; }
  double v() const { return y; }
  double& operator[](int i) { return this->*items[i]; }
  double operator[](int i) const { return this->*items[i]; }

  friend constexpr bool operator==(const float2&, const float2&) = default;

 private:
  static constexpr double float2::*items[] = {&float2::x, &float2::y};
};

struct float3 {
  double x = 0;
  double y = 0;
  double z = 0;

  double& u() { return x; }
  double& v() { return y; }
  double& q() { return z; }
  double u() const { return x; }
  double v() const { return y; }
  double q() const { return z; }
  double& operator[](int i) { return this->*items[i]; }
  double operator[](int i) const { return this->*items[i]; }

  friend constexpr bool operator==(const float3&, const float3&) = default;

 private:
  static constexpr double float3::*items[] = {&float3::x, &float3::y, &float3::z};
};

struct float4 {
  double x = 0;
  double y = 0;
  double z = 0;
  double w = 0;

  double& u() { return x; }
  double& v() { return y; }
  double& q() { return z; }
  double& r() { return w; }
  double u() const { return x; }
  double v() const { return y; }
  double q() const { return z; }
  double r() const { return w; }
  double& operator[](int i) { return this->*items[i]; }
  double operator[](int i) const { return this->*items[i]; }

  friend constexpr bool operator==(const float4&, const float4&) = default;

 private:
  static constexpr double float4::*items[] = {&float4::x, &float4::y, &float4::z, &float4::w};
};

// A homogeneous 2-D transform, row after row.
struct float3x3 {
  float3 rows[3];

  float3& operator[](int row) { return rows[row]; }
  const float3& operator[](int row) const { return rows[row]; }
  // The nine values in storage order.
  double& element(int i) { return rows[i / 3][i % 3]; }
  double element(int i) const { return rows[i / 3][i % 3]; }

  friend constexpr bool operator==(const float3x3&, const float3x3&) = default;
};

// A homogeneous 3-D transform, row after row.
struct float4x4 {
  float4 rows[4];

  float4& operator[](int row) { return rows[row]; }
  const float4& operator[](int row) const { return rows[row]; }
  // The sixteen values in storage order.
  double& element(int i) { return rows[i / 4][i % 4]; }
  double element(int i) const { return rows[i / 4][i % 4]; }

  friend constexpr bool operator==(const float4x4&, const float4x4&) = default;
};

static_assert(sizeof(half2) == 8 && sizeof(half3) == 12);
static_assert(sizeof(float2) == 16 && sizeof(float3) == 24 && sizeof(float4) == 32);
static_assert(sizeof(float3x3) == 72 && sizeof(float4x4) == 128);

// Constructors and conversions.
inline half2 MakeHalf2(float x, float y) {
  return {x, y};
}
inline half3 MakeHalf3(float x, float y, float z) {
  return {x, y, z};
}
inline half2 ScalarToHalf2(float s) {
  return {s, s};
}
inline float2 MakeFloat2(double x, double y) {
  return {x, y};
}
inline float3 MakeFloat3(double x, double y, double z) {
  return {x, y, z};
}
inline float4 MakeFloat4(double x, double y, double z, double w) {
  return {x, y, z, w};
}
inline float2 ScalarToFloat2(double s) {
  return {s, s};
}
inline float3 ScalarToFloat3(double s) {
  return {s, s, s};
}
inline float2 PointToFloat2(const TPoint& p) {
  return {double(p.X), double(p.Y)};
}
// Each component to the nearest integer, halves to the even neighbour.
inline TPoint Float2ToPoint(const float2& p) {
  return {RoundToInt(p.x), RoundToInt(p.y)};
}
inline float3 Half3ToFloat3(const half3& h) {
  return {h.x, h.y, h.z};
}
inline half3 Float3ToHalf3(const float3& f) {
  return {float(f.x), float(f.y), float(f.z)};
}
// (x/w, y/w, z/w); EZeroDivide when w is 0.
inline float3 Float4ToFloat3(const float4& f) {
  const double r = CheckedReciprocal(f.w);
  return {f.x * r, f.y * r, f.z * r};
}
// The four components as 32-bit floats, x first (light positions for the graphics library).
inline std::array<float, 4> Float4ToSingles(const float4& f) {
  return {float(f.x), float(f.y), float(f.z), float(f.w)};
}
float3x3 Float4x4ToFloat3x3(const float4x4& m);

// Arithmetic.
inline half2 ScaleHalf2(const half2& h, float f) {
  return {h.x * f, h.y * f};
}
inline float2 ScaleFloat2(const float2& p, double f) {
  return {p.x * f, p.y * f};
}
inline double DotFloat2(const float2& a, const float2& b) {
  return a.x * b.x + a.y * b.y;
}

inline float3 MultiplyFloat3x3ByFloat3(const float3x3& m, const float3& v) {
  return {m[0].x * v.x + m[0].y * v.y + m[0].z * v.z, m[1].x * v.x + m[1].y * v.y + m[1].z * v.z,
          m[2].x * v.x + m[2].y * v.y + m[2].z * v.z};
}

namespace math_vector_detail {

// Two doubles side by side in one vector register (GCC and Clang). A column of a matrix is kept as
// two such pairs, so a matrix applied to many vectors keeps its columns in registers; the sums run
// in the order of the dot products of the rows.
using double2 = double __attribute__((vector_size(16)));

inline float4 transform(const float4x4& m, double x, double y, double z, double w) {
  const double2 lo = double2{m[0].x, m[1].x} * x + double2{m[0].y, m[1].y} * y + double2{m[0].z, m[1].z} * z +
                     double2{m[0].w, m[1].w} * w;
  const double2 hi = double2{m[2].x, m[3].x} * x + double2{m[2].y, m[3].y} * y + double2{m[2].z, m[3].z} * z +
                     double2{m[2].w, m[3].w} * w;
  return {lo[0], lo[1], hi[0], hi[1]};
}

// Row i of b . a: the rows of a combined by row i of b.
inline float4 productRow(const float4& bi, const float4x4& a) {
  return {bi.x * a[0].x + bi.y * a[1].x + bi.z * a[2].x + bi.w * a[3].x,
          bi.x * a[0].y + bi.y * a[1].y + bi.z * a[2].y + bi.w * a[3].y,
          bi.x * a[0].z + bi.y * a[1].z + bi.z * a[2].z + bi.w * a[3].z,
          bi.x * a[0].w + bi.y * a[1].w + bi.z * a[2].w + bi.w * a[3].w};
}

}  // namespace math_vector_detail

inline float4 MultiplyFloat4x4ByFloat4(const float4x4& m, const float4& v) {
  return math_vector_detail::transform(m, v.x, v.y, v.z, v.w);
}

// b . a: the result transforms a point by a first, then by b.
inline float4x4 MultiplyFloat4x4(const float4x4& a, const float4x4& b) {
  using math_vector_detail::productRow;
  return {{productRow(b[0], a), productRow(b[1], a), productRow(b[2], a), productRow(b[3], a)}};
}

float4x4 TransposeFloat4x4(const float4x4& m);

// M . (x, y, 1) divided by its third component; EZeroDivide when that is 0.
inline float2 TransformFloat2(const float3x3& m, const float2& p) {
  const double r = CheckedReciprocal(m[2].x * p.x + m[2].y * p.y + m[2].z);
  return {(m[0].x * p.x + m[0].y * p.y + m[0].z) * r, (m[1].x * p.x + m[1].y * p.y + m[1].z) * r};
}

// M . (x, y, z, 1) divided by its fourth component; EZeroDivide when that is 0.
inline float3 TransformFloat3(const float4x4& m, const float3& p) {
  const float4 h = math_vector_detail::transform(m, p.x, p.y, p.z, 1);
  const double r = CheckedReciprocal(h.w);
  return {h.x * r, h.y * r, h.z * r};
}

// Building 2-D transforms, in place (pre-multiplying).
void MakeIdentityFloat3x3(float3x3& m);
void ScaleFloat3x3(float3x3& m, double sx, double sy);
void ScaleFloat3x3Uniform(float3x3& m, double s);
void RotateFloat3x3(float3x3& m, double angle);
void TranslateFloat3x3(float3x3& m, double tx, double ty);
float3x3& TranslateFloat3x3ByVector(float3x3& m, const float2& t);

// Building 3-D transforms, in place (pre-multiplying).
void MakeIdentityFloat4x4(float4x4& m);
float4x4& ScaleFloat4x4(float4x4& m, double sx, double sy, double sz);
float4x4& ScaleFloat4x4Uniform(float4x4& m, double s);
float4x4& ScaleFloat4x4ByVector(float4x4& m, const float3& s);
void RotateFloat4x4X(float4x4& m, double angle);
void RotateFloat4x4Y(float4x4& m, double angle);
void RotateFloat4x4Z(float4x4& m, double angle);
float4x4& TranslateFloat4x4(float4x4& m, double tx, double ty, double tz);
float4x4& TranslateFloat4x4ByVector(float4x4& m, const float3& t);
// m := R . m, R having the three axes, each divided by its length, as its rows; EZeroDivide for an
// axis of zero length (m is then unchanged).
void ApplyAxesFloat4x4(float4x4& m, const float3& a, const float3& b, const float3& c);

}  // namespace quorix
