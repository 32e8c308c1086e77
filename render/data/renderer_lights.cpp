/*
 * Turns a tree of lights into a flat list of records with positions, directions and shadow
 * matrices in view units. ScanLights starts the walk; each spot light gets its own record, while
 * sun and camera lights fill separate fields of one global record that goes to the front. Matrices
 * put translation in the last column, and MultiplyMatrices applies its first argument first. The
 * plane functions cut the working box by the view, so that a sun's orthographic projection can be
 * fitted to what is visible.
 */
#include "render/data/renderer_lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/parts/parts.h"

namespace quorix {

namespace {

constexpr double ViewUnitsPerModelUnit = 0.0001;
constexpr float SpotOffsetMul = 0.001f;
constexpr float SunOffsetMul = 0.05f;
// An empty working box still gets a shadow volume.
constexpr double MinSunRadius = 0.001;

TVector_4 NormalizedOrSelf(const TVector_4& v) {
  TVector_4 n = v;
  TryNormalizeVector(v, n);
  return n;
}

TSingleRGB Scaled(const TSingleRGB& color, float intensity) {
  return {color.r * intensity, color.g * intensity, color.b * intensity};
}

TVector_4 ToViewUnits(const TVector_4& point) {
  return ScaleVector(point, ViewUnitsPerModelUnit);
}

// The graphics library's matrix calls: each multiplies the current matrix m on the right (m := m . x),
// in the arithmetic of its reference implementation, so the products equal what it would give.

TMatrix_4x4 Product(const TMatrix_4x4& m, const TMatrix_4x4& x) {
  // The arguments are swapped because m . x applies x to a point first. In a chain of these calls
  // the last one therefore acts first.
  return MultiplyMatrices(x, m);
}

void GLScale(TMatrix_4x4& m, double sx, double sy, double sz) {
  TMatrix_4x4 x;
  MakeIdentityMatrix(x);
  x[0][0] = sx;
  x[1][1] = sy;
  x[2][2] = sz;
  m = Product(m, x);
}

void GLOrtho(TMatrix_4x4& m, double left, double right, double bottom, double top, double near, double far) {
  // An empty volume is an error the library answers by leaving the matrix alone.
  if (left == right || bottom == top || near == far) return;
  // Entries not assigned here must start at zero. Depth is negated: z of -near maps to -1 and -far
  // to 1.
  TMatrix_4x4 x;
  x[0][0] = 2 / (right - left);
  x[1][1] = 2 / (top - bottom);
  x[2][2] = -2 / (far - near);
  x[0][3] = -(right + left) / (right - left);
  x[1][3] = -(top + bottom) / (top - bottom);
  x[2][3] = -(far + near) / (far - near);
  x[3][3] = 1;
  m = Product(m, x);
}

void GLPerspective(TMatrix_4x4& m, double fovy, double aspect, double near, double far) {
  // fovy is the full angle in degrees: 90 gives a half angle of 45 and a cotangent of 1. Values
  // that would divide by zero leave m unchanged, as in GLOrtho.
  const double radians = fovy / 2 * std::numbers::pi / 180;
  const double deltaZ = far - near;
  const double sine = std::sin(radians);
  if (deltaZ == 0 || sine == 0 || aspect == 0) return;
  const double cotangent = std::cos(radians) / sine;
  TMatrix_4x4 x;
  x[0][0] = cotangent / aspect;
  x[1][1] = cotangent;
  x[2][2] = -(far + near) / deltaZ;
  x[2][3] = -2 * near * far / deltaZ;
  x[3][2] = -1;
  m = Product(m, x);
}

// A vector of no length stays as it is.
void Normalize3(TVector_4& v) {
  const double r = VectorLength(v);
  if (r == 0) return;
  v.x /= r;
  v.y /= r;
  v.z /= r;
}

void GLLookAt(TMatrix_4x4& m, const TVector_4& eye, const TVector_4& centre, const TVector_4& upward) {
  TVector_4 forward = MakeDirection(centre.x - eye.x, centre.y - eye.y, centre.z - eye.z);
  Normalize3(forward);
  TVector_4 side = CrossProduct(forward, MakeDirection(upward.x, upward.y, upward.z));
  Normalize3(side);
  const TVector_4 up = CrossProduct(side, forward);
  TMatrix_4x4 x;
  MakeIdentityMatrix(x);
  x[0] = {side.x, side.y, side.z, 0};
  x[1] = {up.x, up.y, up.z, 0};
  x[2] = {-forward.x, -forward.y, -forward.z, 0};
  m = Product(m, x);
  TMatrix_4x4 t;
  MakeIdentityMatrix(t);
  t[0][3] = -eye.x;
  t[1][3] = -eye.y;
  t[2][3] = -eye.z;
  m = Product(m, t);
}

// ---- The records ------------------------------------------------------------------------------

void MakeSpotLightRec(ISpotLight* spot, IList<TLightRec>& list) {
  auto* part = dynamic_cast<TPart*>(spot->getEntity());
  if (!part) return;  // the part went away
  const TMatrix_4x4 m = part->getBoxMatrix();
  const TVector_4 position = ToViewUnits(BoxCenter(part->getBox()));
  const TVector_4 direction = NormalizedOrSelf(TransformVector(m, MakeDirection(-1, 0, 0)));

  TMatrix_4x4 matrix;
  MakeIdentityMatrix(matrix);
  TranslateMatrix(matrix, -position.x, -position.y, -position.z);
  matrix = MultiplyMatrices(matrix, AxesRotation(m));
  const std::int32_t innerAngle = spot->getInnerAngle();
  // This angle becomes the record's outer angle below, so the projection spans the cone the record
  // describes. An angle of 0 is raised to 1 here, while the record keeps 0.
  MakePerspectiveMatrix(matrix, std::max(innerAngle, 1), 1, 0.2, 10.0);
  ScaleMatrix(matrix, -1, 1, 1);

  TLightRec light;
  // The cone angles are read the other way round on purpose: stored projects are lit so.
  light.initSpot(Scaled(spot->getColor(), spot->getEffectiveIntensity()), position, direction, matrix,
                 part->getLightTexture(), float(innerAngle), float(spot->getOuterAngle()));
  // Set after initSpot, whose init clears lightObj.
  light.lightObj = part;
  if (part->getInsideSelection()) {
    list.insert(0, light);
  } else {
    list.add(light);
  }
}

// Writes only the kind and the camera fields, so a sun already in the same record keeps its
// colour, direction and matrix.
void MakeCameraLightRec(const TViewInfo& view, TEntityOwner* container, ICameraLight* camera,
                        TLightRec& global) {
  global.lightKind = lkGOD;
  global.lightCamColor = Scaled(camera->getColor(), camera->getEffectiveIntensity());
  global.lightCamPosition = ToViewUnits(BoxCenter(container->getBox()));
  global.lightCamDirection = TransformVector(view.getObserverInverse(), MakeDirection(-1, 0, 0));
}

// The orthographic projection around the working box, or around its visible part with VSSM.
TMatrix_4x4 OrthographicSunMatrix(const TViewInfo& view, const TBox& workingBox, const TMatrix_4x4& rotation,
                                  const TVector_4& position, bool fitToView) {
  const TVector_4 centre = BoxCenter(workingBox);
  // Half the box diagonal: half extents of 10000, 5000 and 10000 model units give 15000, or 1.5
  // view units. A sphere of this size holds the box for any sun direction.
  double radius =
      VectorLength(DirectionFromTo(centre, MakeVector(workingBox.xMin, workingBox.yMin, workingBox.zMin))) *
      ViewUnitsPerModelUnit;
  if (!std::isfinite(radius) || radius < MinSunRadius) radius = MinSunRadius;

  TMatrix_4x4 matrix;
  MakeIdentityMatrix(matrix);
  TranslateMatrix(matrix, -position.x, -position.y, -position.z);
  matrix = MultiplyMatrices(matrix, AxesRotation(rotation));

  TRect2D rect{-radius, -radius, radius, radius};
  if (fitToView) {
    // The clipping code reads matrices with translation in the last row, hence the transpose.
    TVector4Array corners = ClipBoxByFrustum(workingBox, TransposeMatrix(view.obsViewMtx));
    if (!corners.empty()) {
      TMatrix_4x4 toLight = matrix;
      // A range of -1 to 1 leaves x and y unscaled, so the transformed corners can serve directly
      // as bounds.
      MakeOrthoMatrix(toLight, -1, 1, -1, 1, -radius, radius);
      TransformVectorArray(toLight, corners);
      TRect2D bounds{2147483647, 2147483647, -2147483647, -2147483647};
      for (const TVector_4& c : corners) {
        bounds.x1 = std::min(bounds.x1, c.x);
        bounds.y1 = std::min(bounds.y1, c.y);
        bounds.x2 = std::max(bounds.x2, c.x);
        bounds.y2 = std::max(bounds.y2, c.y);
      }
      rect = bounds;
    }
  }
  // The margin gives width even to corners that line up: x at 1.2 alone becomes 1.199 to 1.201.
  rect = {rect.x1 - 0.001, rect.y1 - 0.001, rect.x2 + 0.001, rect.y2 + 0.001};
  // Corners so far out that the margin is lost in rounding, or not finite, fall back to the sphere.
  const auto proper = [](double low, double high) {
    return high > low && std::isfinite(high - low) && std::isfinite(high + low);
  };
  if (!proper(rect.x1, rect.x2) || !proper(rect.y1, rect.y2)) rect = {-radius, -radius, radius, radius};
  MakeOrthoMatrix(matrix, rect.x1, rect.x2, rect.y1, rect.y2, -1.001 * radius, 1.001 * radius);
  ScaleMatrix(matrix, -1, 1, 1);
  return matrix;
}

void MakeSunLightRec(const TViewInfo& view, TEntityOwner* container, ISunLight* sun, TLightRec& global,
                     TSunShadowMode mode) {
  const TBox workingBox = container->getWorkingBox();
  const TMatrix_4x4 rotation = SunRotation(sun->getAzimuth(), sun->getElevation());
  global.lightKind = lkGOD;
  global.lightColor = Scaled(sun->getColor(), sun->getEffectiveIntensity());
  global.lightPosition = ToViewUnits(BoxCenter(workingBox));
  global.lightOffsetMul = SunOffsetMul;
  global.lightDirection = NormalizedOrSelf(TransformVector(rotation, MakeDirection(-1, 0, 0)));
  // Needs the position and direction set just above. PSM wins when both mode flags are set.
  global.lightMatrix =
      mode.PSM ? PerspectiveSunMatrix(view.obsViewMtx, global.lightDirection)
               : OrthographicSunMatrix(view, workingBox, rotation, global.lightPosition, mode.VSSM);
}

struct TLightScan {
  IList<TLightRec>& list;
  TEntityOwner* container;
  const TViewInfo& view;
  TSunShadowMode mode;
  TLightRec global;
  bool globalFound = false;

  void node(ILightProxy* node) {
    const IPtr<ILight> light = query<ILight>(node);
    // An unused or dark light returns before the recursion, so its members are left out as well.
    if (!light || !light->getEffectiveUse() || light->getEffectiveIntensity() == 0) return;
    if (const IPtr<ISpotLight> spot = query<ISpotLight>(node)) {
      MakeSpotLightRec(spot.get(), list);
    } else if (const IPtr<ISunLight> sun = query<ISunLight>(node)) {
      // A later sun overwrites an earlier one in the global record.
      MakeSunLightRec(view, container, sun.get(), global, mode);
      globalFound = true;
    } else if (const IPtr<ICameraLight> camera = query<ICameraLight>(node)) {
      MakeCameraLightRec(view, container, camera.get(), global);
      globalFound = true;
    }
    for (const IPtr<ILightProxy>& member : node->getEnumerator()) this->node(member.get());
  }
};

}  // namespace

void TLightRec::init(TLightKind kind) {
  lightKind = kind;
  lightObj = nullptr;
}

void TLightRec::initSpot(const TSingleRGB& color, const TVector_4& position, const TVector_4& direction,
                         const TMatrix_4x4& matrix, ITexture* gobo, float outerAngleDeg,
                         float innerAngleDeg) {
  init(lkSpotShadow);
  lightColor = color;
  lightPosition = position;
  lightDirection = direction;
  lightMatrix = matrix;
  lightGobo = gobo;
  lightOuterAngleDeg = outerAngleDeg;
  lightInnerAngleDeg = innerAngleDeg;
  // Cosines of the half angles: a full cone of 90 degrees gives about 0.707 and one of 60 about
  // 0.866, so the wider angle has the smaller value.
  lightOuterAngle = float(std::cos(outerAngleDeg / 2 * std::numbers::pi / 180));
  lightInnerAngle = float(std::cos(innerAngleDeg / 2 * std::numbers::pi / 180));
  lightOffsetMul = SpotOffsetMul;
}

bool CastsShadow(const TLightRec& light) {
  return light.lightKind == lkDirectionalShadow || light.lightKind == lkSpotShadow ||
         light.lightKind == lkGOD;
}

IPtr<IList<TLightRec>> NewLightList() {
  return make<CList<TLightRec>>();
}

void ScanLights(IList<ILightProxy>* tops, IList<TLightRec>* list, TEntityOwner* container,
                const TViewInfo& view, TSunShadowMode mode) {
  TLightScan scan{*list, container, view, mode, {}, false};
  scan.global.init(lkGOD);
  for (const IPtr<ILightProxy>& top : *tops) scan.node(top.get());
  // With no sun or camera light, the plain global record is added only to an empty list, so the
  // list never ends empty. Entries already there on entry count, because nothing clears them.
  if (scan.globalFound || list->getCount() == 0) list->insert(0, scan.global);
}

TMatrix_4x4 SunRotation(double azimuth, double elevation) {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  RotateMatrixXDeg(m, -elevation);
  RotateMatrixYDeg(m, -(azimuth + 180));
  return m;
}

// Each row is one of m's transformed axes at length 1. For perpendicular axes this is the inverse
// of m's rotation, without its scale and translation.
TMatrix_4x4 AxesRotation(const TMatrix_4x4& m) {
  TMatrix_4x4 r;
  for (int i = 0; i < 3; ++i) {
    TVector_4 axis = MakeDirection(i == 0, i == 1, i == 2);
    axis = NormalizedOrSelf(TransformVector(m, axis));
    r[i] = {axis.x, axis.y, axis.z, 0};
  }
  r[3] = {0, 0, 0, 1};
  return r;
}

TMatrix_4x4 PerspectiveSunMatrix(const TMatrix_4x4& obsViewMtx, const TVector_4& lightDirection) {
  // The light as the camera's post-perspective space sees it; w need not be 0 there.
  const TVector_4 v = TransformVector(obsViewMtx, NegateVector(lightDirection));
  TMatrix_4x4 l;
  MakeIdentityMatrix(l);
  TVector_4 p{};
  double d = 0;
  // A w near 0 means the rays stay parallel after the projection; otherwise dividing by w gives
  // the point they seem to come from.
  const bool atInfinity = std::abs(v.w) < 1e-8;
  if (!atInfinity) {
    p = MakeDirection(v.x / v.w, v.y / v.w, v.z / v.w);
    d = VectorLength(p);
  }
  // A light at the eye point has no direction to look along: it is taken as at infinity.
  if (atInfinity || d == 0) {
    constexpr double s = std::numbers::sqrt2;
    GLScale(l, 1, 1, -1);
    GLOrtho(l, -s, s, -s, s, -s, s);
    GLLookAt(l, MakeVector(0, 0, 0), MakeVector(-v.x, -v.y, -v.z), MakeDirection(0, 0, 1));
    return MultiplyMatrices(obsViewMtx, l);
  }
  // A negative w puts the light behind the viewer, which reverses depth in this space, so z is
  // flipped.
  if (v.w < 0) GLScale(l, 1, 1, -1);
  const double r = std::sqrt(3.0);  // the bounding sphere of the unit cube
  // The cone encloses the sphere: with d twice r, the angle is about 53 degrees, near about 1.73
  // and far about 5.2. With the light inside the sphere, near becomes 0.001.
  const double fov = 2 * std::atan(r / d) * 180 / 3.141592;
  const double near = d - r > 0.001 ? d - r : 0.001;
  GLPerspective(l, fov, 1, near, d + r);
  GLLookAt(l, MakeVector(p.x, p.y, p.z), MakeVector(0, 0, 0), MakeDirection(0, 1, 0));
  TMatrix_4x4 matrix = MultiplyMatrices(obsViewMtx, l);
  ScaleMatrix(matrix, -1, 1, 1);
  return matrix;
}

// ---- Clipping the working box -------------------------------------------------------------------

namespace {

TVector_4 NormalizedPlane(double a, double b, double c, double d) {
  // d is divided too, so PlaneValue gives a signed distance and one tolerance fits all planes.
  const double length = std::sqrt(a * a + b * b + c * c);
  if (length == 0) return {{a, b, c, d}};
  return {{a / length, b / length, c / length, d / length}};
}

double PlaneValue(const TVector_4& plane, const TVector_4& point) {
  return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}

double Determinant3(const double (&m)[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The edges of a set of six planes, as pairs of its planes.
constexpr std::array<std::array<int, 2>, 12> PlaneEdges = {
    {{1, 3}, {1, 2}, {1, 4}, {1, 5}, {0, 3}, {0, 2}, {0, 4}, {0, 5}, {2, 4}, {2, 5}, {3, 4}, {3, 5}}};

}  // namespace

// Normals point outward, so inside points give 0 or less. With xMin 10000 the first plane is (-1,
// 0, 0, 1): x of 1.5 gives -0.5. Opposite sides are neighbours, as PlaneEdges expects.
TPlanes BoxPlanes(const TBox& box) {
  const double k = ViewUnitsPerModelUnit;
  return {NormalizedPlane(-1, 0, 0, box.xMin * k), NormalizedPlane(1, 0, 0, -box.xMax * k),
          NormalizedPlane(0, -1, 0, box.yMin * k), NormalizedPlane(0, 1, 0, -box.yMax * k),
          NormalizedPlane(0, 0, -1, box.zMin * k), NormalizedPlane(0, 0, 1, -box.zMax * k)};
}

// Even entries are w plus a coordinate and odd ones w minus it, so normals point inward and inside
// points give 0 or more, the reverse of BoxPlanes.
TPlanes FrustumPlanes(const TMatrix_4x4& m) {
  TPlanes planes;
  for (int k = 0; k < 6; ++k) {
    const int axis = k / 2;
    const double sign = k % 2 == 0 ? 1 : -1;
    planes[k] = NormalizedPlane(m[0][3] + sign * m[0][axis], m[1][3] + sign * m[1][axis],
                                m[2][3] + sign * m[2][axis], m[3][3] + sign * m[3][axis]);
  }
  return planes;
}

bool IntersectPlanes(const TVector_4& p1, const TVector_4& p2, const TVector_4& p3, TVector_4& point) {
  const TVector_4* planes[3] = {&p1, &p2, &p3};
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = (*planes[i])[j];
  }
  // Cramer's rule, with the negated plane offsets replacing one column per coordinate. Planes x =
  // 1, y = 2 and z = 3 have determinant 1 and meet at (1, 2, 3); parallel planes give 0 and leave
  // point alone.
  const double det = Determinant3(m);
  if (det == 0) return false;
  double result[3];
  for (int column = 0; column < 3; ++column) {
    double replaced[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) replaced[i][j] = j == column ? -planes[i]->w : m[i][j];
    }
    result[column] = Determinant3(replaced) / det;
  }
  point = MakeVector(result[0], result[1], result[2]);
  return true;
}

TVector4Array ClipBoxByFrustum(const TBox& box, const TMatrix_4x4& m) {
  const TPlanes boxPlanes = BoxPlanes(box);
  const TPlanes viewPlanes = FrustumPlanes(m);
  // A corner of the common volume is where three planes meet, so each set's edges are cut by both
  // sets: this finds crossings, view corners inside the box and box corners inside the view.
  const std::array<std::array<const TPlanes*, 2>, 4> pairs = {{{&boxPlanes, &viewPlanes},
                                                               {&viewPlanes, &boxPlanes},
                                                               {&viewPlanes, &viewPlanes},
                                                               {&boxPlanes, &boxPlanes}}};
  TVector4Array corners;
  for (const auto& [edges, cuts] : pairs) {
    for (const TVector_4& cut : *cuts) {
      for (const auto& [a, b] : PlaneEdges) {
        TVector_4 point;
        if (!IntersectPlanes((*edges)[a], (*edges)[b], cut, point)) continue;
        bool inside = true;
        // The two sets have opposite signs for inside. The tolerance, equal to one model unit,
        // keeps points on a plane despite rounding.
        for (const TVector_4& plane : boxPlanes) inside = inside && PlaneValue(plane, point) <= 0.0001;
        for (const TVector_4& plane : viewPlanes) inside = inside && PlaneValue(plane, point) >= -0.0001;
        // Several edges can find the same corner, a box corner three times, so the result holds
        // duplicates, which do not matter when taking bounds.
        if (inside) corners.push_back(point);
      }
    }
  }
  return corners;
}

}  // namespace quorix
