/*
 * Builds transforms in place by working on whole rows, which equals multiplying by an elementary
 * matrix from the left without forming it. Scales, rotations and translations share two row
 * helpers for both matrix sizes. A chain has to begin with an identity call or another filled
 * matrix: a default matrix is all zeros, and these row operations would leave it so.
 */
#include "core/geometry/math_vector.h"

namespace quorix {

namespace {

// a := ca . a + cb . b over the whole row.
template <class Row>
Row combine(double ca, const Row& a, double cb, const Row& b) {
  Row r;
  // The row length comes from its size, 24 / 8 = 3 or 32 / 8 = 4, so a row type must hold nothing
  // but doubles.
  for (int i = 0; i < int(sizeof(Row) / sizeof(double)); ++i) r[i] = ca * a[i] + cb * b[i];
  return r;
}

template <class Row>
void scaleRow(Row& row, double s) {
  for (int i = 0; i < int(sizeof(Row) / sizeof(double)); ++i) row[i] *= s;
}

}  // namespace

float3x3 Float4x4ToFloat3x3(const float4x4& m) {
  float3x3 r;
  // The fourth row and column are dropped, and the translation with them.
  for (int i = 0; i < 3; ++i) r[i] = {m[i].x, m[i].y, m[i].z};
  return r;
}

float4x4 TransposeFloat4x4(const float4x4& m) {
  float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[j][i];
  return r;
}

void MakeIdentityFloat3x3(float3x3& m) {
  m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

void ScaleFloat3x3(float3x3& m, double sx, double sy) {
  // The whole row is scaled, last column included: a translation of 5 followed by a scale of 2
  // becomes 10.
  scaleRow(m[0], sx);
  scaleRow(m[1], sy);
}

void ScaleFloat3x3Uniform(float3x3& m, double s) {
  ScaleFloat3x3(m, s, s);
}

void RotateFloat3x3(float3x3& m, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  // Copies are needed because m[0] is overwritten before m[1] is computed from its old value.
  const float3 r0 = m[0], r1 = m[1];
  m[0] = combine(c, r0, -s, r1);
  m[1] = combine(s, r0, c, r1);
}

void TranslateFloat3x3(float3x3& m, double tx, double ty) {
  // With a last row of (0, 0, 1) this just adds tx to the last column; any other last row
  // contributes in full.
  m[0] = combine(1.0, m[0], tx, m[2]);
  m[1] = combine(1.0, m[1], ty, m[2]);
}

float3x3& TranslateFloat3x3ByVector(float3x3& m, const float2& t) {
  TranslateFloat3x3(m, t.x, t.y);
  return m;
}

void MakeIdentityFloat4x4(float4x4& m) {
  m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

float4x4& ScaleFloat4x4(float4x4& m, double sx, double sy, double sz) {
  scaleRow(m[0], sx);
  scaleRow(m[1], sy);
  scaleRow(m[2], sz);
  return m;
}

float4x4& ScaleFloat4x4Uniform(float4x4& m, double s) {
  return ScaleFloat4x4(m, s, s, s);
}

float4x4& ScaleFloat4x4ByVector(float4x4& m, const float3& s) {
  return ScaleFloat4x4(m, s.x, s.y, s.z);
}

void RotateFloat4x4X(float4x4& m, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const float4 r1 = m[1], r2 = m[2];
  m[1] = combine(c, r1, -s, r2);
  m[2] = combine(s, r1, c, r2);
}

void RotateFloat4x4Y(float4x4& m, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const float4 r0 = m[0], r2 = m[2];
  // The signs are mirrored against X and Z because this turn runs from +Z to +X: a quarter turn
  // takes (0, 0, 1) to (1, 0, 0).
  m[0] = combine(c, r0, s, r2);
  m[2] = combine(-s, r0, c, r2);
}

void RotateFloat4x4Z(float4x4& m, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const float4 r0 = m[0], r1 = m[1];
  m[0] = combine(c, r0, -s, r1);
  m[1] = combine(s, r0, c, r1);
}

float4x4& TranslateFloat4x4(float4x4& m, double tx, double ty, double tz) {
  m[0] = combine(1.0, m[0], tx, m[3]);
  m[1] = combine(1.0, m[1], ty, m[3]);
  m[2] = combine(1.0, m[2], tz, m[3]);
  return m;
}

float4x4& TranslateFloat4x4ByVector(float4x4& m, const float3& t) {
  return TranslateFloat4x4(m, t.x, t.y, t.z);
}

void ApplyAxesFloat4x4(float4x4& m, const float3& a, const float3& b, const float3& c) {
  const float3* axes[3] = {&a, &b, &c};
  float4x4 r;
  for (int i = 0; i < 3; ++i) {
    const float3& v = *axes[i];
    const double k = CheckedReciprocal(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    r[i] = {v.x * k, v.y * k, v.z * k, 0};
  }
  r[3] = {0, 0, 0, 1};
  // Assigned only after all three lengths have passed the reciprocal, so an exception leaves m as
  // it was.
  m = MultiplyFloat4x4(m, r);
}

}  // namespace quorix
