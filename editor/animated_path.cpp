/*
 * Computes two separate things: an eased 0-to-1 progress driven by a replaceable clock, and a flat
 * board laid over the selected entities. For the board, makeWorktopFromSelection finds the
 * commonest rotation, turns the geometry back by it so that it lies along the axes, and gathers
 * corner points and a bounding box there. outlineToShape then sorts the points around their mean,
 * drops the concave ones and writes the rest into the shape. Last, the shape is fitted to the box
 * and turned by the same angle about the same centre.
 */
#include "editor/animated_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/base/exceptions.h"
#include "editor/partsed.h"
#include "scene/container/figures_container.h"
#include "scene/materials/papi_math_texture_matrix.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace quorix {

namespace {

TPathClock& PathClock() {
  static TPathClock clock;
  return clock;
}

std::chrono::steady_clock::time_point Now() {
  return PathClock() ? PathClock()() : std::chrono::steady_clock::now();
}

}  // namespace

void SetAnimatedPathClock(TPathClock clock) {
  PathClock() = std::move(clock);
}

std::int32_t AnimationLength(std::int32_t steps) {
  switch (steps) {
    case 0:
      return 50;
    case 1:
      return 100;
    case 2:
      return 200;
    case 3:
      return 300;
    case 4:
      return 400;
    default:
      return 500;
  }
}

CAnimatedPath::CAnimatedPath() : _counter(Now()), _length(AnimationLength(FollowFocusSteps)) {}

// Progress counts from construction, not from the first call. With a length of 300 ms an immediate
// first call gives (0 + 100) / 300 = 0.33 and goes on; with 50 or 100 ms it gives 2 or 1, so the
// walk ends without delivering a step.
bool CAnimatedPath::moveNext() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - _counter).count();
  _current = static_cast<double>(elapsed + 100) / _length;
  return _current < 1;
}

// The clamp matters once moveNext has returned false, as _current may then be above 1. Progress
// 0.25 becomes 0.0625 * 2.5 = 0.156, so the motion starts slowly, and it ends slowly likewise.
double CAnimatedPath::getCurrent() {
  const double t = std::clamp(_current, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

IPtr<IIterator<double>> newAnimatedPath() {
  return IPtr<IIterator<double>>(make<CAnimatedPath>());
}

// ---- worktops ------------------------------------------------------------------------------------

namespace {

// Points closer than this on both x and z are one outline point, model units.
constexpr double PointMerge = 10;
// Parts of less area add no outline.
constexpr double MinimumArea = 0.005;

// Orders directions around the origin without trigonometry: the result grows with the angle from
// just above 0 to 4, one unit a quadrant. (3, 1) gives 0.25, (-1, 3) gives 1.25, and the positive
// x axis gives 4, not 0. The origin gets 5 and so sorts last; a NaN coordinate throws.
double PseudoAngle(double x, double z) {
  const double s = std::abs(x) + std::abs(z);
  if (s == 0) return 5;
  double angle;
  if (z > 0) {
    angle = x > 0 ? z / s : 2 - z / s;
  } else {
    angle = x < 0 ? std::abs(z) / s + 2 : 4 - std::abs(z) / s;
  }
  if (!std::isfinite(angle)) throw EZeroDivide();
  return angle;
}

struct TSortKey {
  double angle;
  double distance;
};

bool Before(const TSortKey& a, const TSortKey& b) {
  return a.angle < b.angle || (a.angle == b.angle && a.distance < b.distance);
}

// Quicksort with the middle element as pivot, so that equal keys keep the order it gives them.
void QuickSort(std::vector<TVector_4>& points, std::vector<TSortKey>& keys, std::int32_t lo,
               std::int32_t hi) {
  while (lo < hi) {
    std::int32_t i = lo;
    std::int32_t j = hi;
    // Copied, because the swaps below may move the pivot's element and a reference would then
    // change value mid-pass.
    const TSortKey pivot = keys[(lo + hi) / 2];
    while (i <= j) {
      while (Before(keys[i], pivot)) ++i;
      while (Before(pivot, keys[j])) --j;
      if (i <= j) {
        std::swap(keys[i], keys[j]);
        std::swap(points[i], points[j]);
        ++i;
        --j;
      }
    }
    if (lo < j) QuickSort(points, keys, lo, j);
    lo = i;
  }
}

TMatrix_4x4 Identity() {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

// Turns about the vertical through c by degrees.
TMatrix_4x4 TurnAbout(const TVector_4& c, double degrees) {
  TMatrix_4x4 to = Identity();
  TranslateMatrix(to, -c.x, -c.y, -c.z);
  TMatrix_4x4 turn = Identity();
  RotateMatrixYDeg(turn, degrees);
  TMatrix_4x4 back = Identity();
  TranslateMatrix(back, c.x, c.y, c.z);
  return MultiplyMatrices(MultiplyMatrices(to, turn), back);
}

// The flag lets the first point set the box; starting from a zeroed box would pull the origin into
// it.
void Grow(TBox& box, bool& empty, const TVector_4& p) {
  if (empty) {
    box = TBox{p.x, p.y, p.z, p.x, p.y, p.z};
    empty = false;
    return;
  }
  box.xMin = std::min(box.xMin, p.x);
  box.yMin = std::min(box.yMin, p.y);
  box.zMin = std::min(box.zMin, p.z);
  box.xMax = std::max(box.xMax, p.x);
  box.yMax = std::max(box.yMax, p.y);
  box.zMax = std::max(box.zMax, p.z);
}

}  // namespace

// The point met first stays, so the result depends on the order of the calls. (0, 0) absorbs (9,
// 9), but (10, 0) stays separate since the comparison is strict.
void worktopOutlinePoint(std::vector<TVector_4>& points, double x, double z) {
  for (const TVector_4& p : points) {
    if (std::abs(p.x - x) < PointMerge && std::abs(p.z - z) < PointMerge) return;
  }
  points.push_back(MakeVector(x, 0, z));
}

std::int32_t DominantAngle(const std::vector<double>& angles) {
  std::array<std::int32_t, 360> bins{};
  for (const double radians : angles) {
    const auto degrees = static_cast<std::int64_t>(std::nearbyint(radians * 180 / std::numbers::pi));
    // The double modulo brings negatives into 0..359: -90 gives -90 + 360 = 270, while 360 shares
    // bin 0 with 0.
    ++bins[((degrees % 360) + 360) % 360];
  }
  std::int32_t best = 0;
  for (std::int32_t a = 1; a < 360; ++a) {
    if (bins[a] > bins[best]) best = a;
  }
  return best;
}

void outlineToShape(std::vector<TVector_4> points, TFlatShape& shape) {
  if (points.empty()) throw EZeroDivide();
  double cx = 0;
  double cz = 0;
  for (const TVector_4& p : points) {
    cx += p.x;
    cz += p.z;
  }
  cx /= static_cast<double>(points.size());
  cz /= static_cast<double>(points.size());
  std::vector<TSortKey> keys;
  keys.reserve(points.size());
  for (TVector_4& p : points) {
    p.x -= cx;
    p.z -= cz;
    keys.push_back({PseudoAngle(p.x, p.z), p.x * p.x + p.z * p.z});
  }
  QuickSort(points, keys, 0, static_cast<std::int32_t>(points.size()) - 1);
  // Concave corners go, pass after pass, until a pass removes none.
  bool removed = true;
  while (removed && points.size() > 3) {
    removed = false;
    std::size_t i = 0;
    while (points.size() > 3 && i < points.size()) {
      const std::size_t n = points.size();
      const TVector_4& p = points[(i + n - 1) % n];
      const TVector_4& q = points[i];
      const TVector_4& r = points[(i + 1) % n];
      // Positive when q bulges outward between its neighbours in ascending angle order. Zero goes
      // too: (0, 0), (5, 0), (10, 0) gives 5 * 0 - 0 * 10 = 0, so the middle point is dropped.
      // After a removal i stays put, since the next point has moved into its place. A removal can
      // turn an earlier neighbour concave, hence the repeated passes.
      if ((q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x) <= 0) {
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
      } else {
        ++i;
      }
    }
  }
  if (points.size() < 3) return;
  IPtr<IShapeData> data;
  IShapeFS* outline = shape.getShape();
  if (outline->QueryInterface(IShapeData::iid, reinterpret_cast<void**>(&data)) != S_OK || !data) return;
  data->clear();
  // Written backwards, so the shape receives the corners in descending angle order, with
  // coordinates divided by 20: 600 becomes 30.
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    TShapePoint point;
    point.X = it->x / 20;
    point.Y = it->z / 20;
    point.spType = ptLine;
    point.spConformity = confNone;
    point.spSelected = true;
    data->add(point);
  }
  outline->notifyChanged();
}

void makeWorktopFromSelection(TContainer* container, std::uint32_t sides) {
  if (container->getSelection()->getCount() == 0) return;
  std::vector<TEntity*> inside;
  IEntityList* entities = container->getEntities();
  for (std::int32_t i = 0; i < entities->getCount(); ++i) {
    TEntity* entity = entities->getItem(i);
    if (entity->getInsideSelection()) inside.push_back(entity);
  }
  if (inside.empty()) return;

  std::vector<double> angles;
  for (TEntity* entity : inside) {
    if (dynamic_cast<TDiagonalBase*>(entity)) angles.push_back(entity->getRotation().y);
  }
  const std::int32_t angle = DominantAngle(angles);

  const TBox selection = container->getSelectionBox();
  const TVector_4 c = MakeVector((selection.xMin + selection.xMax) / 2, (selection.yMin + selection.yMax) / 2,
                                 (selection.zMin + selection.zMax) / 2);
  const TMatrix_4x4 turn = TurnAbout(c, -angle);
  TBox outline{};
  bool empty = true;
  std::vector<TVector_4> points;
  for (TEntity* entity : inside) {
    if (auto* base = dynamic_cast<TDiagonalBase*>(entity)) {
      // Skipping here keeps tiny parts out of the box as well as out of the points.
      if (entity->getArea() <= MinimumArea) continue;
      TPartGeometry geometry;
      base->getGeometry(-1, 1, geometry, turn, true);
      for (const TVector_4& p : geometry.TopVertices) Grow(outline, empty, p);
      for (const TVector_4& p : geometry.BottomVertices) Grow(outline, empty, p);
      const std::size_t n = std::min(geometry.TopVertices.size(), geometry.BottomVertices.size());
      for (std::size_t i = 0; i < n; ++i) {
        worktopOutlinePoint(points, geometry.TopVertices[i].x, geometry.TopVertices[i].z);
        worktopOutlinePoint(points, geometry.BottomVertices[i].x, geometry.BottomVertices[i].z);
      }
    } else if (auto* mesh = dynamic_cast<TMeshedShape*>(entity)) {
      TVector4Array meshPoints = mesh->getPoints();
      TransformVectorArray(turn, meshPoints);
      for (const TVector_4& p : meshPoints) Grow(outline, empty, p);
      for (const TVector_4& p : meshPoints) worktopOutlinePoint(points, p.x, p.z);
    }
  }
  // These corners need the finished box, so they come after the loop; one that falls within the
  // merge distance of a gathered point is dropped.
  if (sides & wsMinXMinZ) worktopOutlinePoint(points, outline.xMin, outline.zMin);
  if (sides & wsMaxXMinZ) worktopOutlinePoint(points, outline.xMax, outline.zMin);
  if (sides & wsMinXMaxZ) worktopOutlinePoint(points, outline.xMin, outline.zMax);
  if (sides & wsMaxXMaxZ) worktopOutlinePoint(points, outline.xMax, outline.zMax);

  auto* shape = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
  try {
    // The grain across the worktop.
    TTextureMatrix grain = MakeTextureMatrix(false, std::numbers::pi / 2);
    shape->setTxtMatrix(TextureMatrixToMatrix(grain));
    outlineToShape(points, *shape);
    const TBox own = shape->getBox();
    // The shape's own height is kept as the board's thickness, and its underside goes to the top
    // of the selection.
    const double thickness = own.yMax - own.yMin;
    shape->setBox(TBox{outline.xMin, selection.yMax, outline.zMin, outline.xMax, selection.yMax + thickness,
                       outline.zMax});
    // Undoes the turn by -angle about c. It must follow setBox, whose x and z limits were measured
    // in the turned frame.
    shape->rotate(c.x, c.y, c.z, 0, angle * std::numbers::pi / 180, 0, true);
    container->add(shape);
  } catch (...) {
    shape->free();
    throw;
  }
  container->select(shape, false);
}

}  // namespace quorix
