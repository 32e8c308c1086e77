/*
 * Derives the matrices of a 3-D view from its stored state and turns panning, turning, zooming,
 * scrolling and resizing into changes of that state. Setters such as setOrigin and setZoomScale
 * end in update, where calcParameters fills the three stages from size, box and zoom, and
 * transform then has them write their matrices back into the view info. Parallel views use _origin
 * to shift the projection window, perspective views as the point the eye turns about. reverseMap,
 * setLocation and calcSnapRadius read results of the last transform, so a direct change of state
 * needs an update before them.
 */
#include "core/view/view3d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "platform/desktop.h"

namespace quorix {

namespace {

TMatrix_4x4 identity() {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  return m;
}

// A turn about the vertical axis brought into 0..360 (keeping its fraction); values below -3600
// stay negative.
double normalizeTurn(double degrees) {
  // The fraction is set aside and added back: -90.5 splits into -90 and -0.5, fmod(3510, 360) is
  // 270, and the result is 269.5.
  const double whole = std::trunc(degrees);
  return (degrees - whole) + std::fmod(whole + 3600, 360);
}

// The horizontal (u) and vertical (v) coordinates of a point as seen on a face: the component of
// the point and its sign.
struct TFaceAxes {
  int u, v;
  double uSign, vSign;
};

// The signs make u grow to the right and v downward in the window, like pixels. Front, for
// example, has u = x and v = -y. Front leaves the switch and takes the return below it.
constexpr TFaceAxes faceAxes(TFace face) {
  switch (face) {
    case TFace::Left:
      return {2, 1, 1, -1};
    case TFace::Bottom:
      return {0, 2, -1, -1};
    case TFace::Back:
      return {0, 1, -1, -1};
    case TFace::Right:
      return {2, 1, -1, -1};
    case TFace::Top:
      return {0, 2, 1, 1};
    case TFace::Front:
      break;
  }
  return {0, 1, 1, -1};
}

double faceU(TFace face, const TVector_4& p) {
  return faceAxes(face).uSign * p[faceAxes(face).u];
}
double faceV(TFace face, const TVector_4& p) {
  return faceAxes(face).vSign * p[faceAxes(face).v];
}
// The sign is 1 or -1, so multiplying by it again undoes faceU. The component along the depth of
// the face is left as it was.
void setFaceU(TFace face, TVector_4& p, double u) {
  p[faceAxes(face).u] = faceAxes(face).uSign * u;
}
void setFaceV(TFace face, TVector_4& p, double v) {
  p[faceAxes(face).v] = faceAxes(face).vSign * v;
}

// R = Rx . Ry . Rz of the observer's angles, and its inverse.
TMatrix_4x4 observerRotation(const TObserver& o) {
  TMatrix_4x4 r = identity();
  RotateMatrixZDeg(r, o.get_angle_z());
  RotateMatrixYDeg(r, o.get_angle_y());
  RotateMatrixXDeg(r, o.get_angle_x());
  return r;
}

// The turns are undone in the opposite order, x first, because turns about different axes do not
// commute. setPosition needs this to cancel observerRotation exactly.
TMatrix_4x4 inverseObserverRotation(const TObserver& o) {
  TMatrix_4x4 r = identity();
  RotateMatrixXDeg(r, -o.get_angle_x());
  RotateMatrixYDeg(r, -o.get_angle_y());
  RotateMatrixZDeg(r, -o.get_angle_z());
  return r;
}

// Turns the observer by whole degrees (a about the vertical axis, b in tilt), snapping to the
// principal directions within 3 degrees; answers whether the angles changed.
bool turnObserver(TObserver& o, std::int32_t a, std::int32_t b) {
  const std::int32_t oldX = o.get_int_angle_X(), oldY = o.get_int_angle_Y();
  // 64-bit sums cannot overflow whatever movement comes in.
  std::int64_t y = std::int64_t(oldY) - a;
  std::int64_t x = std::int64_t(oldX) - b;
  if (x > 89) x = 90;
  if (x < -89) x = -90;
  // The remainder keeps its sign, so y lies in -359..359 here; that is why the snap list below
  // holds negative directions too. set_int_angle_Y brings the result back to a positive turn.
  y %= 360;
  for (std::int64_t s : {90, 0, -90})
    if (std::abs(x - s) < 3) x = s;
  for (std::int64_t s : {-270, -180, -90, 0, 90, 180, 270})
    if (std::abs(y - s) < 3) y = s;
  // Snapping can swallow a small movement: from a turn of 0, a = 2 gives -2, which snaps back to
  // 0, and rotateWorld then answers (0, 0).
  if (x == oldX && y == oldY) return false;
  o.set_int_angle_X(std::int32_t(x));
  o.set_int_angle_Y(std::int32_t(y));
  return true;
}

// Half the room the scroll page leaves beside the window: in whole pixels (truncated toward zero)
// and exactly.
std::int64_t pageMargin(std::int32_t page, std::int32_t window) {
  // For a page of 7 and a window of 10 this gives -1, while pageHalf gives -1.5.
  return (std::int64_t(page) - window) / 2;
}
double pageHalf(std::int32_t page, std::int32_t window) {
  return double(std::int64_t(page) - window) / 2;
}

// Raises ERangeError instead of wrapping when a scroll position does not fit 32 bits.
std::int32_t narrow(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw ERangeError();
  return std::int32_t(value);
}

void writeVector(IClassWriter& writer, const TVector_4& v) {
  for (int i = 0; i < 4; ++i) writer.writeDouble(v[i]);
}

TVector_4 readVector(IClassReader& reader) {
  TVector_4 v;
  for (int i = 0; i < 4; ++i) v[i] = reader.readDouble();
  return v;
}

}  // namespace

void RegisterViewClasses() {
  IClassRegistry& registry = GetStreamableRegistry();
  registry.registerClass(&TViewInfo::classInfo);
  registry.registerClass(&TObserver::classInfo);
}

// The observer.

TObserver::TObserver() {
  // reset leaves the origin alone, so it is set here first.
  _origin = TVector_4{};
  reset();
}

void TObserver::reset() {
  _angle_x = _angle_y = _angle_z = 0;
  _distance = 7.0;
  _orientation = voCustom;
  MakeIdentityMatrix(magicMtx);
  MakeIdentityMatrix(decubizeMtx);
  MakeIdentityMatrix(reversedDecubizeMtx);
}

double TObserver::get_angle_x() const {
  switch (_orientation) {
    case voCustom:
      // Clamped on reading as well as in the setter, because read and assign store the angle
      // directly.
      return std::clamp(_angle_x, -90.0, 90.0);
    case voPlan:
      return 90;
    default:
      return 0;
  }
}

double TObserver::get_angle_y() const {
  switch (_orientation) {
    case voCustom:
      return normalizeTurn(_angle_y);
    case voW:
      // Negative on purpose of the range checks: getHorzFace and getFaces add 360 before the
      // remainder, so -90 becomes 270 and selects the right face.
      return -90;
    case voS:
      return 180;
    case voE:
      return 90;
    default:
      return 0;
  }
}

double TObserver::get_angle_z() const {
  return _orientation == voCustom ? std::clamp(_angle_z, -180.0, 180.0) : 0;
}

void TObserver::set_angle_x(double degrees) {
  _angle_x = std::clamp(degrees, -90.0, 90.0);
}
void TObserver::set_angle_y(double degrees) {
  _angle_y = normalizeTurn(degrees);
}
void TObserver::set_angle_z(double degrees) {
  _angle_z = std::clamp(degrees, -180.0, 180.0);
}

void TObserver::read(IClassReader& reader) {
  if (IsAtLeast<Version612>(reader)) {
    _angle_x = reader.readDouble();
    _angle_y = reader.readDouble();
    _angle_z = reader.readDouble();
  } else {
    set_int_angle_X(reader.readInteger());
    set_int_angle_Y(reader.readInteger());
    _angle_z = 0;
  }
  _origin = readVector(reader);
  const std::uint8_t orientation = reader.readByte();
  // Checked before the conversion, since the orientation selects cases in the switches above and
  // voE is the highest value accepted.
  if (orientation > voE) throw EReadError();
  _orientation = TNViewOrientation(orientation);
  _distance = reader.readDouble();
}

void TObserver::write(IClassWriter& writer) {
  if (IsAtLeast<Version612>(writer)) {
    writer.writeDouble(_angle_x);
    writer.writeDouble(_angle_y);
    writer.writeDouble(_angle_z);
  } else {
    // The older form stores the angles in effect, not the stored ones: a plan view writes tilt 90
    // and turn 0 whatever free angles it holds.
    writer.writeInteger(get_int_angle_X());
    writer.writeInteger(get_int_angle_Y());
  }
  writeVector(writer, _origin);
  writer.writeByte(_orientation);
  writer.writeDouble(_distance);
}

std::int32_t TObserver::get_int_angle_X() const {
  return RoundToInt(get_angle_x());
}
std::int32_t TObserver::get_int_angle_Y() const {
  return RoundToInt(get_angle_y());
}
std::int32_t TObserver::get_int_angle_Z() const {
  return RoundToInt(get_angle_z());
}

void TObserver::buildMatrix(TViewInfo& info) {
  // The steps apply in the order they are added: the origin goes to zero, the turns follow about
  // it, and the last shift puts it in front of the eye, at (0, 0, -7) for a distance of 7. Eye
  // space thus has the eye at zero, looking along -z.
  TMatrix_4x4 m = identity();
  if (perspective()) m = MultiplyMatrices(m, decubizeMtx);
  TranslateMatrix(m, -_origin.x, -_origin.y, -_origin.z);
  m = MultiplyMatrices(m, magicMtx);
  if (const double z = get_angle_z(); z != 0) RotateMatrixZDeg(m, z);
  if (const double y = get_angle_y(); y != 0) RotateMatrixYDeg(m, y);
  if (const double x = get_angle_x(); x != 0) RotateMatrixXDeg(m, x);
  TranslateMatrix(m, 0, 0, -eyeDistance());
  info.observerMtx = m;
}

// Undoes buildMatrix step by step from the last to the first, with opposite signs. magicMtx needs
// no step here as long as it is the identity.
void TObserver::buildInverse(TViewInfo& info) {
  TMatrix_4x4 m = identity();
  TranslateMatrix(m, 0, 0, eyeDistance());
  if (const double x = get_angle_x(); x != 0) RotateMatrixXDeg(m, -x);
  if (const double y = get_angle_y(); y != 0) RotateMatrixYDeg(m, -y);
  if (const double z = get_angle_z(); z != 0) RotateMatrixZDeg(m, -z);
  TranslateMatrix(m, _origin.x, _origin.y, _origin.z);
  if (perspective()) m = MultiplyMatrices(m, reversedDecubizeMtx);
  info._observerMtx = m;
}

// The projection.

TProjection::TProjection() {
  reset();
}

void TProjection::reset() {
  Umin = -2;
  Umax = 2;
  Vmin = -2;
  Vmax = 2;
  F = 2;
  B = -2;
  PRP = MakeVector(0, 0, 7.5);
}

void TProjection::perspectiveDepth(double& k, double& zmin) const {
  // Scales depth so that the back plane falls on -1 and the front plane on zmin. With the values
  // of reset, k = 1 / 9.5 and zmin = -5.5 / 9.5, about -0.58. F and B count by their distance from
  // PRP, because eye space already has the eye at zero.
  k = CheckedQuotient(-1, B - PRP.z);
  zmin = (F - PRP.z) * k;
}

void TProjection::buildMatrix(TViewInfo& info) {
  // CW and DOP are kept as members because buildInverse reads them, so this method must run first.
  CW = MakeVector((Umin + Umax) / 2, (Vmin + Vmax) / 2, 0);
  DOP = DirectionFromTo(PRP, CW);
  const double du = Umax - Umin, dv = Vmax - Vmin;
  const double shx = CheckedQuotient(-DOP.x, DOP.z), shy = CheckedQuotient(-DOP.y, DOP.z);
  TMatrix_4x4 m = identity();
  if (info.getPerspect()) {
    // Brings the sides of the viewing pyramid to 45 degrees: at depth PRP.z the half-width du / 2
    // becomes PRP.z itself.
    const double sx = CheckedQuotient(2 * PRP.z, du), sy = CheckedQuotient(2 * PRP.z, dv);
    double k, zmin;
    perspectiveDepth(k, zmin);
    const double zz = CheckedReciprocal(1 + zmin), zw = CheckedQuotient(-zmin, 1 + zmin);
    ShearMatrix(m, shx, shy);
    ScaleMatrix(m, sx, sy, 1);
    ScaleMatrix(m, k, k, k);
    // Leaves w = -z for the later division and moves depth so that the front plane ends at 0 and
    // the back plane at -1, the same range the parallel branch produces.
    TMatrix_4x4 p{};
    p[0] = {1, 0, 0, 0};
    p[1] = {0, 1, 0, 0};
    p[2] = {0, 0, zz, zw};
    p[3] = {0, 0, -1, 0};
    m = MultiplyMatrices(m, p);
  } else {
    const double sx = CheckedQuotient(2, du), sy = CheckedQuotient(2, dv), sz = CheckedReciprocal(F - B);
    ShearMatrix(m, shx, shy);
    TranslateMatrix(m, -CW.x, -CW.y, -F);
    ScaleMatrix(m, sx, sy, sz);
  }
  info.viewMtx = m;
}

// In a perspective view this undoes the scaling and the shear but not the matrix p; reverseMap
// reverses that step and the division itself before it applies _viewMtx.
void TProjection::buildInverse(TViewInfo& info) {
  const double du = Umax - Umin, dv = Vmax - Vmin;
  const double shx = CheckedQuotient(DOP.x, DOP.z), shy = CheckedQuotient(DOP.y, DOP.z);
  TMatrix_4x4 m = identity();
  if (info.getPerspect()) {
    double k, zmin;
    perspectiveDepth(k, zmin);
    const double rk = CheckedReciprocal(k);
    const double sx = CheckedQuotient(du, 2 * PRP.z), sy = CheckedQuotient(dv, 2 * PRP.z);
    ScaleMatrix(m, rk, rk, rk);
    ScaleMatrix(m, sx, sy, 1);
  } else {
    ScaleMatrix(m, du / 2, dv / 2, F - B);
    TranslateMatrix(m, CW.x, CW.y, F);
  }
  // The shear comes last because buildMatrix applies it first.
  ShearMatrix(m, shx, shy);
  info._viewMtx = m;
}

// The scale.

void TScale::buildMatrix(TViewInfo& info) {
  TMatrix_4x4 m = identity();
  // Flips y because pixels count downward, then shifts -1..1 to 0..2 and depth -1..0 to 0..1. For
  // a width of 800, x = -1 lands on 0 and x = 1 on 800. The front plane ends at depth 1 and the
  // back plane at 0.
  ScaleMatrix(m, 1, -1, 1);
  TranslateMatrix(m, 1, 1, 1);
  ScaleMatrix(m, XSize / 2, YSize / 2, ZSize);
  info.scaleMtx = m;
}

void TScale::buildInverse(TViewInfo& info) {
  TMatrix_4x4 m = identity();
  const double sx = 2 / XSize, sy = 2 / YSize, sz = 1 / ZSize;
  // A window of no size leaves the pixels unscaled rather than failing.
  if (std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sz)) ScaleMatrix(m, sx, sy, sz);
  TranslateMatrix(m, -1, -1, -1);
  ScaleMatrix(m, 1, -1, 1);
  info._scaleMtx = m;
}

// The view.

TViewInfo::TViewInfo()
    : observer(make<TObserver>()),
      projection(make<TProjection>()),
      scale(make<TScale>()),
      _drawRes(platform::GetDesktopScaleDpi()) {
  // The stages are not computed here; the matrices stay identity until the first update, reset or
  // transform.
  light = NormalizeVector(MakeDirection(0.15, 0.4, 0.6));
  for (TMatrix_4x4* m :
       {&observerMtx, &viewMtx, &scaleMtx, &obsViewMtx, &_viewMtx, &_scaleMtx, &_observerMtx})
    MakeIdentityMatrix(*m);
}

void TViewInfo::read(IClassReader& reader) {
  // The order must match write. _forced, _scaleFix and _autoScaleMargin are not in the stream and
  // keep their present values.
  _size.X = reader.readInteger();
  _size.Y = reader.readInteger();
  _autoScale = reader.readByte() != 0;
  for (int i = 0; i < 6; ++i) _box[i] = reader.readDouble();
  _origin = readVector(reader);
  _zoomScale = reader.readDouble();
  _lastScale = reader.readDouble();
  _maxScale = reader.readDouble();
  _focus = reader.readDouble();
  _pgUVSize = reader.readDouble();
  pgNSize = reader.readDouble();
  _drawRes = reader.readInteger();
  light = readVector(reader);
  // A view keeps an observer whatever happens: the one read replaces it only once it is whole.
  TStreamablePtr<TObserver> replacement = reader.createObjectAs<TObserver>();
  observer = std::move(replacement);
  update();
}

void TViewInfo::write(IClassWriter& writer) {
  writer.writeInteger(_size.X);
  writer.writeInteger(_size.Y);
  writer.writeByte(_autoScale ? 1 : 0);
  for (int i = 0; i < 6; ++i) writer.writeDouble(_box[i]);
  writeVector(writer, _origin);
  writer.writeDouble(_zoomScale);
  writer.writeDouble(_lastScale);
  writer.writeDouble(_maxScale);
  writer.writeDouble(_focus);
  writer.writeDouble(_pgUVSize);
  writer.writeDouble(pgNSize);
  writer.writeInteger(_drawRes);
  writeVector(writer, light);
  writer.writeVersionInfo(observer.get());
}

void TViewInfo::notify() {
  if (_onChange) _onChange(*this);
}

void TViewInfo::update() {
  // Recomputed even inside a bracket, so getters and the onChange handler see current matrices.
  calcParameters();
  transform();
  if (_updateLock > 0)
    _needsUpdate = true;
  else
    notify();
}

void TViewInfo::beginUpdate() {
  ++_updateLock;
}

void TViewInfo::endUpdate(bool force) {
  // A forced inner bracket is remembered until the outermost one closes. Each beginUpdate needs
  // its own endUpdate, or the count does not return to 0 and no notification goes out.
  _needsUpdate = _needsUpdate || force;
  if (--_updateLock == 0 && _needsUpdate) {
    // Cleared before the call, so that a bracket the handler opens starts with nothing pending.
    _needsUpdate = false;
    notify();
  }
}

void TViewInfo::calcParameters() {
  const double width = _size.X, height = _size.Y;
  // A window without a size would divide by zero; the earlier parameters stay in force.
  if (width < 1 || height < 1) return;
  const bool perspective = getPerspect();
  const double page = perspective ? pgNSize : _pgUVSize;
  // View units per pixel at which the page fits both ways: a page of 6 in 800 x 600 gives 0.0075
  // and 0.01, and the larger shows 8 x 6 units.
  _maxScale = std::max(CheckedQuotient(page, width), CheckedQuotient(page, height));
  const double s = perspective || _autoScale ? _maxScale : _zoomScale;
  // Perspective views leave _zoomScale alone, so the zoom of a parallel view survives a visit to
  // perspective.
  if (!perspective) _zoomScale = s;
  const double w = width * s, h = height * s, fz = pgNSize * _focus;

  scale->XSize = width;
  scale->YSize = height;
  scale->ZSize = 1;

  // Parallel views are panned by shifting the projection window below, so their observer stays at
  // zero; the perspective branch puts the real origin back.
  observer->_origin = MakeVector(0, 0, 0);

  TProjection& p = *projection;
  p.Umin = -w / 2;
  p.Umax = w / 2;
  p.Vmin = -h / 2;
  p.Vmax = h / 2;
  p.B = -300;
  p.F = fz;
  // The eye point sits 0.05 before the front plane. With pgNSize 7.45 and focus 0.8, F is 5.96 and
  // PRP.z is 6.01, so the planes lie 0.05 and 306.01 from the eye.
  p.PRP = {{0, 0, fz + 0.05, p.PRP.w}};

  if (perspective) {
    observer->_origin = _origin;
    if (_forced) {
      // An eye as far from the window as half its width sees 45 degrees to each side. The height
      // matches this when the window is square. F must follow PRP.z to keep the gap of 0.05.
      p.PRP.z = p.Umax;
      p.F = p.PRP.z - 0.05;
      observer->_distance = 0;
    }
    return;
  }
  const TFace face = getFace();
  const double u = faceU(face, _origin), v = faceV(face, _origin);
  // v grows downward but V upward, hence the opposite signs. PRP moves along with the window
  // centre, which keeps DOP straight and the shear zero.
  p.Umin += u;
  p.Umax += u;
  p.Vmin -= v;
  p.Vmax -= v;
  p.PRP.x = u;
  p.PRP.y = -v;
  if (getOrientation() == voAxonometry) {
    // Shifting PRP by a quarter of its depth beyond the window centre slants the projection: for
    // PRP.z = 4, q is 1, DOP is (-1, -1, -4) and both shears are -0.25.
    const double q = p.PRP.z / 4;
    p.Umin += 2.5;
    p.Umax += 2.5;
    p.Vmin += 2.5;
    p.Vmax += 2.5;
    p.PRP.x += 2.5 + q;
    p.PRP.y += 2.5 + q;
  }
}

void TViewInfo::transform() {
  // The forward matrices come first because the inverse projection reads CW and DOP from the
  // forward one.
  observer->buildMatrix(*this);
  projection->buildMatrix(*this);
  scale->buildMatrix(*this);
  observer->buildInverse(*this);
  projection->buildInverse(*this);
  scale->buildInverse(*this);
  obsViewMtx = MultiplyMatrices(observerMtx, viewMtx);
  // The eye is the zero point of eye space, so the inverse observer matrix gives its place in the
  // world.
  _location = TransformVector(_observerMtx, MakeVector(0, 0, 0));
}

void TViewInfo::reset(const TBox& box) {
  observer->reset();
  projection->reset();
  _autoScale = true;
  _focus = 0.8;
  // For a box that is not flat this already updates and notifies through setOrigin. The two calls
  // after it serve a flat box, where setBoxInternal returns early.
  setBoxInternal(box);
  calcParameters();
  transform();
}

void TViewInfo::assign(const TViewInfo& other, bool fullCopy) {
  _forced = other._forced;
  _autoScale = other._autoScale;
  _origin = other._origin;
  _zoomScale = other._zoomScale;
  _lastScale = other._lastScale;
  _focus = other._focus;
  if (fullCopy) {
    _size = other._size;
    _box = other._box;
    _maxScale = other._maxScale;
    _pgUVSize = other._pgUVSize;
    pgNSize = other.pgNSize;
    _drawRes = other._drawRes;
    light = other.light;
  }
  // Values are copied into the view's own observer, so the two views do not share one. The stored
  // angles are taken as they are, even while a fixed orientation hides them.
  TObserver& o = *observer;
  const TObserver& from = *other.observer;
  o._angle_x = from._angle_x;
  o._angle_y = from._angle_y;
  o._angle_z = from._angle_z;
  o._origin = from._origin;
  o._orientation = from._orientation;
  o._distance = from._distance;
}

void TViewInfo::force() {
  _forced = true;
  update();
}

TVector_4 TViewInfo::reverseMap(const TVector_4& screen) const {
  TVector_4 p = TransformVector(_scaleMtx, screen);
  if (getPerspect()) {
    double k, zmin;
    projection->perspectiveDepth(k, zmin);
    // Solves the depth step of the perspective matrix for z: depth 0 gives zmin, the front plane,
    // and depth -1 gives -1, the back plane. Since w was -z, multiplying x and y by -z undoes the
    // division.
    const double z = zmin / ((zmin + 1) * p.z + 1);
    p = {{-p.x * z, -p.y * z, z, 1}};
  }
  p = TransformVector(_viewMtx, p);
  return TransformVector(_observerMtx, p);
}

TPoint TViewInfo::rotateWorld(TPoint delta) {
  if (getPerspect()) {
    // Two pixels make one degree, and the division truncates, so a movement of one pixel adds no
    // turn.
    if (!turnObserver(*observer, delta.X / 2, delta.Y / 2)) return {0, 0};
  } else {
    const TFace face = getFace();
    setFaceU(face, _origin, faceU(face, _origin) + delta.X * _zoomScale);
    setFaceV(face, _origin, faceV(face, _origin) + delta.Y * _zoomScale);
  }
  update();
  return delta;
}

std::int32_t TViewInfo::translateWorld(std::int32_t delta, bool toDefault) {
  if (delta == 0) return 0;
  // Thirty steps move the eye by one unit. setDistance limits the result and ignores parallel
  // views, yet delta is answered all the same.
  setDistance(toDefault ? 9 : getDistance() + delta / 30.0);
  return delta;
}

void TViewInfo::restoreZoomScale() {
  // setZoomScale stores the present scale as _lastScale, so two calls in a row swap two scales
  // back and forth. 0 means no earlier scale is known.
  setZoomScale(_lastScale != 0 ? _lastScale : _zoomScale);
}

double TViewInfo::calcSnapRadius(const TVector_4& centre) const {
  // Ten pixels in a parallel view. In perspective it is a hundredth of the distance from the eye,
  // such as 0.05 at 5 units; centre is brought from model to view units first.
  if (!getPerspect()) return 10 * _zoomScale;
  const double distance = VectorLength(DirectionFromTo(_location, ScaleVector(centre, 0.0001)));
  return distance == 0 ? 0.05 : distance / 100;
}

double TViewInfo::calcArrowSize() const {
  return 0.328 * _zoomScale;
}

double TViewInfo::calc_focal() const {
  // For the forced camera in a square window PRP.z is half the side, so the answer is 0.5.
  return CheckedQuotient(projection->PRP.z,
                         std::min(projection->Umax - projection->Umin, projection->Vmax - projection->Vmin));
}

bool TViewInfo::canShowDimensions(TAxis& axis) const {
  switch (getOrientation()) {
    case voCustom:
      axis = yAxis;
      return false;
    case voAxonometry:
      axis = zAxis;
      return false;
    case voPlan:
      axis = yAxis;
      break;
    case voN:
    case voS:
      axis = zAxis;
      break;
    case voW:
    case voE:
      axis = xAxis;
      break;
  }
  return true;
}

bool TViewInfo::canShowDimensions() const {
  TAxis axis;
  return canShowDimensions(axis);
}

void TViewInfo::setZoomRect(const TRect& rect) {
  const TFace face = getFace();
  // The distance from the window centre to the centre of the rectangle: for 500..700 in a width of
  // 800 it is 200 pixels. The origin must move before setZoomScale, while _zoomScale still
  // describes those pixels.
  const std::int64_t du = (std::int64_t(rect.Left) + rect.Right - _size.X) / 2;
  const std::int64_t dv = (std::int64_t(rect.Top) + rect.Bottom - _size.Y) / 2;
  setFaceU(face, _origin, faceU(face, _origin) + double(du) * _zoomScale);
  setFaceV(face, _origin, faceV(face, _origin) + double(dv) * _zoomScale);
  // The larger ratio keeps the whole rectangle visible. _size must not be 0.
  setZoomScale(_zoomScale * std::max(double(std::int64_t(rect.Right) - rect.Left) / _size.X,
                                     double(std::int64_t(rect.Bottom) - rect.Top) / _size.Y));
}

void TViewInfo::setZoomScale(double zoomScale) {
  _lastScale = _zoomScale;
  _zoomScale = zoomScale;
  // With auto scale on, calcParameters would replace the new scale by _maxScale in a parallel
  // view.
  _autoScale = false;
  update();
}

double TViewInfo::getDrawScale() const {
  // The factor turns dots per inch into dots per metre: 96 gives about 3779.5. A zoom scale of
  // 0.01 units per pixel then answers about 37.8, the N of a drawing scale 1 : N.
  return _zoomScale * _drawRes * 1000 / 25.4;
}

void TViewInfo::setDrawScale(double drawScale) {
  setZoomScale(drawScale / (_drawRes * 1000 / 25.4));
}

void TViewInfo::setDrawRes(std::int32_t drawRes) {
  if (drawRes == _drawRes) return;
  const std::int32_t old = _drawRes;
  _drawRes = drawRes;
  // Keeps getDrawScale unchanged: going from 96 to 192 halves the zoom scale. It also turns auto
  // scale off, through setZoomScale.
  setZoomScale(double(old) / drawRes * _zoomScale);
}

void TViewInfo::setFocus(double focus) {
  const double f = std::clamp(focus, 0.4, 3.0);
  // Needs the old _focus, so it comes before the assignment. Going from 0.8 to 1.6 doubles a
  // distance of 7 to 14, within the limit of getMaxDistance.
  observer->_distance = std::clamp(observer->_distance * f / _focus, 0.0, getMaxDistance());
  const double old = _focus;
  _focus = f;
  if (f != old) update();
}

void TViewInfo::setOrientation(TNViewOrientation orientation) {
  observer->setOrientation(orientation);
  update();
}

void TViewInfo::setOrigin(const TVector_4& origin) {
  _origin = origin;
  update();
}

void TViewInfo::setLocation(const float3& location) {
  // Angles and distance stay, so shifting the origin by the wanted movement shifts the eye by the
  // same amount.
  _origin.x += location.x - _location.x;
  _origin.y += location.y - _location.y;
  _origin.z += location.z - _location.z;
  update();
}

TPoint TViewInfo::getPosition() const {
  const TPoint page = getPgSize();
  // With the origin at the box centre the position equals this margin, which centres the window on
  // the page. For a page of 2400 and a window of 800 it is 800.
  const std::int64_t mx = pageMargin(page.X, _size.X), my = pageMargin(page.Y, _size.Y);
  const TVector_4 c = ScaleVector(BoxCenter(_box), 0.0001);
  if (!getPerspect()) {
    const TFace face = getFace();
    return {narrow(mx + RoundToInt(CheckedQuotient(faceU(face, _origin) - faceU(face, c), _zoomScale))),
            narrow(my + RoundToInt(CheckedQuotient(faceV(face, _origin) - faceV(face, c), _zoomScale)))};
  }
  // The offset from the box centre is turned into the eye's axes and counted at 500 pixels per
  // unit, the rate getPgSize uses. Its depth part is not reported.
  const TVector_4 e = TransformVector(observerRotation(*observer), DirectionFromTo(c, _origin));
  return {RoundToInt(pageHalf(page.X, _size.X) + 500 * e.x),
          RoundToInt(pageHalf(page.Y, _size.Y) - 500 * e.y)};
}

void TViewInfo::setPosition(TPoint position) {
  const TPoint page = getPgSize();
  const TVector_4 c = ScaleVector(BoxCenter(_box), 0.0001);
  if (!getPerspect()) {
    const TFace face = getFace();
    setFaceU(face, _origin, faceU(face, c) + double(position.X - pageMargin(page.X, _size.X)) * _zoomScale);
    setFaceV(face, _origin, faceV(face, c) + double(position.Y - pageMargin(page.Y, _size.Y)) * _zoomScale);
  } else {
    // The inverse of getPosition. e.z keeps its value, so scrolling moves the origin across the
    // line of sight and not along it.
    TVector_4 e = TransformVector(observerRotation(*observer), DirectionFromTo(c, _origin));
    e.x = (position.X - pageHalf(page.X, _size.X)) / 500;
    e.y = (pageHalf(page.Y, _size.Y) - position.Y) / 500;
    const TVector_4 back = TransformVector(inverseObserverRotation(*observer), e);
    _origin.x = c.x + back.x;
    _origin.y = c.y + back.y;
    _origin.z = c.z + back.z;
  }
  update();
}

void TViewInfo::setSize(TPoint size) {
  if (_scaleFix) {
    // Keeps the extent seen along one side. From 800 x 600 to 1600 x 900 the longer sides are
    // compared and the scale halves; from 800 x 600 to 600 x 800 the new shorter side is compared
    // with the old longer one, so the width still shows the same extent. In a parallel view with
    // auto scale on, update replaces the result.
    const bool sameKind = (_size.Y > _size.X && size.Y > size.X) || (_size.X > _size.Y && size.X > size.Y);
    const double c = sameKind ? std::max(size.X, size.Y) : std::min(size.X, size.Y);
    const double d = std::max(_size.X, _size.Y);
    if (c > 0 && d > 0) _zoomScale = _zoomScale * d / c;
  }
  _size = size;
  update();
}

void TViewInfo::setBoxInternal(const TBox& box) {
  // Stored before the test, so a flat box is kept while the page sizes and the origin remain those
  // of the earlier box.
  _box = box;
  if (IsBoxFlat(box)) return;
  // A box of 50000 x 30000 x 20000 model units has a longest side of 5 view units, which with a
  // margin of 0.2 makes a page of 5.2.
  _pgUVSize = std::max({BoxWidth(box), BoxHeight(box), BoxDepth(box)}) * 0.0001 + _autoScaleMargin;
  pgNSize = BoxDiagonal(box) * 0.0001 * 0.5;
  setOrigin(ScaleVector(BoxCenter(box), 0.0001));
}

void TViewInfo::setBox(const TBox& box) {
  if (!BoxesDiffer(box, _box)) return;
  setBoxInternal(box);
  update();
}

TPoint TViewInfo::getPgSize() const {
  const std::int32_t size = getPerspect() ? RoundToInt(_pgUVSize * 4 * 500)
                                          : RoundToInt(CheckedQuotient(_pgUVSize * 4, _zoomScale));
  return {size, size};
}

TFace TViewInfo::getHorzFace() const {
  // Adding 360 makes a turn of -90 positive, and the remainder brings 360 back to 0. Front takes
  // what the three ranges leave, 316 through 0 to 45.
  const std::int32_t a = (observer->get_int_angle_Y() + 360) % 360;
  if (a >= 46 && a <= 135) return TFace::Left;
  if (a >= 136 && a <= 225) return TFace::Back;
  if (a >= 226 && a <= 315) return TFace::Right;
  return TFace::Front;
}

TFace TViewInfo::getFace() const {
  const std::int32_t x = observer->get_int_angle_X();
  if (x > 29) return TFace::Top;
  if (x < -29) return TFace::Bottom;
  return getHorzFace();
}

TFaces TViewInfo::getFaces() const {
  constexpr std::int32_t m = 10;
  const std::int32_t x = observer->get_int_angle_X();
  const std::int32_t a = (observer->get_int_angle_Y() + 360) % 360;
  TFaces faces;
  if (x > m) faces.include(TFace::Top);
  if (x < -m) faces.include(TFace::Bottom);
  // Within 10 degrees of straight up or down the side faces are too slanted to count, so the
  // answer holds just the top or the bottom.
  if (x >= 90 - m || x <= m - 90) return faces;
  if (m < a && a < 180 - m) faces.include(TFace::Left);
  if (90 + m < a && a < 270 - m) faces.include(TFace::Back);
  if (180 + m < a && a < 360 - m) faces.include(TFace::Right);
  // The range of the front face wraps through 0, hence the "or". A tilt of 30 and a turn of 45
  // give top, left and front.
  if (a > 270 + m || a < 90 - m) faces.include(TFace::Front);
  return faces;
}

void TViewInfo::setAutoscaleMargin(double margin) {
  if (margin == _autoScaleMargin) return;
  _autoScaleMargin = margin;
  // Takes the box again to recompute the page size, which also returns the origin to the box
  // centre unless the box is flat.
  setBoxInternal(_box);
}

double TViewInfo::getMaxDistance() const {
  return std::min(150.0, BoxDiagonal(_box) * 0.0001 * 2.5);
}

void TViewInfo::setDistance(double distance) {
  // Parallel views use a fixed eye distance, so the stored one is left for the next perspective
  // view.
  if (!getPerspect()) return;
  observer->setDistance(std::clamp(distance, 0.0, getMaxDistance()));
  update();
}

float3 TViewInfo::getDirection() const {
  return {observer->get_angle_x(), observer->get_angle_y(), observer->get_angle_z()};
}

void TViewInfo::setDirection(const float3& direction) {
  if (!getPerspect()) return;
  observer->set_angle_x(direction.x);
  observer->set_angle_y(direction.y);
  observer->set_angle_z(direction.z);
  update();
}

}  // namespace quorix
