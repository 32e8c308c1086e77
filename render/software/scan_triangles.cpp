#include "render/software/scan_triangles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace quorix {

__extension__ using TInt128 = __int128;

TScanSettings ScanSettings;

void RegisterScanTriangleSettings(IConfiguration* configuration) {
  TScanSettings& s = ScanSettings;
  Bind(configuration, s.oversampleColors, "display", "oversample.colors");
  Bind(configuration, s.oversampleTextures, "display", "oversample.textures");
  Bind(configuration, s.oversampleShadows, "display", "oversample.shadows");
  Bind(configuration, s.subsampleColors, "display", "subsample.colors");
  Bind(configuration, s.subsampleTextures, "display", "subsample.textures");
  Bind(configuration, s.subsampleShadows, "display", "subsample.shadows");
  Bind(configuration, s.alphaBuffer, "display", "alphaBuffer");
  Bind(configuration, s.txtMagFilter, "display", "antialias.txtMagFilter");
  Bind(configuration, s.triangulation, "display", "triangulation");
  Bind(configuration, s.borderAlign, "display", "border.align");
  Bind(configuration, s.borderVibrant, "display", "border.vibrant");
  Bind(configuration, s.lightAmbient, "display", "light.ambient");
}

namespace {

constexpr std::uint32_t SelectionColor = 0x4040FF;  // GDI colours
constexpr std::uint32_t CollisionColor = 0xFF1010;
constexpr double GlassTransparency = 0.8;
constexpr std::uint32_t EdgePatternMask = 0xEC;
constexpr double FarDepth = 2147483647.0;
constexpr TBGRA White{255, 255, 255, 0};
constexpr TBGRA PointColor{0, 96, 240, 0};
// Coordinates farther out than this (in 1/16 of an oversampled pixel: 2^30) would overflow the
// edge arithmetic; such triangles count as degenerate.
constexpr double CoordinateLimit = 67108864.0;  // 2^26 pixels
// Oversampling beyond this buys nothing visible and would only grow the buffers.
constexpr std::int32_t MaxOversample = 16;

// The grey drawn into texture joints: mostly black, now and then lighter.
constexpr std::array<std::uint8_t, 30> JointNoise = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x3F, 0x3F, 0x3F, 0x3F, 0x7F, 0x7F};

TBGRA FromGDI(std::uint32_t color) {
  return TBGRA{static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
               static_cast<std::uint8_t>(color), 0};
}

// Quotient and remainder of a division that rounds towards minus infinity; b > 0.
struct TFloorDiv {
  std::int64_t q, r;
};
TFloorDiv FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  std::int64_t r = a % b;
  if (r < 0) {
    --q;
    r += b;
  }
  return {q, r};
}

// The first whole row or column at or after n / 16.
std::int64_t Ceil16(std::int64_t n) {
  return FloorDiv(n + 15, 16).q;
}

// An integer for a value that may be anything: NaN gives 0, the rest is held to +-2^40, far
// outside every picture and texture.
std::int64_t ToInt(double v) {
  if (!(v == v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -1099511627776.0, 1099511627776.0));
}

// std::nearbyint without the library call: adding and taking away 2^52 rounds a smaller value to
// an integer in the default rounding mode, ties to even; larger values are integers already, and
// no number stays no number.
double RoundToInteger(double v) {
  constexpr double Big = 4503599627370496.0;  // 2^52
  if (v >= 0 && v < Big) return (v + Big) - Big;
  if (v < 0 && v > -Big) return (v - Big) + Big;
  return v;
}

std::int64_t Nearest(double v) {
  return ToInt(RoundToInteger(v));
}

// The position in 1/16 pixel, or false when it lies beyond the limit or is no number.
bool SubPixel(double v, double limit, std::int64_t& n) {
  if (!(std::abs(v) <= limit)) return false;
  n = static_cast<std::int64_t>(RoundToInteger(16.0 * v));
  return true;
}

TInt128 Determinant(const std::array<std::int64_t, 3>& x, const std::array<std::int64_t, 3>& y) {
  return TInt128{x[1] - x[2]} * (y[0] - y[2]) - TInt128{x[0] - x[2]} * (y[1] - y[2]);
}

TBGRA GetPixel(const std::uint8_t* row, std::int32_t bytes, std::int64_t x) {
  const std::uint8_t* p = row + x * bytes;
  return TBGRA{p[0], p[1], p[2], 0};
}

void PutPixel(std::uint8_t* row, std::int32_t bytes, std::int64_t x, TBGRA c) {
  std::uint8_t* p = row + x * bytes;
  p[0] = c.B_byte;
  p[1] = c.G_byte;
  p[2] = c.R_byte;
}

std::uint8_t Mix(std::int32_t c0, std::int32_t c1, std::int32_t f) {
  return static_cast<std::uint8_t>((c1 * f + c0 * (255 - f)) / 255);
}

TBGRA Mix(TBGRA c0, TBGRA c1, std::int32_t f) {
  return TBGRA{Mix(c0.B_byte, c1.B_byte, f), Mix(c0.G_byte, c1.G_byte, f), Mix(c0.R_byte, c1.R_byte, f), 0};
}

std::int64_t PositiveMod(std::int64_t a, std::int64_t b) {
  return FloorDiv(a, b).r;
}

bool UsableImage(const TDIB* dib) {
  return dib && !dib->isEmpty() && dib->dibByteCount >= 3 && dib->dibByteCount <= 4;
}

}  // namespace

// ---- set-up state ------------------------------------------------------------------------------

// The stepping state of an edge: where it crosses the current row and how it moves on.
struct TEdgeState {
  std::int64_t XCurrent = 0, XStep = 0, numerator = 0, denominator = 0, ErrorTerm = 0;
  std::int64_t Height = 0;  // rows left
  std::int64_t XLast = 0;   // the x of the previous row

  // The x of the next row, or xEnd on the last.
  std::int64_t next(std::int64_t xEnd) const {
    return Height >= 2 ? XCurrent + XStep + (ErrorTerm + numerator >= denominator ? 1 : 0) : xEnd;
  }
  void step() {
    XLast = XCurrent;
    XCurrent += XStep;
    ErrorTerm += numerator;
    if (ErrorTerm >= denominator) {
      ++XCurrent;
      ErrorTerm -= denominator;
    }
    --Height;
  }
  // n rows at once, for the rows above the picture.
  void advance(std::int64_t n) {
    XLast = XCurrent;
    const TInt128 total = TInt128{ErrorTerm} + TInt128{n} * numerator;
    TInt128 q = total / denominator;
    TInt128 r = total % denominator;
    if (r < 0) {
      --q;
      r += denominator;
    }
    XCurrent += static_cast<std::int64_t>(TInt128{n} * XStep + q);
    ErrorTerm = static_cast<std::int64_t>(r);
    Height -= n;
  }
};

// An edge as set up, before any step.
struct TEdge : TEdgeState {
  bool Active = false;  // a visible edge
  bool AA = false;
  bool Steep = false;  // more than one pixel across per row
  std::int64_t YCurrent = 0, Width = 0;
  std::int64_t XEnd = 0;  // the x at the end
};

// A value over the oversampled picture: A at pixel (x, y) is v00 + x dX + y dY.
struct TPlane {
  double dX = 0, dY = 0, v00 = 0;
  double at(double x, double y) const { return v00 + x * dX + y * dY; }
};

// What a triangle needs only where it is drawn: its planes and its edges as set up. Kept for the
// triangles the rows cross at the time, in slots used again.
struct TTriangleInfo {
  TTriangle* triangle = nullptr;
  bool MiddleIsLeft = false;
  std::array<TEdge, 3> edges;  // top to bottom, top to middle, middle to bottom
  TPlane S, SG, OoZ, OoD, OoW, UoW, VoW, sgS, sgT, sgR, sgQ;
  std::array<std::int64_t, 3> X{}, Y{};  // oversampled, in 1/16 pixel
};

// A triangle the current row crosses, with all that stepping it and testing its span read, so that
// the rows walk one compact array in drawing order.
struct TActiveTriangle {
  TEdgeState left, right;
  TPlane OoZ;
  const TTriangle* triangle = nullptr;
  std::int64_t Height = 0;  // rows left in the current part
  std::int32_t slot = 0;    // of its TTriangleInfo
  std::uint8_t leftEdge = 0, rightEdge = 0;
  bool TopPart = false;

  // The columns of the current row, held to the picture.
  std::pair<std::int64_t, std::int64_t> span(std::int32_t width) const {
    return {std::max<std::int64_t>(0, left.XCurrent), std::min<std::int64_t>(width, right.XCurrent)};
  }
};

// A visible edge lying along one row, drawn on that row.
struct TFlatEdge {
  std::int64_t row = 0, x = 0, width = 0;
  bool AA = false;
  TPlane OoZ;
  const TTriangle* triangle = nullptr;
};

namespace {

// The colour times the shading at the pixel, each channel held to 255.
TBGRA Shaded(TBGRA c, const TPlane& S, double x, double y) {
  const std::int64_t s = std::clamp<std::int64_t>(Nearest(65536 * S.at(x, y)), 0, std::int64_t{1} << 40);
  auto shade = [s](std::uint8_t ch) {
    return static_cast<std::uint8_t>(std::min<std::int64_t>(255, (ch * s) >> 16));
  };
  return TBGRA{shade(c.B_byte), shade(c.G_byte), shade(c.R_byte), 0};
}

// The corners in 1/16 of an oversampled pixel; fails for a triangle that is degenerate, faces the
// wrong way or lies too far out.
bool TriangleCorners(const TTriangle& triangle, std::int32_t oversample, std::array<std::int64_t, 3>& X,
                     std::array<std::int64_t, 3>& Y) {
  if (!triangle.has(tfValid)) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    const TVector_4& p = triangle.vertices[i].point;
    if (!SubPixel(p.x * oversample, CoordinateLimit, X[i]) ||
        !SubPixel(p.y * oversample, CoordinateLimit, Y[i]))
      return false;
  }
  const TInt128 det = Determinant(X, Y);
  return triangle.has(tfCCW) ? det > 0 : det < 0;
}

// The first row a triangle covers and the row after its last.
std::pair<std::int64_t, std::int64_t> TriangleRows(const std::array<std::int64_t, 3>& Y) {
  return {Ceil16(std::min({Y[0], Y[1], Y[2]})), Ceil16(std::max({Y[0], Y[1], Y[2]}))};
}

// Fails like TriangleCorners; else the corners and the planes.
bool SetupTriangle(TTriangle& triangle, std::int32_t oversample, TTriangleInfo& info) {
  if (!TriangleCorners(triangle, oversample, info.X, info.Y)) return false;
  info.triangle = &triangle;
  const double x0 = info.X[0] / 16.0, y0 = info.Y[0] / 16.0;
  const double x1 = info.X[1] / 16.0 - x0, y1 = info.Y[1] / 16.0 - y0;
  const double x2 = info.X[2] / 16.0 - x0, y2 = info.Y[2] / 16.0 - y0;
  const double d = x1 * y2 - x2 * y1;
  auto plane = [&](double a0, double a1, double a2) {
    TPlane p;
    p.dX = ((a1 - a0) * y2 - (a2 - a0) * y1) / d;
    p.dY = ((a2 - a0) * x1 - (a1 - a0) * x2) / d;
    p.v00 = a0 - x0 * p.dX - y0 * p.dY;
    return p;
  };
  const auto& v = triangle.vertices;
  info.S = plane(v[0].shading, v[1].shading, v[2].shading);
  info.SG = plane(triangle.shades[0], triangle.shades[1], triangle.shades[2]);
  info.OoZ = plane(v[0].OoZ, v[1].OoZ, v[2].OoZ);
  info.OoD = plane(v[0].OoD, v[1].OoD, v[2].OoD);
  info.OoW = plane(v[0].OoW, v[1].OoW, v[2].OoW);
  info.UoW = plane(v[0].UoW, v[1].UoW, v[2].UoW);
  info.VoW = plane(v[0].VoW, v[1].VoW, v[2].VoW);
  info.sgS = plane(v[0].shadow.x * v[0].OoW, v[1].shadow.x * v[1].OoW, v[2].shadow.x * v[2].OoW);
  info.sgT = plane(v[0].shadow.y * v[0].OoW, v[1].shadow.y * v[1].OoW, v[2].shadow.y * v[2].OoW);
  info.sgR = plane(v[0].shadow.z * v[0].OoW, v[1].shadow.z * v[1].OoW, v[2].shadow.z * v[2].OoW);
  info.sgQ = plane(v[0].shadow.w * v[0].OoW, v[1].shadow.w * v[1].OoW, v[2].shadow.w * v[2].OoW);
  return true;
}

// The edge from vertex a to vertex b (b not above a).
void SetupEdge(TEdge& e, const TTriangleInfo& info, std::size_t a, std::size_t b) {
  // The flags of an edge belong to the vertex it ends at in the triangle's order.
  const std::size_t end = (a + 1) % 3 == b ? b : a;
  const TTriangleVertex& flags = info.triangle->vertices[end];
  e.Active = flags.edgeVisible;
  e.AA = flags.edgeAA;
  const std::int64_t X0 = info.X[a], Y0 = info.Y[a], X1 = info.X[b], Y1 = info.Y[b];
  e.YCurrent = Ceil16(Y0);
  e.Height = Ceil16(Y1) - e.YCurrent;
  if (e.Height <= 0) {
    const std::int64_t c0 = Ceil16(X0), c1 = Ceil16(X1);
    e.XCurrent = std::min(c0, c1);
    e.Width = std::max(c0, c1) - e.XCurrent;
    return;
  }
  const std::int64_t dX = X1 - X0, dY = Y1 - Y0;
  e.denominator = 16 * dY;
  const TFloorDiv step = FloorDiv(16 * dX, 16 * dY);
  e.XStep = step.q;
  e.numerator = step.r;
  const TFloorDiv start = FloorDiv(dY * X0 + dX * (16 * e.YCurrent - Y0) + 16 * dY - 16, 16 * dY);
  e.XCurrent = start.q;
  e.ErrorTerm = start.r;
  e.Width = 0;
  e.Steep = dX > dY || -dX > dY;
  e.XLast = Nearest(X0 / 16.0);
  e.XEnd = Nearest(X1 / 16.0);
}

// The edges of the info and the active triangle's first row; answers whether it covers any row.
bool SetupEdges(TTriangleInfo& info, TActiveTriangle& active) {
  // The corners top to bottom, level ones in their order: an insertion sort, which unlike the
  // library's stable sort asks for no buffer.
  std::array<std::size_t, 3> o = {0, 1, 2};
  auto above = [&](std::size_t a, std::size_t b) { return info.Y[o[a]] < info.Y[o[b]]; };
  if (above(1, 0)) std::swap(o[0], o[1]);
  if (above(2, 1)) {
    std::swap(o[1], o[2]);
    if (above(1, 0)) std::swap(o[0], o[1]);
  }
  SetupEdge(info.edges[0], info, o[0], o[2]);
  SetupEdge(info.edges[1], info, o[0], o[1]);
  SetupEdge(info.edges[2], info, o[1], o[2]);
  const TInt128 cross = TInt128{info.X[o[1]] - info.X[o[0]]} * (info.Y[o[2]] - info.Y[o[0]]) -
                        TInt128{info.Y[o[1]] - info.Y[o[0]]} * (info.X[o[2]] - info.X[o[0]]);
  info.MiddleIsLeft = cross < 0;
  active.triangle = info.triangle;
  active.OoZ = info.OoZ;
  active.leftEdge = info.MiddleIsLeft ? 1 : 0;
  active.rightEdge = info.MiddleIsLeft ? 0 : 1;
  active.Height = info.edges[1].Height;
  active.TopPart = active.Height > 0;
  if (!active.TopPart) {
    active.Height = info.edges[2].Height;
    (info.MiddleIsLeft ? active.leftEdge : active.rightEdge) = 2;
  }
  active.left = info.edges[active.leftEdge];
  active.right = info.edges[active.rightEdge];
  return active.Height > 0;
}

// From the top part to the bottom one: the middle's side takes the third edge.
void EnterBottomPart(TActiveTriangle& active, const TTriangleInfo& info) {
  active.TopPart = false;
  active.Height = info.edges[2].Height;
  if (info.MiddleIsLeft) {
    active.leftEdge = 2;
    active.left = info.edges[2];
  } else {
    active.rightEdge = 2;
    active.right = info.edges[2];
  }
}

// One row down; answers whether rows remain.
bool StepTriangle(TActiveTriangle& active, const std::vector<TTriangleInfo>& slots) {
  active.left.step();
  active.right.step();
  if (--active.Height == 0 && active.TopPart)
    EnterBottomPart(active, slots[static_cast<std::size_t>(active.slot)]);
  return active.Height > 0;
}

// n rows down at once; answers whether rows remain.
bool AdvanceTriangle(TActiveTriangle& active, const TTriangleInfo& info, std::int64_t n) {
  while (n > 0 && active.Height > 0) {
    const std::int64_t k = std::min(n, active.Height);
    active.left.advance(k);
    active.right.advance(k);
    active.Height -= k;
    n -= k;
    if (active.Height == 0 && active.TopPart) EnterBottomPart(active, info);
  }
  return active.Height > 0;
}

bool StrictlyInside(const TTriangle& t, const float2& p) {
  std::array<double, 3> e{};
  for (std::size_t i = 0; i < 3; ++i) {
    const TVector_4& a = t.vertices[i].point;
    const TVector_4& b = t.vertices[(i + 1) % 3].point;
    e[i] = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  }
  return (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
}

bool Pickable(const TTriangle& t) {
  return !t.has(tfMute) && t.anOwner != nullptr;
}

}  // namespace

// ---- owners and triangles ----------------------------------------------------------------------

std::uint32_t TOwnerOrdinals::ordinal(const TEntity* owner) {
  if (!owner) return 0;
  return _ordinals.try_emplace(owner, static_cast<std::uint32_t>(_ordinals.size() + 1)).first->second;
}

void TTriangleList::clear() {
  if (fetchClearGarbages()) {
    _blocks.clear();
    _capacity = 0;
  } else {
    // The rest of each triangle is overwritten when it is made again; only the images are let go.
    for (std::int32_t i = 0; i < _count; ++i) {
      TTriangle& t = at(i);
      t.image = nullptr;
      t.image_dib = nullptr;
    }
  }
  _count = 0;
}

TTriangle& TTriangleList::next() {
  if (_count == _capacity) {
    _blocks.push_back(std::make_unique<TTriangle[]>(CapacityStep));
    _capacity += CapacityStep;
  }
  TTriangle& t = at(_count++);
  t = TTriangle();
  return t;
}

void TTriangleList::throwLast() {
  if (_count > 0) at(--_count) = TTriangle();
}

void TTriangleList::add(const TTriangle& triangle) {
  next() = triangle;
}

std::unique_ptr<TTriangleList> TTriangleList::pointCorelate(const float2& p, bool invert) const {
  struct THit {
    double depth;
    std::int32_t index;
  };
  std::vector<THit> hits;
  for (std::int32_t i = 0; i < _count; ++i) {
    const TTriangle& t = (*this)[i];
    if (!Pickable(t) || StrictlyInside(t, p) == invert) continue;
    TTriangle copy = t;
    TTriangleInfo info;
    const double depth = SetupTriangle(copy, 1, info) ? info.OoZ.at(p.x, p.y) : 0.0;
    hits.push_back({depth, i});
  }
  std::stable_sort(hits.begin(), hits.end(), [](const THit& a, const THit& b) { return a.depth > b.depth; });
  auto list = std::make_unique<TTriangleList>();
  for (const THit& hit : hits) list->add((*this)[hit.index]);
  return list;
}

std::unique_ptr<TTriangleList> TTriangleList::frameCorelate(const TRect& r, bool invert) const {
  auto list = std::make_unique<TTriangleList>();
  for (std::int32_t i = 0; i < _count; ++i) {
    const TTriangle& t = (*this)[i];
    if (!Pickable(t)) continue;
    bool inside = true;
    for (const TTriangleVertex& v : t.vertices) {
      const double x = std::nearbyint(v.point.x), y = std::nearbyint(v.point.y);
      inside = inside && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
    }
    if (inside != invert) list->add(t);
  }
  return list;
}

void FillTriangle(TTriangle& triangle, const TPointInfo& p0, const TPointInfo& p1, const TPointInfo& p2,
                  std::int32_t facing, bool blended, bool mute, double alpha, bool glass, bool collision,
                  bool selected, bool light, ITexture* material, std::uint32_t faceIndex, std::uint32_t area,
                  TEntity* owner, std::uint32_t ownerOrdinal, bool edge0, bool edge1, bool edge2) {
  triangle.anOwner = owner;
  triangle.areaID = area;
  triangle.faceID = MakeFaceID(ownerOrdinal, faceIndex);

  // An image without pixels draws untextured.
  IPtr<ITextureImage> image = material ? material->getImage(textureDiffuseMap) : nullptr;
  IPtr<IDIB> dib = image ? image->getDIB() : nullptr;
  const bool textured = dib && UsableImage(dib->getDIB());
  TTriangleFlags flags;
  auto set = [&flags](TTriangleFlag flag, bool on) {
    if (on) flags.include(flag);
  };
  set(tfTexture, textured);
  set(tfLight, light);
  set(tfSelected, selected);
  set(tfCollision, collision);
  set(tfMute, mute);
  set(tfBlended, blended);
  triangle.image = textured ? image : nullptr;
  triangle.image_dib = textured ? dib : nullptr;

  if (selected)
    triangle.color = FromGDI(SelectionColor);
  else if (collision)
    triangle.color = FromGDI(CollisionColor);
  else if (light)
    triangle.color = FromGDI(0);
  else if (textured)
    triangle.color = image->getColor();
  else
    triangle.color = FromGDI(0);

  double t = textured ? material->getMaterial().miTransparency : 0.0;
  if (alpha > t) t = alpha;
  if (glass) t = std::max(t, GlassTransparency);
  t = t >= 0 ? std::min(t, 1.0) : 0.0;  // no number counts as opaque
  triangle._alpha = static_cast<std::uint8_t>(std::nearbyint(255 * t));
  set(tfTransparent, triangle._alpha != 0);

  if (textured) {
    triangle.borderColor = FromGDI(static_cast<std::uint32_t>(material->getBorderColor()));
    triangle.borderWidth = std::max(0, image->getBorderPixelsX());
    triangle.borderHeight = std::max(0, image->getBorderPixelsY());
  } else {
    triangle.borderColor = TBGRA();
    triangle.borderWidth = 0;
    triangle.borderHeight = 0;
  }

  const std::array<const TPointInfo*, 3> points = {&p0, &p1, &p2};
  const std::array<bool, 3> edges = {edge0, edge1, edge2};
  for (std::size_t i = 0; i < 3; ++i) {
    const TPointInfo& p = *points[i];
    TTriangleVertex& v = triangle.vertices[i];
    v.point = p.point;
    v.pointOrg = p.pointOrg;
    v.normal = p.normal;
    v.edgeVisible = p.edgeVisible && (edges[i] || ScanSettings.triangulation);
    v.edgeAA = p.edgeAA && edges[i];
    v.shading = p.shading;
    v.OoZ = p.OoZ;
    v.OoW = p.OoW;
    v.UoW = p.UoW;
    v.VoW = p.VoW;
    v.shadow = TVector_4();
    v.OoD = 0;
  }

  std::array<std::int64_t, 3> X{}, Y{};
  bool finite = true;
  for (std::size_t i = 0; i < 3; ++i) {
    finite = finite && SubPixel(points[i]->point.x, CoordinateLimit, X[i]) &&
             SubPixel(points[i]->point.y, CoordinateLimit, Y[i]);
  }
  const TInt128 a = finite ? Determinant(X, Y) : 0;
  switch (facing) {
    case 0:
      set(tfCCW, true);
      set(tfValid, a > 0);
      break;
    case 1:
      set(tfValid, a < 0);
      break;
    default:
      set(tfCCW, a > 0);
      set(tfValid, a != 0);
      set(tfBothSide, true);
      break;
  }
  triangle._flags = flags;
}

bool TrianglePlane(const TTriangle& triangle, float3& point, float3& normal) {
  const auto& v = triangle.vertices;
  const float3 p0{v[0].point.x, v[0].point.y, v[0].point.z};
  const float3 p1{v[1].point.x, v[1].point.y, v[1].point.z};
  const float3 p2{v[2].point.x, v[2].point.y, v[2].point.z};
  const float3 a{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
  const float3 b{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
  const float3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(length > 0) || !std::isfinite(length)) return false;
  point = p0;
  normal = float3{n.x / length, n.y / length, n.z / length};
  return true;
}

// ---- the scan ----------------------------------------------------------------------------------

TScanProcess::TScanProcess(TNotifyEvent onFinished) {
  setOnFinished(std::move(onFinished));
}

TScanProcess::~TScanProcess() {
  TScanProcess::stop();
}

std::uint32_t TScanProcess::getLineColor() const {
  return static_cast<std::uint32_t>(_lineColor.R_byte) | (_lineColor.G_byte << 8) | (_lineColor.B_byte << 16);
}

void TScanProcess::setLineColor(std::uint32_t color) {
  _lineColor = FromGDI(color);
}

void TScanProcess::release() {
  _starts = std::vector<TStart>();
  _rowBegin = std::vector<std::int32_t>();
  _rowLeaves = std::vector<std::int32_t>();
  _rowTriangles = std::vector<std::int32_t>();
  _opaque = std::vector<TActiveTriangle>();
  _seeThrough = std::vector<TActiveTriangle>();
  _slots = std::vector<TTriangleInfo>();
  _freeSlots = std::vector<std::int32_t>();
  _flatEdges = std::vector<TFlatEdge>();
  _zBuffer = std::vector<double>();
  _tileFar = std::vector<double>();
  _tileStale = std::vector<std::uint8_t>();
  _alphaBuffer = nullptr;
  _lineBuffer = std::vector<std::uint8_t>();
  _areaBuf = nullptr;
  _MinMaxBuf = std::vector<TMinMax>();
  _lineFilters.reset();
}

void TScanProcess::stop() {
  TIdleProcess::stop();
  release();
  _running = false;
}

void TScanProcess::Scan(TTriangleList* triangles, const std::vector<float3>* points, TDIB* dib,
                        TDIB* shadowDIB, TDIB* lightDIB, bool idle, TScanMode scanMode, bool perspective,
                        bool drawLines, bool transparent, bool shaded, bool overSample) {
  stop();
  const bool colorMode = scanMode >= smWhite && scanMode <= smTextures;
  const std::int32_t bytes = dib ? dib->dibByteCount : 0;
  if (!dib || (colorMode && bytes != 3 && bytes != 4) || (scanMode == smShadowMap && bytes != 4) ||
      (scanMode == smShadows && bytes != 6))
    throw EInvalidGraphic("The bitmap does not suit the scan.");
  if (scanMode == smShadows && ((shadowDIB && shadowDIB->dibByteCount != 4) ||
                                (lightDIB && !lightDIB->isEmpty() && !UsableImage(lightDIB))))
    throw EInvalidGraphic("The shadow map or the light's picture does not suit the scan.");

  _triangles = triangles;
  _points = points;
  _DIB = dib;
  _shadowDIB = shadowDIB && !shadowDIB->isEmpty() ? shadowDIB : nullptr;
  _lightDIB = lightDIB && !lightDIB->isEmpty() ? lightDIB : nullptr;
  _scanMode = scanMode;
  _perspective = perspective;
  _drawLines = drawLines;
  _transparent = transparent;
  _shaded = shaded;
  setIdle(idle);

  const TScanSettings& s = ScanSettings;
  _oversample = 1;
  _subSample = 1;
  if (overSample && scanMode != smShadowMap) {
    if (scanMode == smWhite || scanMode == smColors) {
      _oversample = s.oversampleColors;
      _subSample = s.subsampleColors;
    } else if (scanMode == smTextures) {
      _oversample = s.oversampleTextures;
      _subSample = s.subsampleTextures;
    } else if (scanMode == smShadows) {
      _oversample = s.oversampleShadows;
      _subSample = s.subsampleShadows;
    }
  }
  // Settings out of range are held to what the buffers can take.
  _oversample = std::clamp(_oversample, 1, MaxOversample);
  _subSample = std::max(_subSample, 1);
  _useAlpha = colorMode && s.alphaBuffer;

  _lineWidth = dib->dibWidth * _oversample;
  _pendingLines = 0;
  _random.seed(1);
  _running = true;
  Iterator = 0;
  setTask([this] { prepareTask(); });
}

void TScanProcess::prepareTask() {
  const bool colorMode = _scanMode >= smWhite && _scanMode <= smTextures;
  const std::int32_t bytes = _DIB->dibByteCount;
  const std::int32_t os = _oversample;
  const auto width = static_cast<std::size_t>(_lineWidth);
  if (_useAlpha) _alphaBuffer = CreateAlphaBuffer(_lineWidth);
  _zBuffer.assign(width, FarDepth);
  const auto tiles = static_cast<std::size_t>((_lineWidth + kDepthTile - 1) / kDepthTile);
  _tileFar.assign(tiles, FarDepth);
  _tileStale.assign(tiles, 0);
  if (_scanMode == smShadows) {
    _lineBuffer.assign(static_cast<std::size_t>(os) * width * sizeof(std::uint16_t) * 3, 0);
  } else if (colorMode) {
    _areaBuf = CreateAreaBuffer(2 * os, _lineWidth);
    if (os > 1) {
      _lineBuffer.assign(static_cast<std::size_t>(3 * os) * width * static_cast<std::size_t>(bytes), 0);
      _lineFilters = std::make_unique<TLineFilterArray>(BuildLineFilterTable(_lineFilterExp, _lineFilterMul));
    }
    _MinMaxBuf.assign(static_cast<std::size_t>(3 * os), TMinMax{_lineWidth, 0});
  }
  _nextTIndex = 0;
  _starts.clear();
  _starts.reserve(_triangles ? static_cast<std::size_t>(_triangles->getCount()) : 0);
  _rowBegin.assign(static_cast<std::size_t>(_DIB->dibHeight) * static_cast<std::size_t>(os) + 1, 0);
  _rowLeaves.assign(_rowBegin.size(), 0);
  _rowTriangles.clear();
  _nextRow = 0;
  _rowsEnd = 0;
  _opaque.clear();
  _seeThrough.clear();
  _liveTriangles = 0;
  _slots.clear();
  _freeSlots.clear();
  _flatEdges.clear();
  _nextFlatEdge = 0;
  setTask([this] { setupTask(); });
}

namespace {

// Triangles set up between two looks at the clock.
constexpr std::int32_t TrianglesPerClockCheck = 64;

}  // namespace

void TScanProcess::beginSlice() {
  _rowStart = std::chrono::steady_clock::now();
  _sliceEnd = _rowStart + _sliceBudget;
}

bool TScanProcess::sliceOver() const {
  return getIdle() && std::chrono::steady_clock::now() >= _sliceEnd;
}

bool TScanProcess::rowSliceOver() {
  const auto now = std::chrono::steady_clock::now();
  const auto row = now - _rowStart;
  _rowStart = now;
  return getIdle() && now + row >= _sliceEnd;
}

void TScanProcess::finishTask() {
  if (getIdle())
    setTask([this] { finish(); });
  else
    finish();
}

bool TScanProcess::rowsRemain() const {
  return _nextRow < _rowsEnd || _liveTriangles > 0;
}

// Finds the rows of every triangle; only the visible edges along one row, which a transparent
// picture draws on their own, are set up here.
void TScanProcess::setupTask() {
  const std::int32_t count = _triangles ? _triangles->getCount() : 0;
  const std::int64_t rows = std::int64_t{_DIB->dibHeight} * _oversample;
  const bool flatEdges = _transparent && _scanMode <= smTextures;
  beginSlice();
  for (std::int32_t n = 1; _nextTIndex < count; ++n, ++_nextTIndex) {
    if (n % TrianglesPerClockCheck == 0 && sliceOver()) break;
    TTriangle& triangle = (*_triangles)[_nextTIndex];
    std::array<std::int64_t, 3> X{}, Y{};
    if (!TriangleCorners(triangle, _oversample, X, Y)) continue;
    const auto [first, end] = TriangleRows(Y);
    // Rows above the picture are stepped over when the triangle comes in at the top.
    if (end <= first || first >= rows || end <= 0) continue;
    const auto row = static_cast<std::int32_t>(std::max<std::int64_t>(first, 0));
    _starts.push_back({row, _nextTIndex});
    ++_rowBegin[static_cast<std::size_t>(row) + 1];
    _rowsEnd = std::max(_rowsEnd, row + 1);
    ++_rowLeaves[static_cast<std::size_t>(std::min(end, rows))];
    if (!flatEdges) continue;
    TTriangleInfo info;
    TActiveTriangle active;
    SetupTriangle(triangle, _oversample, info);
    SetupEdges(info, active);
    for (const TEdge& e : info.edges) {
      if (!e.Active || e.Height > 0 || e.Width <= 0 || e.YCurrent < 0 || e.YCurrent >= rows) continue;
      _flatEdges.push_back({e.YCurrent, e.XCurrent, e.Width, e.AA, info.OoZ, &triangle});
    }
  }
  if (_nextTIndex < count) return;
  _nextTIndex = 0;
  // The most triangles the rows cross at once, so that the active arrays and the slots never move
  // their contents while the rows run.
  std::int32_t live = 0, most = 0;
  for (std::size_t r = 0; r + 1 < _rowBegin.size(); ++r) {
    live += _rowBegin[r + 1] - _rowLeaves[r];
    most = std::max(most, live);
  }
  _rowLeaves = std::vector<std::int32_t>();
  _slots.reserve(static_cast<std::size_t>(most));
  // The arrays also hold finished triangles until they are a quarter: a third of the live ones more
  // at most, and half leaves room for a row's newcomers.
  _opaque.reserve(static_cast<std::size_t>(most) * 3 / 2);
  _seeThrough.reserve(static_cast<std::size_t>(most) * 3 / 2);
  // Counted one place on, the sums make entry r + 1 the beginning of row r, which filing moves on
  // to its end: the beginning of row r + 1.
  std::int32_t sum = 0;
  for (std::int32_t& begin : _rowBegin) sum += std::exchange(begin, sum);
  _rowTriangles.resize(_starts.size());
  std::stable_sort(_flatEdges.begin(), _flatEdges.end(),
                   [](const TFlatEdge& a, const TFlatEdge& b) { return a.row < b.row; });
  setTask([this] { bucketTask(); });
}

// Files the triangles under their first rows, keeping the list order within a row.
void TScanProcess::bucketTask() {
  const auto count = static_cast<std::int32_t>(_starts.size());
  beginSlice();
  for (std::int32_t n = 1; _nextTIndex < count; ++n, ++_nextTIndex) {
    if (n % (16 * TrianglesPerClockCheck) == 0 && sliceOver()) break;
    const TStart& start = _starts[static_cast<std::size_t>(_nextTIndex)];
    _rowTriangles[static_cast<std::size_t>(_rowBegin[static_cast<std::size_t>(start.row) + 1]++)] =
        start.triangle;
  }
  if (_nextTIndex < count) return;
  setTask([this] { startTask(); });
}

void TScanProcess::startTask() {
  if (_starts.empty() || _scanMode == smLines) {
    finish();
    return;
  }
  const auto firstRow = std::upper_bound(_rowBegin.begin(), _rowBegin.end(), 0) - _rowBegin.begin() - 1;
  _startLine = static_cast<std::int32_t>(FloorDiv(firstRow, _oversample).q * _oversample);
  Iterator = _startLine;
  switch (_scanMode) {
    case smShadowMap:
      setTask([this] { shadowMapTask(); });
      break;
    case smShadows:
      setTask([this] { shadowTask(); });
      break;
    default:
      setTask([this] { colorTask(); });
      break;
  }
}

namespace {

// Triangles whose records are asked for before they are set up.
constexpr std::int32_t kPrefetchAhead = 8;

}  // namespace

void TScanProcess::beginRow() {
  const bool shadowPass = _scanMode == smShadowMap || _scanMode == smShadows;
  for (; _nextRow < _rowsEnd && _nextRow <= Iterator; ++_nextRow) {
    const auto row = static_cast<std::size_t>(_nextRow);
    for (std::int32_t k = _rowBegin[row], end = _rowBegin[row + 1]; k < end; ++k) {
      // Rows of boards start many triangles on one row: their records come in from memory ahead.
      if (k + kPrefetchAhead < end) {
        const TTriangle& ahead = (*_triangles)[_rowTriangles[static_cast<std::size_t>(k + kPrefetchAhead)]];
        __builtin_prefetch(&ahead._flags);
        for (const TTriangleVertex& v : ahead.vertices) __builtin_prefetch(&v.point);
      }
      const std::int32_t index = _rowTriangles[static_cast<std::size_t>(k)];
      if (shadowPass && (*_triangles)[index].has(tfTransparent)) continue;
      activate(index);
    }
  }
  clearDepthRow();
}

// Sets the triangle up in a free slot and steps it over the rows above the picture.
void TScanProcess::activate(std::int32_t index) {
  TTriangle& triangle = (*_triangles)[index];
  std::int32_t slot;
  if (_freeSlots.empty()) {
    slot = static_cast<std::int32_t>(_slots.size());
    _slots.emplace_back();
  } else {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  }
  TTriangleInfo& info = _slots[static_cast<std::size_t>(slot)];
  TActiveTriangle active;
  active.slot = slot;
  // The set-up pass found it valid and covering rows of the picture.
  SetupTriangle(triangle, _oversample, info);
  SetupEdges(info, active);
  if (const std::int64_t first = info.edges[0].YCurrent; first < 0) AdvanceTriangle(active, info, -first);
  // See-through triangles never write the depth row: they are drawn over the opaque ones.
  if (triangle.has(tfTransparent) || triangle.has(tfBlended))
    _seeThrough.push_back(active);
  else
    _opaque.push_back(active);
  ++_liveTriangles;
}

template <class F>
void TScanProcess::forEachActive(F&& f) {
  for (std::size_t i = _opaque.size(); i-- > 0;)
    if (_opaque[i].Height > 0) f(_opaque[i]);
  for (TActiveTriangle& active : _seeThrough)
    if (active.Height > 0) f(active);
}

void TScanProcess::clearDepthRow() {
  std::fill(_zBuffer.begin(), _zBuffer.end(), FarDepth);
  std::fill(_tileFar.begin(), _tileFar.end(), FarDepth);
  std::fill(_tileStale.begin(), _tileStale.end(), 0);
}

bool TScanProcess::spanHidden(const TPlane& OoZ, std::int64_t x0, std::int64_t x1, double z0) {
  // The span's depths step by one constant from z0, so they run monotonic (a rounded sum moves
  // the way its addend points) and lie between z0 and the last; the margin covers far more than
  // the rounding of the steps. NaNs and infinities fail the test and leave the span drawn.
  const double dX = OoZ.dX;
  const auto n = static_cast<double>(x1 - x0);
  const double last = z0 + (n - 1) * dX;
  const double margin = (n + 4) * 0x1p-48 * (std::abs(z0) + n * std::abs(dX));
  const double nearest = std::min(z0, last) - margin;
  for (std::int64_t tile = x0 / kDepthTile, end = (x1 - 1) / kDepthTile; tile <= end; ++tile) {
    const auto t = static_cast<std::size_t>(tile);
    if (_tileStale[t]) {
      const auto from = _zBuffer.begin() + tile * kDepthTile;
      const auto to = _zBuffer.begin() + std::min<std::int64_t>((tile + 1) * kDepthTile, _lineWidth);
      _tileFar[t] = *std::max_element(from, to);
      _tileStale[t] = 0;
    }
    if (!(nearest > _tileFar[t])) return false;
  }
  return true;
}

// A finished triangle stays in its array, skipped, until a quarter of the array is finished ones:
// sweeping them out moves every later triangle, too much to do on every row.
void TScanProcess::stepTriangles() {
  for (std::vector<TActiveTriangle>* triangles : {&_opaque, &_seeThrough}) {
    std::size_t finished = 0;
    for (TActiveTriangle& active : *triangles) {
      if (active.Height <= 0) {
        ++finished;
      } else if (!StepTriangle(active, _slots)) {
        ++finished;
        --_liveTriangles;
        _freeSlots.push_back(active.slot);
      }
    }
    if (4 * finished > triangles->size())
      std::erase_if(*triangles, [](const TActiveTriangle& active) { return active.Height <= 0; });
  }
}

// ---- colour rows -------------------------------------------------------------------------------

void TScanProcess::colorTask() {
  beginSlice();
  do {
    if (colorRow()) {
      finishTask();
      return;
    }
  } while (!rowSliceOver());
}

TBGRA TScanProcess::fetchTexel(const TTriangle& t, const TDIB& image, std::int64_t u, std::int64_t v) {
  if (ScanSettings.borderAlign) {
    if (u < 0) u -= t.borderWidth;
    if (v < 0) v -= t.borderHeight;
  } else {
    u -= t.borderWidth / 2;
    v -= t.borderHeight / 2;
  }
  u = PositiveMod(u, std::int64_t{image.dibWidth} + t.borderWidth);
  v = PositiveMod(v, std::int64_t{image.dibHeight} + t.borderHeight);
  if (u < image.dibWidth && v < image.dibHeight)
    return GetPixel(image.scanLine(static_cast<std::int32_t>(v)), image.dibByteCount, u);
  TBGRA c = t.borderColor;
  if (ScanSettings.borderVibrant) {
    const std::uint8_t grey = JointNoise[_random() % JointNoise.size()];
    c.B_byte |= grey;
    c.G_byte |= grey;
    c.R_byte |= grey;
  }
  return c;
}

TBGRA TScanProcess::texelAt(const TTriangle& t, const TDIB& image, double u, double v) {
  if (!ScanSettings.txtMagFilter) return fetchTexel(t, image, ToInt(std::floor(u)), ToInt(std::floor(v)));
  u -= 0.5;
  v -= 0.5;
  const double fu0 = std::floor(u), fv0 = std::floor(v);
  const std::int64_t ui = ToInt(fu0), vi = ToInt(fv0);
  const auto fu = static_cast<std::int32_t>(std::clamp<std::int64_t>(Nearest(255 * (u - fu0)), 0, 255));
  const auto fv = static_cast<std::int32_t>(std::clamp<std::int64_t>(Nearest(255 * (v - fv0)), 0, 255));
  const TBGRA c00 = fetchTexel(t, image, ui, vi), c01 = fetchTexel(t, image, ui, vi + 1);
  const TBGRA c10 = fetchTexel(t, image, ui + 1, vi), c11 = fetchTexel(t, image, ui + 1, vi + 1);
  return Mix(Mix(c00, c01, fv), Mix(c10, c11, fv), fu);
}

TBGRA TScanProcess::shadeColor(const TTriangleInfo& info, const TBGRA& base, double x, double y) {
  const TTriangle& t = *info.triangle;
  TBGRA c = base;
  if (_scanMode == smTextures && t.has(tfTexture)) {
    const TDIB* image = t.image_dib ? t.image_dib->getDIB() : nullptr;
    if (UsableImage(image)) {
      const double w = 1.0 / info.OoW.at(x, y);
      const TBGRA texel = texelAt(t, *image, info.UoW.at(x, y) * w, info.VoW.at(x, y) * w);
      c = base == White ? texel
                        : TBGRA{static_cast<std::uint8_t>((texel.B_byte + base.B_byte) / 2),
                                static_cast<std::uint8_t>((texel.G_byte + base.G_byte) / 2),
                                static_cast<std::uint8_t>((texel.R_byte + base.R_byte) / 2), 0};
    }
  }
  return _shaded ? Shaded(c, info.S, x, y) : c;
}

void TScanProcess::drawSpans(std::uint8_t* row, std::int32_t bytes, TAreaSequenceLine& areas,
                             TMinMax& range) {
  const double y = Iterator;
  forEachActive([&](const TActiveTriangle& active) {
    const auto [x0, x1] = active.span(_lineWidth);
    if (x0 >= x1) return;
    range.mmMin = std::min(range.mmMin, static_cast<std::int32_t>(x0));
    range.mmMax = std::max(range.mmMax, static_cast<std::int32_t>(x1));
    double z = active.OoZ.at(static_cast<double>(x0), y);
    // A span behind everything drawn where it lies changes nothing: left before its triangle is
    // even read.
    if (spanHidden(active.OoZ, x0, x1, z)) return;
    const TTriangle& t = *active.triangle;
    const TTriangleInfo& info = _slots[static_cast<std::size_t>(active.slot)];
    const TBGRA base =
        t.has(tfSelected) || t.has(tfCollision) || t.has(tfLight) || _scanMode == smColors ? t.color : White;
    const bool transparent = t.has(tfTransparent);
    bool wrote = false;
    // A pixel takes the colour of the span's first column or of the last column on the subsample
    // grid before it; the colour is worked out only for the pixels that pass the depth test.
    // Untextured and unshaded, the span has one colour.
    const bool textured = _scanMode == smTextures && t.has(tfTexture);
    const bool flat = !textured && !_shaded;
    TBGRA color = base;
    std::int64_t shadedAt = x0 - 1;
    for (std::int64_t x = x0; x < x1; ++x, z += active.OoZ.dX) {
      double& stored = _zBuffer[static_cast<std::size_t>(x)];
      if (!(z <= stored)) continue;
      const std::int64_t sample = _subSample == 1 ? x : std::max(x0, x - x % _subSample);
      if (!flat && sample != shadedAt) {
        const auto sx = static_cast<double>(sample);
        color = textured ? shadeColor(info, base, sx, y) : Shaded(base, info.S, sx, y);
        shadedAt = sample;
      }
      TAreaSequence& area = areas[static_cast<std::size_t>(x)];
      const TBGRA pixel = GetPixel(row, bytes, x);
      const auto column = static_cast<std::int32_t>(x);
      if (t.has(tfBlended)) {
        const auto grey = static_cast<std::uint8_t>((color.R_byte + color.G_byte + color.B_byte) / 3);
        if (_useAlpha) {
          _alphaBuffer->add(column, t.areaID, TBGRA{grey, grey, grey, 128}, z);
        } else {
          area.add(t.areaID);
          auto mix = [grey](std::uint8_t p) { return static_cast<std::uint8_t>((2 * p + grey) / 3); };
          PutPixel(row, bytes, x, TBGRA{mix(pixel.B_byte), mix(pixel.G_byte), mix(pixel.R_byte), 0});
        }
      } else if (!transparent) {
        area.set(t.areaID);
        stored = z;
        wrote = true;
        PutPixel(row, bytes, x, color);
      } else if (_useAlpha) {
        TBGRA fragment = color;
        fragment.A_byte = t._alpha;
        _alphaBuffer->add(column, t.areaID, fragment, z);
      } else {
        area.add(t.areaID);
        auto mix = [](std::uint8_t p, std::uint8_t c) { return static_cast<std::uint8_t>((p + c) / 2); };
        PutPixel(row, bytes, x,
                 TBGRA{mix(pixel.B_byte, color.B_byte), mix(pixel.G_byte, color.G_byte),
                       mix(pixel.R_byte, color.R_byte), 0});
      }
    }
    if (wrote)
      std::fill(_tileStale.begin() + x0 / kDepthTile, _tileStale.begin() + (x1 - 1) / kDepthTile + 1, 1);
  });
  if (_useAlpha && range.mmMin < range.mmMax) {
    for (std::int32_t x = range.mmMin; x < range.mmMax; ++x) {
      double z = _zBuffer[static_cast<std::size_t>(x)];
      TBGRA pixel = GetPixel(row, bytes, x);
      _alphaBuffer->resolve(x, z, pixel, areas[static_cast<std::size_t>(x)]);
      PutPixel(row, bytes, x, pixel);
    }
  }
}

// A line pixel at column x of scan row s: set with oversample 1, else spread with the kernel over
// the line buffer one block behind the scan. A hidden point is blended at a quarter.
void TScanProcess::plotLine(std::int32_t x, std::int32_t s, TBGRA color, bool blendThird, std::uint8_t* row,
                            std::int32_t bytes) {
  if (x < 0 || x >= _lineWidth) return;
  const std::int32_t os = _oversample;
  if (os == 1) {
    if (!blendThird) {
      PutPixel(row, bytes, x, color);
      return;
    }
    const TBGRA old = GetPixel(row, bytes, x);
    auto mix = [](std::uint8_t o, std::uint8_t c) { return static_cast<std::uint8_t>((3 * o + c) / 4); };
    PutPixel(row, bytes, x,
             TBGRA{mix(old.B_byte, color.B_byte), mix(old.G_byte, color.G_byte),
                   mix(old.R_byte, color.R_byte), 0});
    return;
  }
  const std::int32_t c = std::min(os, 8);
  const auto& kernel = (*_lineFilters)[static_cast<std::size_t>(c)];
  const std::size_t stride = static_cast<std::size_t>(_lineWidth) * static_cast<std::size_t>(bytes);
  for (std::int32_t dy = -c; dy <= c; ++dy) {
    const std::int32_t r = os + s + dy;
    std::uint8_t* line = _lineBuffer.data() + static_cast<std::size_t>(r) * stride;
    TMinMax& range = _MinMaxBuf[static_cast<std::size_t>(r)];
    const std::int32_t from = std::max(0, x - c), to = std::min(_lineWidth - 1, x + c);
    range.mmMin = std::min(range.mmMin, from);
    range.mmMax = std::max(range.mmMax, to + 1);
    for (std::int32_t cx = from; cx <= to; ++cx) {
      std::int32_t w = kernel[static_cast<std::size_t>(dy + 8)][static_cast<std::size_t>(cx - x + 8)];
      if (blendThird) w /= 4;
      if (w == 0) continue;  // leaves the pixel as it is
      const TBGRA old = GetPixel(line, bytes, cx);
      auto mix = [w](std::uint8_t o, std::uint8_t l) {
        return static_cast<std::uint8_t>((o * (256 - w) + l * w) >> 8);
      };
      PutPixel(line, bytes, cx,
               TBGRA{mix(old.B_byte, color.B_byte), mix(old.G_byte, color.G_byte),
                     mix(old.R_byte, color.R_byte), 0});
    }
  }
}

void TScanProcess::drawEdgeLines(std::int32_t y, std::int32_t s, std::uint8_t* row, std::int32_t bytes) {
  const std::int32_t os = _oversample;
  const TAreaSequenceLine& cur = _areaBuf->getLine(os == 1 ? 1 : os + s);
  const TAreaSequenceLine& up = _areaBuf->getLine(os == 1 ? 0 : os + s - 1);
  const bool firstBlock = os == 1 ? y <= 0 : y <= os;
  // Areas can only differ where this row or the one above was drawn, and one column beyond.
  const TMinMax& here = _MinMaxBuf[static_cast<std::size_t>(os == 1 ? y & 1 : 2 * os + s)];
  const TMinMax& above = _MinMaxBuf[static_cast<std::size_t>(os == 1 ? (y + 1) & 1 : 2 * os + s - 1)];
  const std::int32_t from = std::min(here.mmMin, above.mmMin);
  const std::int32_t to = std::min(std::max(here.mmMax, above.mmMax), _lineWidth - 1);
  for (std::int32_t x = from; x <= to; ++x) {
    const auto i = static_cast<std::size_t>(x);
    std::uint32_t code = 0;
    if (firstBlock) {
      if (x > 0 && !(cur[i] == cur[i - 1])) code = 5;
    } else {
      if (x > 0 && !(up[i - 1] == cur[i])) code |= 4;
      if (!(up[i] == cur[i])) code |= 2;
      if (x > 0 && !(cur[i - 1] == cur[i])) code |= 1;
    }
    if ((EdgePatternMask >> code) & 1) plotLine(x, s, _lineColor, false, row, bytes);
  }
}

void TScanProcess::drawPoints(std::int32_t y, std::int32_t s, std::uint8_t* row, std::int32_t bytes) {
  const std::int32_t os = _oversample;
  const std::int64_t out = y / os;
  for (const float3& p : *_points) {
    const std::int64_t d = Nearest(p.y) - out;
    if (d < -1 || d > 1) continue;
    const std::int64_t cx = Nearest(p.x) * os + os / 2;
    if (cx < -1 || cx > _lineWidth) continue;
    const auto x = static_cast<std::int32_t>(cx);
    const bool hidden = x >= 0 && x < _lineWidth && _zBuffer[static_cast<std::size_t>(x)] + 0.01 <= p.z;
    for (std::int32_t dx = d == 0 ? -1 : 0; dx <= (d == 0 ? 1 : 0); ++dx)
      plotLine(x + dx, s, PointColor, hidden, row, bytes);
  }
}

// The visible edges that lie behind what the row shows, as faint lines, so that hidden outlines show
// through.
void TScanProcess::drawHiddenEdges(std::int32_t y, std::uint8_t* row, std::int32_t bytes, bool pending) {
  const std::int32_t weight = std::min(256, 24 * _oversample);
  auto blend = [&](const TPlane& OoZ, const TTriangle& t, std::int64_t x, std::int32_t w) {
    if (x < 0 || x >= _lineWidth || w <= 0) return;
    if (!(OoZ.at(static_cast<double>(x), y) > _zBuffer[static_cast<std::size_t>(x)] + 0.00005)) return;
    const std::uint8_t edge = _scanMode == smTextures && !t.has(tfTexture) && !t.has(tfCollision) ? 128 : 0;
    const TBGRA old = GetPixel(row, bytes, x);
    auto mix = [w, edge](std::uint8_t o) {
      return static_cast<std::uint8_t>((o * (256 - w) + edge * w) >> 8);
    };
    PutPixel(row, bytes, x, TBGRA{mix(old.B_byte), mix(old.G_byte), mix(old.R_byte), 0});
  };
  // An edge as it was set up (its kind) and as it has stepped to this row.
  auto side = [&](const TActiveTriangle& active, const TEdge& kind, const TEdgeState& e, bool left) {
    const TTriangle& t = *active.triangle;
    if (e.XStep == 0 && e.numerator == 0) {
      blend(active.OoZ, t, left ? e.XCurrent : e.XCurrent - 1, weight);
    } else if (kind.Steep) {
      const std::int64_t next = e.next(kind.XEnd);
      const std::int64_t lo = std::min(e.XLast, next), hi = std::max(e.XLast, next);
      const std::int64_t count = std::max<std::int64_t>(1, hi - lo);
      const auto w = static_cast<std::int32_t>(std::max<std::int64_t>(1, weight / count));
      for (std::int64_t x = lo; x < lo + count; ++x) blend(active.OoZ, t, x, w);
    } else {
      const auto w = static_cast<std::int32_t>(TInt128{weight} * e.ErrorTerm / e.denominator);
      blend(active.OoZ, t, e.XCurrent, w);
      blend(active.OoZ, t, e.XCurrent - 1, weight - w);
    }
  };
  if (!pending && _drawLines) {
    forEachActive([&](const TActiveTriangle& active) {
      const TTriangleInfo& info = _slots[static_cast<std::size_t>(active.slot)];
      const TEdge& l = info.edges[active.leftEdge];
      const TEdge& r = info.edges[active.rightEdge];
      if (l.Active) side(active, l, active.left, true);
      if (r.Active) side(active, r, active.right, false);
    });
  }
  for (; _nextFlatEdge < _flatEdges.size() && _flatEdges[_nextFlatEdge].row <= y; ++_nextFlatEdge) {
    const TFlatEdge& e = _flatEdges[_nextFlatEdge];
    if (e.row < y || (!_drawLines && !e.AA)) continue;
    for (std::int64_t x = e.x; x < e.x + e.width; ++x) blend(e.OoZ, *e.triangle, x, weight);
  }
}

// Averages block 0 of the line buffer into the bitmap's row two blocks up, then moves the blocks
// and the area rows on by one block.
void TScanProcess::resolveBlock(std::int32_t y) {
  const std::int32_t os = _oversample;
  const std::int32_t bytes = _DIB->dibByteCount;
  const std::size_t stride = static_cast<std::size_t>(_lineWidth) * static_cast<std::size_t>(bytes);
  const std::int32_t out = y / os - 2;
  if (_startLine + 2 * os < y && out >= 0 && out < _DIB->dibHeight) {
    std::int32_t from = _lineWidth, to = 0;
    for (std::int32_t r = 0; r < os; ++r) {
      from = std::min(from, _MinMaxBuf[static_cast<std::size_t>(r)].mmMin);
      to = std::max(to, _MinMaxBuf[static_cast<std::size_t>(r)].mmMax);
    }
    from = std::max(from, 0) / os;
    to = (std::min(to, _lineWidth) + os - 1) / os;
    std::uint8_t* target = _DIB->scanLine(out);
    const std::int32_t area = os * os;
    for (std::int32_t px = from; px < to; ++px) {
      std::int32_t b = 0, g = 0, r = 0;
      for (std::int32_t dy = 0; dy < os; ++dy) {
        const std::uint8_t* line = _lineBuffer.data() + static_cast<std::size_t>(dy) * stride;
        for (std::int32_t dx = 0; dx < os; ++dx) {
          const TBGRA c = GetPixel(line, bytes, px * os + dx);
          b += c.B_byte;
          g += c.G_byte;
          r += c.R_byte;
        }
      }
      PutPixel(target, bytes, px,
               TBGRA{static_cast<std::uint8_t>(b / area), static_cast<std::uint8_t>(g / area),
                     static_cast<std::uint8_t>(r / area), 0});
    }
  }
  const std::size_t block = static_cast<std::size_t>(os) * stride;
  std::memmove(_lineBuffer.data(), _lineBuffer.data() + block, 2 * block);
  std::move(_MinMaxBuf.begin() + os, _MinMaxBuf.end(), _MinMaxBuf.begin());
  _areaBuf->swap();
}

// One scanned row of a colour picture; answers whether the scan is done.
bool TScanProcess::colorRow() {
  const std::int32_t os = _oversample;
  const std::int32_t y = Iterator;
  const std::int32_t s = y % os;
  const std::int32_t out = y / os;
  const std::int32_t bytes = _DIB->dibByteCount;
  // Past the last triangle (or the picture's foot) the scan runs on without triangles until the
  // lagging lines and blocks are out.
  const bool pending = !rowsRemain() || out >= _DIB->dibHeight;
  if (!pending) {
    beginRow();
  } else {
    ++_pendingLines;
    clearDepthRow();
  }

  const std::size_t stride = static_cast<std::size_t>(_lineWidth) * static_cast<std::size_t>(bytes);
  std::uint8_t* row;
  if (os == 1) {
    row = _DIB->scanLine(y);
  } else {
    std::uint8_t* block2 = _lineBuffer.data() + static_cast<std::size_t>(2 * os) * stride;
    row = block2 + static_cast<std::size_t>(s) * stride;
    if (s == 0) {
      if (out < _DIB->dibHeight) {
        const std::uint8_t* under = _DIB->scanLine(out);
        for (std::int32_t x = 0; x < _lineWidth; ++x)
          PutPixel(block2, bytes, x, GetPixel(under, bytes, x / os));
        for (std::int32_t r = 1; r < os; ++r)
          std::memcpy(block2 + static_cast<std::size_t>(r) * stride, block2, stride);
      } else {
        std::fill(block2, block2 + static_cast<std::size_t>(os) * stride, std::uint8_t{0});
      }
    }
  }
  TAreaSequenceLine& areas = _areaBuf->getLine(os == 1 ? 1 : os + s);
  for (TAreaSequence& a : areas) a.clear();
  if (_useAlpha) _alphaBuffer->clear();
  TMinMax& range = _MinMaxBuf[static_cast<std::size_t>(os == 1 ? y & 1 : 2 * os + s)];
  range = TMinMax{_lineWidth, 0};

  if (!pending) drawSpans(row, bytes, areas, range);
  if (_drawLines && (os == 1 || _startLine < y)) drawEdgeLines(y, s, row, bytes);
  if (_transparent) drawHiddenEdges(y, row, bytes, pending);
  if (_points) drawPoints(y, s, row, bytes);
  if (!pending) stepTriangles();

  bool done;
  if (os == 1)
    done = !rowsRemain() || y + 1 >= _DIB->dibHeight;
  else
    done = _pendingLines >= 2 * os;
  if (os == 1)
    _areaBuf->swap();
  else if (s == os - 1 || done)
    resolveBlock(y);
  ++Iterator;
  doUpdate();
  return done;
}

// ---- identifier maps and shadows ---------------------------------------------------------------

void TScanProcess::shadowMapTask() {
  beginSlice();
  do {
    const std::int32_t y = Iterator;
    beginRow();
    auto* pixels = reinterpret_cast<std::uint32_t*>(_DIB->scanLine(y));
    forEachActive([&](const TActiveTriangle& active) {
      const auto [x0, x1] = active.span(_lineWidth);
      double z = active.OoZ.at(static_cast<double>(x0), y);
      for (std::int64_t x = x0; x < x1; ++x, z += active.OoZ.dX) {
        double& stored = _zBuffer[static_cast<std::size_t>(x)];
        if (!(z <= stored)) continue;
        stored = z;
        std::memcpy(pixels + x, &active.triangle->faceID, sizeof(std::uint32_t));
      }
    });
    stepTriangles();
    ++Iterator;
    doUpdate();
    if (!rowsRemain() || Iterator >= _DIB->dibHeight) {
      finishTask();
      return;
    }
  } while (!rowSliceOver());
}

// The shadow of this light at a pixel in three channels, 0 lit to 256 dark, coloured by the light's
// picture when it has one.
void TScanProcess::shadowOf(const TTriangleInfo& info, double x, double y,
                            std::array<std::int32_t, 3>& channels) {
  std::int32_t shadow = 0;
  if (_shadowDIB) {
    const double q = info.sgQ.at(x, y);
    if (_perspective ? !(q < -0.0001) : !(q > 0.0001)) {
      channels = {256, 256, 256};
      return;
    }
    const double u = info.sgS.at(x, y) / q, v = info.sgT.at(x, y) / q;
    const TDIB& map = *_shadowDIB;
    const std::int64_t col = Nearest(map.dibWidth * u);
    const std::int64_t row = map.dibHeight - Nearest(map.dibHeight * v);
    auto idAt = [&map](std::int64_t c, std::int64_t r, std::uint32_t& id) {
      if (c < 0 || r < 0 || c >= map.dibWidth || r >= map.dibHeight) return false;
      std::memcpy(&id, map.scanLine(static_cast<std::int32_t>(r)) + c * 4, sizeof id);
      return true;
    };
    const std::uint32_t face = info.triangle->faceID;
    std::uint32_t id = 0;
    if (_shadowRadius < 1) {
      shadow = idAt(col, row, id) && id == face ? 0 : 256;
    } else {
      const std::int64_t r = _shadowRadius;
      std::int64_t shadowing = 0;
      for (std::int64_t dy = -r; dy <= r; ++dy)
        for (std::int64_t dx = -r; dx <= r; ++dx) {
          // A neighbouring face of the same owner (one apart) does not shadow.
          if (!idAt(col + dx, row + dy, id) ||
              (id != 0 && std::abs(std::int64_t{id} - std::int64_t{face}) >= 2))
            ++shadowing;
        }
      shadow = static_cast<std::int32_t>(256 * shadowing / ((2 * r + 1) * (2 * r + 1)));
    }
    if (_lightDIB) {
      const TDIB& picture = *_lightDIB;
      const std::int64_t lc = Nearest(picture.dibWidth * u), lr = Nearest(picture.dibHeight * v);
      if (lc < 0 || lr < 0 || lc >= picture.dibWidth || lr >= picture.dibHeight) {
        channels = {256, 256, 256};
      } else {
        const TBGRA c = GetPixel(picture.scanLine(static_cast<std::int32_t>(lr)), picture.dibByteCount, lc);
        channels = {std::max(256 - c.B_byte, shadow), std::max(256 - c.G_byte, shadow),
                    std::max(256 - c.R_byte, shadow)};
      }
      return;
    }
  }
  channels = {shadow, shadow, shadow};
}

// Adds the light of block y's rows to the accumulation bitmap, with a little noise against banding.
void TScanProcess::shadowBlock(std::int32_t y) {
  const std::int32_t os = _oversample;
  const std::int32_t out = y / os;
  const auto* line = reinterpret_cast<const std::uint16_t*>(_lineBuffer.data());
  const std::size_t stride = static_cast<std::size_t>(_lineWidth) * 3;
  if (out < _DIB->dibHeight && _minX < _maxX) {
    const std::int32_t from = _minX / os, to = (_maxX + os - 1) / os;
    auto* target = reinterpret_cast<std::uint16_t*>(_DIB->scanLine(out));
    const std::uint32_t area = static_cast<std::uint32_t>(os * os);
    for (std::int32_t px = from; px < to; ++px) {
      std::array<std::uint32_t, 3> sums{};
      for (std::int32_t dy = 0; dy < os; ++dy)
        for (std::int32_t dx = 0; dx < os; ++dx)
          for (std::size_t c = 0; c < 3; ++c)
            sums[c] +=
                line[static_cast<std::size_t>(dy) * stride + static_cast<std::size_t>(px * os + dx) * 3 + c];
      const std::uint32_t total = sums[0] + sums[1] + sums[2];
      const std::uint32_t noise =
          total == 0 ? 0 : static_cast<std::uint32_t>(_random() % total) / (25 * area);
      std::uint16_t* pixel = target + static_cast<std::size_t>(px) * 3;
      for (std::size_t c = 0; c < 3; ++c) {
        std::uint16_t v = pixel[c];
        v = static_cast<std::uint16_t>(v + _lightStrength * (sums[c] / area));
        pixel[c] = static_cast<std::uint16_t>(v + noise);
      }
    }
  }
}

void TScanProcess::shadowTask() {
  const std::int32_t os = _oversample;
  auto* line = reinterpret_cast<std::uint16_t*>(_lineBuffer.data());
  const std::size_t stride = static_cast<std::size_t>(_lineWidth) * 3;
  beginSlice();
  do {
    const std::int32_t y = Iterator;
    const std::int32_t s = y % os;
    if (s == 0) {
      std::fill(_lineBuffer.begin(), _lineBuffer.end(), std::uint8_t{0});
      _minX = _lineWidth;
      _maxX = 0;
    }
    beginRow();
    std::uint16_t* row = line + static_cast<std::size_t>(s) * stride;
    forEachActive([&](const TActiveTriangle& active) {
      const TTriangleInfo& info = _slots[static_cast<std::size_t>(active.slot)];
      const auto [x0, x1] = active.span(_lineWidth);
      if (x0 >= x1) return;
      _minX = std::min(_minX, static_cast<std::int32_t>(x0));
      _maxX = std::max(_maxX, static_cast<std::int32_t>(x1));
      const bool light = info.triangle->has(tfLight);
      double z = info.OoZ.at(static_cast<double>(x0), y);
      std::array<std::uint16_t, 3> values{};
      for (std::int64_t x = x0; x < x1; ++x, z += info.OoZ.dX) {
        if (x == x0 || x % _subSample == 0) {
          const auto fx = static_cast<double>(x);
          const std::int64_t a = std::clamp<std::int64_t>(Nearest(65536 * info.S.at(fx, y)), 0, 65536);
          const std::int64_t d = std::clamp<std::int64_t>(Nearest(65536 * info.SG.at(fx, y)), 0, 65536);
          std::array<std::int32_t, 3> channels{};
          shadowOf(info, fx, y, channels);
          for (std::size_t c = 0; c < 3; ++c) {
            const std::int64_t v =
                light ? 0 : (((ScanSettings.lightAmbient * a) / 256) * 256 + (256 - channels[c]) * d) >> 16;
            values[c] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 1, 65535));
          }
        }
        double& stored = _zBuffer[static_cast<std::size_t>(x)];
        if (!(z <= stored)) continue;
        stored = z;
        std::memcpy(row + static_cast<std::size_t>(x) * 3, values.data(), sizeof values);
      }
    });
    stepTriangles();
    const bool done = !rowsRemain() || Iterator + 1 >= _DIB->dibHeight * os;
    if (s == os - 1 || done) shadowBlock(y);
    ++Iterator;
    doUpdate();
    if (done) {
      finishTask();
      return;
    }
  } while (!rowSliceOver());
}

}  // namespace quorix
