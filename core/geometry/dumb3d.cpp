/*
 * Implements the larger vector, matrix, quaternion and box operations of the geometry kernel. The
 * projection, mirror and axes builders first complete a matrix of their own and then multiply it
 * onto the left of m, so the order of calls is the order in which the transformations reach a
 * point. Box collision and movement limiting share one overlap test and one tolerance, which keeps
 * their answers consistent. Functions that need an ordered box do not check for it; OrderBox
 * establishes that order.
 */
#include "core/geometry/dumb3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorix {

namespace {

constexpr double DegToRad = std::numbers::pi / 180;
// Boxes closer than this (in model units) neither collide nor block a movement.
constexpr double BoxTolerance = 2;

// Whether the boxes overlap on the axis by more than the tolerance.
bool overlapsBeyondTolerance(const TBox& a, const TBox& b, TAxis axis) {
  // The reach is measured from the minimum of one box to the maximum of the other. With a at
  // 0..10, a box b at 8..20 does not count (8 + 2 is not below 10), while 7..20 does. A thin box
  // deep inside a larger one counts as well: 0..1 within -5..10 passes both comparisons.
  return a.minima(axis) + BoxTolerance < b.maxima(axis) && b.minima(axis) + BoxTolerance < a.maxima(axis);
}

// Limits the movement d of a along one axis; b is an obstacle only if the boxes overlap on both
// other axes. With a at 0..10 and b at 15..20, ahead is 5, so d = 8 becomes 5 and d = 3 stays.
// With b at -20..-5, behind is -5, so d = -8 becomes -5.
bool clipAxisMovement(const TBox& a, const TBox& b, TAxis axis, double& d) {
  if (d == 0) return false;
  for (TAxis other : {xAxis, yAxis, zAxis})
    if (other != axis && !overlapsBeyondTolerance(a, b, other)) return false;
  const double ahead = b.minima(axis) - a.maxima(axis);
  const double behind = b.maxima(axis) - a.minima(axis);
  if (d > 0) {
    // This test must come before the one for overlap, because ahead is negative for a box behind
    // the movement too. It also lets a move away from a box that it overlaps by no more than the
    // tolerance.
    if (behind <= BoxTolerance) return false;  // b lies behind the movement
    if (ahead < 0) {                           // already overlapping
      d = 0;
      return true;
    }
    if (d >= ahead) {
      d = ahead;
      return true;
    }
  } else {
    // The mirrored case: b lies on the positive side, touching or overlapping by at most the
    // tolerance, and the movement leads away from it.
    if (ahead >= -BoxTolerance) return false;
    if (behind > 0) {
      d = 0;
      return true;
    }
    if (d <= behind) {
      d = behind;
      return true;
    }
  }
  return false;
}

// Euler angles from a quaternion; the singular cases are taken within `tolerance` of +-0.5.
void quaternionToEuler(const TQuaternion& q, double tolerance, double& heading, double& attitude,
                       double& bank) {
  // For a unit quaternion t is half the sine of the attitude, so +-0.5 means +-90 degrees. There
  // heading and bank turn about the same axis and only their combination can be recovered, so the
  // bank is set to 0: at attitude 90, heading 30 and bank 20 come back as heading 50.
  const double t = q.x * q.y + q.z * q.w;
  if (std::fabs(t - 0.5) <= tolerance) {
    heading = 2 * std::atan2(q.x, q.w);
    attitude = std::numbers::pi / 2;
    bank = 0;
  } else if (std::fabs(t + 0.5) <= tolerance) {
    heading = -2 * std::atan2(q.x, q.w);
    attitude = -std::numbers::pi / 2;
    bank = 0;
  } else {
    bank = std::atan2(2 * q.x * q.w - 2 * q.y * q.z, 1 - 2 * q.x * q.x - 2 * q.z * q.z);
    attitude = std::asin(2 * q.x * q.y + 2 * q.z * q.w);
    heading = std::atan2(2 * q.y * q.w - 2 * q.x * q.z, 1 - 2 * q.y * q.y - 2 * q.z * q.z);
  }
}

}  // namespace

bool TryNormalizeVector(const TVector_4& v, TVector_4& result) {
  const double length = VectorLength(v);
  // Written as a negation so that a length that is not a number is refused as well.
  if (!(length > 0)) return false;
  const double r = 1 / length;
  if (!std::isfinite(r)) return false;
  // w is scaled along, which keeps a plane equation valid: (0, 0, 2, -6) becomes (0, 0, 1, -3),
  // still the plane z = 3. MirrorMatrix relies on this.
  result = {{v.x * r, v.y * r, v.z * r, v.w * r}};
  return true;
}

TVector_4 NormalizeVector(const TVector_4& v) {
  TVector_4 r;
  if (!TryNormalizeVector(v, r)) throw EVectorDegenerated();
  return r;
}

void MakeIdentityMatrix(TMatrix_4x4& m) {
  MakeIdentityFloat4x4(m);
}

void ScaleMatrix(TMatrix_4x4& m, double sx, double sy, double sz) {
  ScaleFloat4x4(m, sx, sy, sz);
}

void TranslateMatrix(TMatrix_4x4& m, double tx, double ty, double tz) {
  TranslateFloat4x4(m, tx, ty, tz);
}

// Row 2 is read but never written, so the rows can be changed in place. A point that m took to z =
// 4 moves by 2 in x when shx is 0.5.
void ShearMatrix(TMatrix_4x4& m, double shx, double shy) {
  for (int j = 0; j < 4; ++j) {
    m[0][j] += shx * m[2][j];
    m[1][j] += shy * m[2][j];
  }
}

void RotateMatrixX(TMatrix_4x4& m, double angle) {
  RotateFloat4x4X(m, angle);
}
void RotateMatrixY(TMatrix_4x4& m, double angle) {
  RotateFloat4x4Y(m, angle);
}
void RotateMatrixZ(TMatrix_4x4& m, double angle) {
  RotateFloat4x4Z(m, angle);
}
void RotateMatrixXDeg(TMatrix_4x4& m, double degrees) {
  RotateFloat4x4X(m, degrees * DegToRad);
}
void RotateMatrixYDeg(TMatrix_4x4& m, double degrees) {
  RotateFloat4x4Y(m, degrees * DegToRad);
}
void RotateMatrixZDeg(TMatrix_4x4& m, double degrees) {
  RotateFloat4x4Z(m, degrees * DegToRad);
}

// The rows are not checked for being perpendicular; only then is the result a pure rotation, one
// that turns a onto the x axis, b onto y and c onto z. All three are normalised before m is
// touched, so a null axis leaves m unchanged.
void RotateMatrixToAxes(TMatrix_4x4& m, const TVector_4& a, const TVector_4& b, const TVector_4& c) {
  const TVector_4 axes[3] = {NormalizeVector(a), NormalizeVector(b), NormalizeVector(c)};
  TMatrix_4x4 r;
  for (int i = 0; i < 3; ++i) r[i] = {axes[i].x, axes[i].y, axes[i].z, 0};
  r[3] = {0, 0, 0, 1};
  m = MultiplyMatrices(m, r);
}

// Maps each range to -1..1, with the view looking along -z. For left = -2 and right = 6 the x row
// is 0.25 and -0.5, taking 6 to 1 and -2 to -1.
void MakeOrthoMatrix(TMatrix_4x4& m, double left, double right, double bottom, double top, double near,
                     double far) {
  TMatrix_4x4 p;
  p[0][0] = CheckedQuotient(2, right - left);
  p[1][1] = CheckedQuotient(2, top - bottom);
  p[2][2] = CheckedQuotient(-2, far - near);
  p[0][3] = CheckedQuotient(-(right + left), right - left);
  p[1][3] = CheckedQuotient(-(top + bottom), top - bottom);
  p[2][3] = CheckedQuotient(-(far + near), far - near);
  p[3][3] = 1;
  m = MultiplyMatrices(m, p);
}

void MakeFrustumMatrix(TMatrix_4x4& m, double left, double right, double bottom, double top, double near,
                       double far) {
  TMatrix_4x4 p;
  p[0][0] = CheckedQuotient(2 * near, right - left);
  p[0][2] = CheckedQuotient(right + left, right - left);
  p[1][1] = CheckedQuotient(2 * near, top - bottom);
  p[1][2] = CheckedQuotient(top + bottom, top - bottom);
  p[2][2] = CheckedQuotient(-(far + near), far - near);
  p[2][3] = CheckedQuotient(-2 * far * near, far - near);
  // This makes w = -z, so the later division by w shrinks distant points. With near = 1 and far =
  // 3 the z row is -2 and -3: z = -1 gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
  p[3][2] = -1;
  m = MultiplyMatrices(m, p);
}

void MakePerspectiveMatrix(TMatrix_4x4& m, double fov, double aspect, double near, double far) {
  // Dividing by 360 instead of 180 takes half the angle. A fov of 90 with near = 2 gives ymax = 2,
  // and an aspect of 1.5 gives xmax = 3.
  const double ymax = std::tan(fov * std::numbers::pi / 360) * near;
  const double xmax = ymax * aspect;
  MakeFrustumMatrix(m, -xmax, xmax, -ymax, ymax, near, far);
}

void MirrorMatrix(TMatrix_4x4& m, const TVector_4& plane) {
  const TVector_4 n = NormalizeVector(plane);
  TMatrix_4x4 r;
  for (int i = 0; i < 3; ++i) {
    // For the plane (0, 0, 2, -6) the normal is (0, 0, 1, -3) and the z row becomes -z + 6: z = 3
    // stays in place and z = 5 goes to 1.
    for (int j = 0; j < 3; ++j) r[i][j] = (i == j ? 1 : 0) - 2 * n[i] * n[j];
    r[i][3] = -2 * n[i] * n.w;
  }
  r[3] = {0, 0, 0, 1};
  m = MultiplyMatrices(m, r);
}

// The results are not divided by w, so after a perspective matrix they still need Dehomogenize.
void TransformVectors(const TMatrix_4x4& m, std::span<TVector_4> vectors) {
  for (TVector_4& v : vectors) v = TransformVector(m, v);
}

void TransformVectorArray(const TMatrix_4x4& m, TVector4Array& vectors) {
  TransformVectors(m, vectors);
}

// The expanded product heading . attitude . bank, so the bank acts on a vector first. Half angles
// enter because a quaternion turns by twice its angle: a heading of 90 degrees alone gives y = w =
// 0.7071.
TQuaternion QuaternionFromEuler(double heading, double attitude, double bank) {
  const double c1 = std::cos(heading / 2), s1 = std::sin(heading / 2);
  const double c2 = std::cos(attitude / 2), s2 = std::sin(attitude / 2);
  const double c3 = std::cos(bank / 2), s3 = std::sin(bank / 2);
  return {s3 * c1 * c2 + c3 * s1 * s2, c3 * s1 * c2 + s3 * c1 * s2, c3 * c1 * s2 - s3 * s1 * c2,
          c1 * c2 * c3 - s1 * s2 * s3};
}

void QuaternionToEuler(const TQuaternion& q, double& heading, double& attitude, double& bank) {
  quaternionToEuler(q, 1E-6, heading, attitude, bank);
  // A quaternion of more than unit length takes the arc sine out of its range; the conversion is
  // then tried once more with the singular cases taken only at the extended precision's tolerance.
  if (!std::isfinite(heading) || !std::isfinite(attitude) || !std::isfinite(bank))
    quaternionToEuler(q, 1E-16 * 0.5, heading, attitude, bank);
}

// The order matters: the x unit times the y unit gives +z, the reverse gives -z.
TQuaternion MultiplyQuaternions(const TQuaternion& a, const TQuaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void OrderBox(TBox& box) {
  for (TAxis axis : {xAxis, yAxis, zAxis})
    if (box.minima(axis) > box.maxima(axis)) SwapBoxAxis(box, axis);
}

void OffsetBox(TBox& box, double dx, double dy, double dz) {
  box.xMin += dx;
  box.xMax += dx;
  box.yMin += dy;
  box.yMax += dy;
  box.zMin += dz;
  box.zMax += dz;
}

TBox ScaleBox(const TBox& box, double f) {
  TBox r;
  for (int i = 0; i < 6; ++i) r[i] = box[i] * f;
  // A negative factor reverses the axes: 1..3 times -1 is -1..-3, which is put back as -3..-1.
  OrderBox(r);
  return r;
}

TBox BoxToModelUnits(const TBox& box) {
  TBox r;
  for (int i = 0; i < 6; ++i) r[i] = box[i] * ModelUnitsPerViewUnit;
  return r;
}

TBox BoxFromModelUnits(const TBox& box) {
  TBox r;
  // 0.0001 has no exact binary form, so a box converted to model units and back may differ in the
  // last digits and fail an exact comparison.
  for (int i = 0; i < 6; ++i) r[i] = box[i] * 0.0001;
  return r;
}

bool IsBoxEmpty(const TBox& box) {
  return box.xMin == box.xMax && box.yMin == box.yMax && box.zMin == box.zMax;
}

bool IsBoxFlat(const TBox& box) {
  return SameValue(box.xMin, box.xMax) || SameValue(box.yMin, box.yMax) || SameValue(box.zMin, box.zMax);
}

// Starting from a cleared box works because it counts as empty and does not pull the origin into
// the union. Any box shrunk to a single point is treated the same way, wherever it lies.
void UnionBox(TBox& box, const TBox& other) {
  if (IsBoxEmpty(box)) {
    box = AssignBox(other);
    return;
  }
  if (IsBoxEmpty(other)) return;
  for (TAxis axis : {xAxis, yAxis, zAxis}) {
    // Taking both ends of other makes its order irrelevant; box itself must already be ordered.
    box.minima(axis) = std::min({box.minima(axis), other.minima(axis), other.maxima(axis)});
    box.maxima(axis) = std::max({box.maxima(axis), other.minima(axis), other.maxima(axis)});
  }
}

// Unlike UnionBox, this gives an empty box no special treatment: a cleared box extended by (5, 6,
// 7) spans 0..5, 0..6 and 0..7. w is ignored.
void ExtendBoxByPoints(TBox& box, std::span<const TVector_4> points) {
  for (const TVector_4& p : points) {
    box.xMin = std::min(box.xMin, p.x);
    box.yMin = std::min(box.yMin, p.y);
    box.zMin = std::min(box.zMin, p.z);
    box.xMax = std::max(box.xMax, p.x);
    box.yMax = std::max(box.yMax, p.y);
    box.zMax = std::max(box.zMax, p.z);
  }
}

bool BoxesIntersect(const TBox& a, const TBox& b) {
  return overlapsBeyondTolerance(a, b, xAxis) && overlapsBeyondTolerance(a, b, yAxis) &&
         overlapsBeyondTolerance(a, b, zAxis);
}

bool ClipBoxMovement(const TBox& a, const TBox& b, double& dx, double& dy, double& dz) {
  // The three results are stored first because chaining the calls with || would stop at the first
  // cut and leave the remaining axes unlimited.
  const bool x = clipAxisMovement(a, b, xAxis, dx);
  const bool y = clipAxisMovement(a, b, yAxis, dy);
  const bool z = clipAxisMovement(a, b, zAxis, dz);
  return x || y || z;
}

double BoxDiagonal(const TBox& box) {
  const double w = BoxWidth(box), h = BoxHeight(box), d = BoxDepth(box);
  return std::sqrt(w * w + h * h + d * d);
}

std::array<TVector_4, 8> GetBoxCorners(const TBox& box, double factor) {
  // The numbers index the storage order of the box, 0 to 2 for the minima and 3 to 5 for the
  // maxima: {3, 1, 5} is (xMax, yMin, zMax).
  static constexpr int corners[8][3] = {{0, 1, 2}, {0, 1, 5}, {3, 1, 5}, {3, 1, 2},
                                        {0, 4, 2}, {0, 4, 5}, {3, 4, 5}, {3, 4, 2}};
  std::array<TVector_4, 8> r;
  for (int i = 0; i < 8; ++i)
    r[i] = MakeVector(box[corners[i][0]] * factor, box[corners[i][1]] * factor, box[corners[i][2]] * factor);
  return r;
}

TRect2D BoundsOfPoints2D(std::span<const float2> points) {
  if (points.empty()) throw EDumb3DError("BoundsOfPoints2D: no points");
  // Seeding with the first point keeps the origin out of the bounds.
  TRect2D r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const float2& p : points.subspan(1)) {
    r.x1 = std::min(r.x1, p.x);
    r.y1 = std::min(r.y1, p.y);
    r.x2 = std::max(r.x2, p.x);
    r.y2 = std::max(r.y2, p.y);
  }
  return r;
}

bool RectsOverlap2D(const TRect2D& a, const TRect2D& b) {
  return !(a.x2 < b.x1 || a.x1 > b.x2 || a.y2 < b.y1 || a.y1 > b.y2);
}

double AngleBetween2D(const float2& a, const float2& v, const float2& c) {
  const float2 da{a.x - v.x, a.y - v.y}, dc{c.x - v.x, c.y - v.y};
  const double ra = CheckedReciprocal(std::sqrt(DotFloat2(da, da)));
  const double rc = CheckedReciprocal(std::sqrt(DotFloat2(dc, dc)));
  // Rounding can push the cosine slightly past 1, where acos has no result.
  const double cosine = std::clamp(DotFloat2(ScaleFloat2(da, ra), ScaleFloat2(dc, rc)), -1.0, 1.0);
  const double alpha = std::acos(cosine);
  // The sign tells on which side c lies, making the angle counterclockwise with y upwards. Around
  // the origin, (1, 0) to (0, 1) gives pi/2 and the reverse 3 pi/2. Two points in the same
  // direction give 2 pi, not 0, because a zero product takes this branch.
  if ((a.x - c.x) * (v.y - c.y) - (a.y - c.y) * (v.x - c.x) >= 0) return 2 * std::numbers::pi - alpha;
  return alpha;
}

}  // namespace quorix
