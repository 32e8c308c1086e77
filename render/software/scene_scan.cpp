/*
 * Turns a tree of scene entities and the walls of a room into screen triangles and pixel lines,
 * and also draws the selection boxes, grid, handles and text labels around them. ScanEntity walks
 * the tree, passing visibility, selection, mute and collision state down to the children, and
 * hands flat parts and meshed shapes to a scanner class each. The scanners carry points from world
 * to observer to view space, compute depth, texture and shading there, clip, map to the window and
 * cut the faces into triangles. The order matters, because texture and shading need the unclipped
 * points and triangulation needs the numbering given by the window mapping. Surfaces are told
 * apart by area numbers drawn from one shared counter, and brightness follows the shared scan
 * settings.
 */
#include "render/software/scene_scan.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "core/base/exceptions.h"
#include "core/config/config_intf.h"
#include "core/view/view3d.h"
#include "render/data/renderer_handles.h"
#include "render/data/renderer_lines.h"
#include "render/data/scan_geometry.h"
#include "render/data/scan_helpers.h"
#include "scene/container/figures_container.h"
#include "scene/entities/entity_tags.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/meshes/mesh_iterator.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

namespace {

// Model lengths and boxes are multiplied by this before they meet the view's matrices, which work
// on view units.
constexpr double ViewUnits = 1 / ModelUnitsPerViewUnit;
// Contours longer than this are cut: the rest of the outline is dropped.
constexpr std::int32_t MaxContourPoints = 2000;

// Shared by every scan and not reset here, so numbers keep rising from one scan to the next. The
// first NextArea returns 1, and the unsigned value wraps to 0 after its maximum.
std::atomic<std::uint32_t> AreaCounter{0};

// The room keeps its walls in the plug-in order; the scan walks them in box-face order.
constexpr std::array<TNWall, 6> WallOfFace = {wallW, wallFloor, wallN, wallE, wallCeil, wallS};

// The red part sits in the lowest byte and blue in the third, so 0x0000FF becomes pure red and
// 0xFF0000 pure blue. The top byte is dropped.
QColor ToQColor(TColor color) {
  const auto gdi = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(gdi & 0xFF), static_cast<int>((gdi >> 8) & 0xFF),
                static_cast<int>((gdi >> 16) & 0xFF));
}

// Divides by w first, since the window scaling expects ordinary coordinates. The input must
// therefore be a view-space point that has not been divided yet.
TVector_4 MapToWindow(const TViewInfo& view, const TVector_4& point) {
  return TransformVector(view.scaleMtx, Dehomogenize(point));
}

void AppendLine(TPolyline& strip, const TViewInfo& view, const TVector_4& a, const TVector_4& b) {
  const TVector_4 p = MapToWindow(view, a);
  const TVector_4 q = MapToWindow(view, b);
  // A point that divides to infinity or NaN has no integer pixel, so the line is dropped before a
  // strip entry is taken for it.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
  TLine& line = strip.next();
  line.x0 = static_cast<std::int32_t>(std::nearbyint(p.x));
  line.y0 = static_cast<std::int32_t>(std::nearbyint(p.y));
  line.x1 = static_cast<std::int32_t>(std::nearbyint(q.x));
  line.y1 = static_cast<std::int32_t>(std::nearbyint(q.y));
}

// Divides the face's points by w, maps them to pixels and numbers them.
void MapFace(TFaceInfo& face, const TViewInfo& view) {
  // The numbers in Ix run from 0 to edgeCount - 1 after clipping. TriangulateFace relies on them
  // to tell outline edges from the diagonals it adds, so this has to run before it.
  for (std::int32_t i = 0; i < face.edgeCount; ++i) {
    TPointInfo& p = face.edges[static_cast<std::size_t>(i)];
    p.point = MapToWindow(view, p.point);
    p.Ix = i;
  }
}

// Σ (y_i + y_i+1)(x_i+1 - x_i): negative for a face turned to the viewer.
double SignedArea(const TFaceInfo& face) {
  double sum = 0;
  for (std::int32_t i = 0; i < face.edgeCount; ++i) {
    const TVector_4& a = face.edges[static_cast<std::size_t>(i)].point;
    const TVector_4& b = face.edges[static_cast<std::size_t>((i + 1) % face.edgeCount)].point;
    sum += (a.y + b.y) * (b.x - a.x);
  }
  return sum;
}

// Each segment must have its ends strictly on opposite sides of the other one. The tolerance makes
// touching ends and collinear segments count as not crossing, so contours that merely touch a
// diagonal do not block it.
bool SegmentsCross(const TVector_4& a, const TVector_4& b, const TVector_4& c, const TVector_4& d) {
  constexpr double tolerance = 1e-10;
  auto side = [](const TVector_4& p, const TVector_4& q, const TVector_4& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  return ((d1 > tolerance && d2 < -tolerance) || (d1 < -tolerance && d2 > tolerance)) &&
         ((d3 > tolerance && d4 < -tolerance) || (d3 < -tolerance && d4 > tolerance));
}

bool DiagonalCrossesFace(const std::vector<TPointInfo>& points, std::size_t i, std::size_t k) {
  const std::size_t n = points.size();
  for (std::size_t e = 0; e < n; ++e) {
    const std::size_t f = (e + 1) % n;
    // Edges that start or end at i or k share a point with the diagonal and would meet it there
    // without really crossing it.
    if (e == i || e == k || f == i || f == k) continue;
    if (SegmentsCross(points[i].point, points[k].point, points[e].point, points[f].point)) return true;
  }
  return false;
}

bool PointInsideEar(const std::vector<TPointInfo>& points, std::size_t i, std::size_t j, std::size_t k) {
  const TVector_4 &a = points[i].point, &b = points[j].point, &c = points[k].point;
  auto side = [](const TVector_4& p, const TVector_4& q, const TVector_4& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  for (std::size_t m = 0; m < points.size(); ++m) {
    if (m == i || m == j || m == k) continue;
    const TVector_4& p = points[m].point;
    const double s1 = side(a, b, p), s2 = side(b, c, p), s3 = side(c, a, p);
    // The three signs must agree, in either direction, so the test works for both windings. A
    // point exactly on the ear's border gives a zero and does not count as inside.
    if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0)) return true;
  }
  return false;
}

std::vector<TVector_4> Transformed(const TMatrix_4x4& m, const TVector4Array& points, std::size_t count) {
  std::vector<TVector_4> result(count);
  for (std::size_t i = 0; i < count; ++i) result[i] = TransformVector(m, points[i]);
  return result;
}

// Clips (unless the entity lies wholly inside), maps and appends the lines.
void AppendClippedLines(TPolyline& strip, const TViewInfo& view, TCubeInfo& cube, bool allInside) {
  // A false result from the clipper means that nothing of the batch is appended.
  if (!allInside && !ClipCubeLines(cube)) return;
  for (std::int32_t i = 0; i < cube.ciLineCount; ++i) {
    const TLineInfo& line = cube.ciLines[static_cast<std::size_t>(i)];
    AppendLine(strip, view, line.liStartPoint, line.liEndPoint);
  }
}

void AddCubeLine(TCubeInfo& cube, const TVector_4& a, const TVector_4& b) {
  // Room is made for the index about to be written, and the count goes up only with the write.
  ReserveCubeLines(cube, cube.ciLineCount);
  cube.ciLines[static_cast<std::size_t>(cube.ciLineCount++)] = {a, b};
}

// State handed down the entity tree. It is passed by value, so what a group sets for its children
// does not leak to its siblings.
struct TWalk {
  bool collision = false;
  bool allInside = false;
  bool mute = false;
  bool selected = false;
};

// What every face of a part shares; the face index and the area are the face's own.
TFaceAttributes PartAttributes(TPart& part, const TScanContext& context, const TWalk& walk,
                               std::int32_t facing, double alpha) {
  TFaceAttributes a;
  a.facing = facing;
  a.mute = walk.mute;
  a.alpha = alpha;
  a.glass = part.getIsTransparent();
  a.collision = walk.collision;
  a.selected = part.getInsideSelection();
  a.light = IsLightEntity(&part);
  a.material = part.getTexture();
  a.owner = &part;
  // Without an ordinal table the owners all get 0.
  a.ownerOrdinal = context.ordinals ? context.ordinals->ordinal(&part) : 0;
  return a;
}

double ImageScale(ITextureImage* image, bool horizontal) {
  // A result of 0 tells the callers that there is no fixed resolution, and they then stretch the
  // image over the whole span instead.
  if (image == nullptr) return 0;
  return horizontal ? image->getResolutionX() : image->getResolutionY();
}

// Scans one flat part: a contour with a top, a bottom and a ring of sides. Side i stands between
// contour points i and i + 1, wrapping at the end, and the sides, their flags and the attributes
// are shared by the steps of one run. The context is kept by reference and must outlive the
// object.
class TFlatScan {
 public:
  TFlatScan(TDiagonalBase& part, const TScanContext& context, const TWalk& walk)
      : _part(part), _context(context), _view(*context.view), _walk(walk) {}

  void run();

 private:
  void prepareCapFace(TFaceInfo& face, const TVector_4& origin, double uSize, double vSize);
  void smoothSideNormals();
  void mapSideTextures();
  void fillFace(TFaceInfo& face, bool skipTests, bool front);

  // The corner after a side is sharp if either neighbour says so: the side through its next flag,
  // or the following side through its previous flag.
  bool sharpAfter(std::size_t side) const { return _next[side] || _prev[(side + 1) % _n]; }

  TDiagonalBase& _part;
  const TScanContext& _context;
  const TViewInfo& _view;
  TWalk _walk;
  std::size_t _n = 0;
  TBooleanArray _prev, _next;
  std::vector<TFaceInfo> _sides;
  IPtr<ITextureImage> _image;
  TFaceAttributes _attributes;
};

// Fetches the contour, emits its lines, then builds top, bottom and sides. The normals of all
// sides are needed before smoothing, and the facing of all sides before any is filled, which is
// why the sides are passed over several times.
void TFlatScan::run() {
  double alpha = 0;
  if (IPropertySet* properties = _part.getProperties())
    alpha = ParseLocaleFloat(properties->getValue(".entity.transparency"));

  TPartGeometry g;
  const std::int32_t count = _part.getGeometry(_part.LOD, ViewUnits, g, _part.getMatrix(), false);
  // Fewer than three points enclose no area, so neither lines nor faces are made.
  if (count < 3) return;
  _n = static_cast<std::size_t>(std::min(count, MaxContourPoints));
  _prev = g.PrevUnConforms;
  _next = g.NextUnConforms;
  // Flags missing for some points are filled with false, which means a smooth corner, so the
  // indexing below stays within range.
  _prev.resize(_n, false);
  _next.resize(_n, false);

  // The observer-space points are kept beside the view-space ones, because depth and side lengths
  // are measured in them.
  const std::vector<TVector_4> topObs = Transformed(_view.observerMtx, g.TopVertices, _n);
  const std::vector<TVector_4> bottomObs = Transformed(_view.observerMtx, g.BottomVertices, _n);
  const std::vector<TVector_4> top = Transformed(_view.viewMtx, {topObs.begin(), topObs.end()}, _n);
  const std::vector<TVector_4> bottom = Transformed(_view.viewMtx, {bottomObs.begin(), bottomObs.end()}, _n);

  // A missing strip switches off the outline for that kind of part. Each contour point adds three
  // lines: top, bottom and the upright between them.
  if (TPolyline* strip = _walk.selected ? _context.selectedLines : _context.otherLines) {
    TCubeInfo cube;
    for (std::size_t i = 0; i < _n; ++i) {
      const std::size_t j = (i + 1) % _n;
      AddCubeLine(cube, top[i], top[j]);
      AddCubeLine(cube, bottom[i], bottom[j]);
      AddCubeLine(cube, top[i], bottom[i]);
    }
    AppendClippedLines(*strip, _view, cube, _walk.allInside);
  }
  // Leaving here means that a lines-only scan uses up no area numbers.
  if (_context.linesOnly) return;

  _attributes = PartAttributes(_part, _context, _walk, 1, alpha);
  ITexture* texture = _part.getTexture();
  _image = texture ? texture->getImage(textureDiffuseMap) : nullptr;
  const std::vector<TVector_4> topTxt = Transformed(g.Tm, g.TopVertices, _n);
  const std::vector<TVector_4> bottomTxt = Transformed(g.Tm, g.BottomVertices, _n);
  const bool perspective = _view.getPerspect();
  auto point = [&](const std::vector<TVector_4>& view, const std::vector<TVector_4>& obs,
                   const TVector4Array& world, const std::vector<TVector_4>& txt, std::size_t i,
                   bool visible) {
    // The depth is set here at once, because the texture steps multiply by OoW later.
    TPointInfo p;
    p.point = view[i];
    p.pointOrg = world[i];
    p.PointShd = obs[i];
    p.PointTxt = txt[i];
    p.edgeVisible = visible;
    p.edgeAA = visible;
    SetPointDepth(p, perspective);
    return p;
  };

  std::uint32_t m = 0;
  TFaceInfo cap;
  cap.edges.reserve(_n);
  for (std::size_t i = 0; i < _n; ++i)
    cap.edges.push_back(point(top, topObs, g.TopVertices, topTxt, i, true));
  cap.edgeCount = static_cast<std::int32_t>(_n);
  cap.faceIx = NextArea();
  cap.faceID = m++;
  // The top and the bottom may be concave, so each is prepared and triangulated with the full ear
  // tests. Their face indices are 0 and 1, and side i gets i + 2.
  prepareCapFace(cap, TransformVector(g.Tm, g.Tp), g.Ty, -g.Tx);

  TFaceInfo base;
  base.edges.reserve(_n);
  // Walked backwards so that the bottom winds the other way from the top and its normal points
  // away from the part. The sign of the last size passed below changes with it, which mirrors the
  // texture.
  for (std::size_t i = _n; i-- > 0;)
    base.edges.push_back(point(bottom, bottomObs, g.BottomVertices, bottomTxt, i, true));
  base.edgeCount = static_cast<std::int32_t>(_n);
  base.faceIx = NextArea();
  base.faceID = m++;
  prepareCapFace(base, TransformVector(g.Tm, g.Tb), g.Ty, g.Tx);

  // Sides joined by a smooth corner share an area number, and a new one is taken after each sharp
  // corner. A four-sided contour with sharp corners throughout thus gives its sides four different
  // numbers.
  std::uint32_t area = NextArea();
  _sides.assign(_n, TFaceInfo());
  for (std::size_t i = 0; i < _n; ++i) {
    const std::size_t j = (i + 1) % _n;
    TFaceInfo& side = _sides[i];
    // A point's edge flag belongs to the edge that arrives at it: point 0 has the upright at i, 1
    // the bottom edge, 2 the upright at j and 3 the top edge. The upright at i starts hidden
    // because the neighbouring side draws it as its own point 2.
    side.edges = {point(bottom, bottomObs, g.BottomVertices, bottomTxt, i, false),
                  point(bottom, bottomObs, g.BottomVertices, bottomTxt, j, true),
                  point(top, topObs, g.TopVertices, topTxt, j, sharpAfter(i)),
                  point(top, topObs, g.TopVertices, topTxt, i, true)};
    side.edgeCount = 4;
    side.faceID = m++;
    side.faceIx = area;
    side.prevUnconformity = _prev[i];
    side.nextUnconformity = _next[i];
    // A side without a usable normal keeps its place in the list, since the neighbours find sides
    // by contour position.
    if (!CalcFaceNormal(side)) side.faceNormal = TVector_4();
    if (sharpAfter(i)) area = NextArea();
  }
  // Smoothing must come before the shading below, which reads the point normals. Texture mapping
  // must come before clipping, as it measures the four original corners.
  smoothSideNormals();
  mapSideTextures();

  // Which sides face the viewer decides the silhouette, so every side is projected first. One
  // face's storage serves every projection.
  TFaceInfo face;
  std::vector<bool> visible(_n);
  for (std::size_t i = 0; i < _n; ++i) {
    TFaceInfo& side = _sides[i];
    for (std::int32_t k = 0; k < 4; ++k) {
      TPointInfo& p = side.edges[static_cast<std::size_t>(k)];
      // Written to the stored side and not to the copy, so the second pass picks it up as well.
      p.shading = ShadePoint(_view, p.normal);
    }
    face = side;
    try {
      // Zero points make MapFace do nothing and leave the side marked as not facing the viewer.
      // The same goes for a side the clipper fails on.
      if (!_walk.allInside && !ClipFace(face, true)) face.edgeCount = 0;
    } catch (const EClip3DError&) {
      face.edgeCount = 0;
    }
    MapFace(face, _view);
    visible[i] = face.edgeCount > 2 && SignedArea(face) < 0;
  }
  for (std::size_t i = 0; i < _n; ++i) {
    const std::size_t j = (i + 1) % _n;
    // An upright between a side that faces the viewer and one that does not is part of the
    // silhouette and gets an edge even at a smooth corner. The facing side carries it: its point 2
    // if it comes first, its point 0 if it comes second.
    if (visible[i] == visible[j]) continue;
    if (visible[i])
      _sides[i].edges[2].edgeVisible = _sides[i].edges[2].edgeAA = true;
    else
      _sides[j].edges[0].edgeVisible = _sides[j].edges[0].edgeAA = true;
  }
  for (std::size_t i = 0; i < _n; ++i) {
    // The working copy was overwritten by the other sides, so each one is copied and clipped
    // again, now with the silhouette flags set.
    face = _sides[i];
    try {
      if (!_walk.allInside && !ClipFace(face, true)) continue;
    } catch (const EClip3DError&) {
      continue;
    }
    MapFace(face, _view);
    // A clipped quad can be cut as a plain fan, so the ear tests are skipped.
    fillFace(face, true, visible[i]);
  }
}

// Sets normal, texture and shading for the top or bottom, then clips, maps and fills it. A face
// without a normal, or one the clipper rejects, adds no triangles.
void TFlatScan::prepareCapFace(TFaceInfo& face, const TVector_4& origin, double uSize, double vSize) {
  if (!CalcFaceNormal(face)) return;
  const double width = _image ? _image->getWidth() : 0;
  const double height = _image ? _image->getHeight() : 0;
  for (std::int32_t i = 0; i < face.edgeCount; ++i) {
    TPointInfo& p = face.edges[static_cast<std::size_t>(i)];
    p.normal = face.faceNormal;
    // The distance from the texture origin, as a share of the texture size, gives the image
    // position. With an image 256 wide and a size of 2, a point 0.5 from the origin lands at 256 *
    // 0.5 / 2 = 64, which is then multiplied by OoW. A size of 0 or a missing image gives 0.
    p.UoW = uSize != 0 ? width * (p.PointTxt.x - origin.x) / uSize * p.OoW : 0;
    p.VoW = vSize != 0 ? height * (p.PointTxt.y - origin.y) / vSize * p.OoW : 0;
    p.shading = ShadePoint(_view, p.normal);
  }
  try {
    if (!_walk.allInside && !ClipFace(face, true)) return;
  } catch (const EClip3DError&) {
    return;
  }
  MapFace(face, _view);
  // The facing is decided from the mapped points. A face seen exactly edge-on has area 0 and
  // counts as front.
  fillFace(face, false, !(SignedArea(face) > 0));
}

// Works corner by corner: a is the side before it and b the side after it. With no flags set, both
// get the normalised sum of the two face normals, so (1,0,0) and (0,1,0) meet at about
// (0.71,0.71,0). A side flagged as sharp on its own end keeps its face normal there.
void TFlatScan::smoothSideNormals() {
  for (std::size_t i = 0; i < _n; ++i) {
    const std::size_t j = (i + 1) % _n;
    TFaceInfo& a = _sides[i];
    TFaceInfo& b = _sides[j];
    TVector_4 sum;
    if (!_prev[j]) sum = AddVectors(sum, a.faceNormal);
    if (!_next[i]) sum = AddVectors(sum, b.faceNormal);
    TVector_4 smooth;
    if (!TryNormalizeVector(sum, smooth)) smooth = a.faceNormal;
    // Points 1 and 2 are the far upright of a side, 0 and 3 the near one. Both ends of an upright
    // get the same normal.
    a.edges[1].normal = a.edges[2].normal = _next[i] ? a.faceNormal : smooth;
    b.edges[0].normal = b.edges[3].normal = _prev[j] ? b.faceNormal : smooth;
  }
}

// Lays the texture along each run of smoothly joined sides as if the run were unrolled flat, so
// that the image does not restart at a smooth corner.
void TFlatScan::mapSideTextures() {
  std::size_t start = 0;
  bool corner = false;
  // Starting just after a sharp corner keeps a run from being split where the contour begins. If
  // there is no sharp corner, the single run starts at side 0 and goes all the way round.
  for (std::size_t i = 0; i < _n && !corner; ++i) {
    if (sharpAfter(i)) {
      start = (i + 1) % _n;
      corner = true;
    }
  }
  // Brings any count of quarter turns, negative ones included, into 0 to 3; -1 becomes 3. Only odd
  // turns matter here, as they swap u and v.
  const std::int32_t rotation = ((_part.getOldMatRot() % 4) + 4) % 4;
  const bool quarter = rotation % 2 == 1;
  std::size_t done = 0;
  while (done < _n) {
    // One run of smoothly joined sides, unrolled along the bottom edges.
    std::vector<std::size_t> run;
    // With four sides and sharp corners after 0 and 2, start is 1 and the runs are {1, 2} and {3,
    // 0}. The done counter ends the loop even when no sharp corner does.
    for (std::size_t i = (start + done) % _n; done < _n; i = (i + 1) % _n) {
      run.push_back(i);
      ++done;
      if (sharpAfter(i)) break;
    }
    std::vector<std::array<double, 2>> extents;
    double length = 0, tallest = 0;
    for (const std::size_t i : run) {
      const auto& e = _sides[i].edges;
      // Lengths are taken in observer space, before the view projection, so distance from the
      // viewer does not shrink them.
      const double width = VectorLength(SubtractVectors(e[1].PointShd, e[0].PointShd));
      const double height = VectorLength(SubtractVectors(e[2].PointShd, e[1].PointShd));
      extents.push_back({width, height});
      length += width;
      tallest = std::max(tallest, height);
    }
    double uScale = 1, vScale = 1;
    if (_image) {
      // After a quarter turn u runs up the side and v along the run, so the spans are exchanged to
      // match the swap below.
      const double spanU = quarter ? tallest : length;
      const double spanV = quarter ? length : tallest;
      uScale = ImageScale(_image.get(), true);
      vScale = ImageScale(_image.get(), false);
      // Without a fixed resolution the image is stretched once over the run. For widths 3 and 5
      // and an image 256 wide the scale is 256 / 8 = 32, so the second side goes from 96 to 256.
      if (uScale == 0) uScale = spanU != 0 ? _image->getWidth() / spanU : 0;
      if (vScale == 0) vScale = spanV != 0 ? _image->getHeight() / spanV : 0;
    }
    double u0 = 0;
    for (std::size_t r = 0; r < run.size(); ++r) {
      auto& e = _sides[run[r]].edges;
      const double width = extents[r][0], height = extents[r][1];
      const std::array<std::array<double, 2>, 4> uv = {
          {{u0, 0}, {u0 + width, 0}, {u0 + width, height}, {u0, height}}};
      for (std::size_t k = 0; k < 4; ++k) {
        double u = uv[k][0], v = uv[k][1];
        if (quarter) std::swap(u, v);
        if (_part.getFlip()) u = -u;
        e[k].UoW = u * uScale * e[k].OoW;
        e[k].VoW = v * vScale * e[k].OoW;
      }
      // The next side continues where this one ended.
      u0 += width;
    }
  }
}

// Fills in the two attributes that differ from face to face. The triangle list must be present
// here, whereas a lines-only scan returns before it is needed.
void TFlatScan::fillFace(TFaceInfo& face, bool skipTests, bool front) {
  _attributes.faceIndex = face.faceID;
  _attributes.area = face.faceIx;
  TriangulateFace(face, skipTests, front, *_context.triangles, _attributes);
}

// One triangle or quad of a mesh; false (the face is skipped) for an index outside the vertices.
template <std::size_t N>
bool MeshFace(const std::int32_t (&stored)[N], std::size_t vertexCount, std::array<std::size_t, N>& indices,
              std::array<bool, N>& visible) {
  for (std::size_t k = 0; k < N; ++k) {
    // A negative entry holds the complement of the index and marks the edge as visible: -6 stands
    // for vertex 5 with a visible edge, 5 for the same vertex with a hidden one.
    const std::int32_t v = stored[k] < 0 ? ~stored[k] : stored[k];
    if (v < 0 || static_cast<std::size_t>(v) >= vertexCount) return false;
    indices[k] = static_cast<std::size_t>(v);
    visible[k] = stored[k] < 0;
  }
  return true;
}

// Scans one meshed shape. The vertices are transformed once for the whole mesh, and the triangles
// and quads then refer to them by index, both for the outline and for the fill.
class TMeshScan {
 public:
  TMeshScan(TMeshedShape& part, const TScanContext& context, const TWalk& walk)
      : _part(part), _context(context), _view(*context.view), _walk(walk) {}

  void run();

 private:
  template <std::size_t N>
  void face(const std::int32_t (&stored)[N]);
  template <std::size_t N>
  void outline(const std::int32_t (&stored)[N], TCubeInfo& cube);

  TMeshedShape& _part;
  const TScanContext& _context;
  const TViewInfo& _view;
  TWalk _walk;
  IPtr<IProgressiveMesh> _mesh;
  std::int32_t _firstVertex = 0;
  std::vector<TVector_4> _world, _normals, _obs, _points;
  TMeshFlags _flags = 0;
  TFaceAttributes _attributes;
  double _imageWidth = 0, _imageHeight = 0;
};

void TMeshScan::run() {
  double alpha = 0;
  if (IPropertySet* properties = _part.getProperties())
    alpha = ParseLocaleFloat(properties->getValue(".entity.transparency"));
  _mesh = _part.getMesh();
  if (!_mesh) return;
  IPtr<IMeshIterator> iterator = CreateMeshIterator(_mesh.get(), static_cast<float>(_part.LOD));
  // The point arrays start at the iterator's vertex window, while getVertex counts from the start
  // of the mesh. This offset joins the two when texture coordinates are read.
  _firstVertex = iterator->getWindow()._vertices._first;
  TMatrix_4x4 placement = _part.getMatrix();
  ScaleMatrix(placement, ViewUnits, ViewUnits, ViewUnits);
  const TVector4Array points = iterator->getPoints();
  const TVector4Array normals = iterator->getNormals(static_cast<float>(_part.mirrorFix()));
  // The smaller count bounds all four arrays, so MeshFace can check an index against any one of
  // them.
  const std::size_t count = std::min(points.size(), normals.size());
  _world.resize(count);
  _normals.resize(count);
  _obs.resize(count);
  _points.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    _world[i] = TransformVector(placement, points[i]);
    // The placement includes the unit scale, so these normals are not of unit length; they are
    // normalised in face().
    _normals[i] = TransformVector(placement, normals[i]);
    _obs[i] = TransformVector(_view.observerMtx, _world[i]);
    _points[i] = TransformVector(_view.viewMtx, _obs[i]);
  }

  if (TPolyline* strip = _walk.selected ? _context.selectedLines : _context.otherLines) {
    TCubeInfo cube;
    TMeshTriangle triangle;
    while (iterator->nextTriangle(triangle)) outline(triangle._vertices, cube);
    TMeshQuad quad;
    while (iterator->nextQuad(quad)) outline(quad._vertices, cube);
    AppendClippedLines(*strip, _view, cube, _walk.allInside);
    // The outline has used up the iterator, so without the reset the fill below would find no
    // faces.
    iterator->reset();
  }
  if (_context.linesOnly) return;

  _flags = EntityMeshFlags(_part);
  if (ITexture* texture = _part.getTexture()) {
    if (IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap)) {
      _imageWidth = image->getWidth();
      _imageHeight = image->getHeight();
    }
  }
  // The whole mesh is one area: only its silhouette against other surfaces is outlined.
  _attributes = PartAttributes(_part, _context, _walk, 2, alpha);
  _attributes.area = CurrentArea();
  TMeshTriangle triangle;
  while (iterator->nextTriangle(triangle)) face(triangle._vertices);
  TMeshQuad quad;
  while (iterator->nextQuad(quad)) face(quad._vertices);
  // Moves the counter on after use, so that the next mesh, which also reads the current number,
  // gets a different one.
  NextArea();
}

template <std::size_t N>
void TMeshScan::outline(const std::int32_t (&stored)[N], TCubeInfo& cube) {
  std::array<std::size_t, N> indices;
  std::array<bool, N> visible;
  if (!MeshFace(stored, _points.size(), indices, visible)) return;
  // Adds each edge of the face whatever its visible flag says, so an edge shared by two faces goes
  // in twice.
  for (std::size_t k = 0; k < N; ++k) AddCubeLine(cube, _points[indices[k]], _points[indices[(k + 1) % N]]);
}

template <std::size_t N>
void TMeshScan::face(const std::int32_t (&stored)[N]) {
  std::array<std::size_t, N> indices;
  std::array<bool, N> visible;
  if (!MeshFace(stored, _points.size(), indices, visible)) return;
  const bool perspective = _view.getPerspect();
  TFaceInfo info;
  info.edgeCount = static_cast<std::int32_t>(N);
  info.edges.resize(N);
  for (std::size_t k = 0; k < N; ++k) {
    const std::size_t v = indices[k];
    TPointInfo& p = info.edges[k];
    p.point = _points[v];
    p.pointOrg = _world[v];
    p.PointShd = _obs[v];
    p.edgeVisible = visible[k];
    p.edgeAA = true;
    const half2 uv = _mesh->getVertex(_firstVertex + static_cast<std::int32_t>(v))._texcoord;
    // Texture coordinates from 0 to 1 are spread over the pixel indices: 0.5 in an image 256 wide
    // gives 255 * 0.5 = 127.5.
    p.UoW = (_imageWidth - 1) * uv.x;
    p.VoW = (_imageHeight - 1) * uv.y;
  }
  try {
    if (!CalcFaceNormal(info)) return;
    if (_flags & meshInvertNormals) info.faceNormal = NegateVector(info.faceNormal);
    for (std::size_t k = 0; k < N; ++k) {
      TPointInfo& p = info.edges[k];
      SetPointDepth(p, perspective);
      if (_flags & meshSwapTexture) {
        // u is saved first because its place is overwritten by v. Both are multiplied by OoW, as
        // for the flat parts.
        const double u = p.UoW;
        p.UoW = p.VoW * p.OoW;
        p.VoW = u * p.OoW;
      } else {
        p.UoW *= p.OoW;
        p.VoW *= p.OoW;
      }
      TVector_4 normal;
      // The face normal stands in when the flag asks for it or when the vertex normal has no
      // length to normalise.
      p.normal = (_flags & meshFaceNormals) || !TryNormalizeVector(_normals[indices[k]], normal)
                     ? info.faceNormal
                     : normal;
      p.shading = ShadePoint(_view, p.normal);
    }
    if (!_walk.allInside && !ClipFace(info, true)) return;
  } catch (const EDumb3DError&) {
    return;
  }
  MapFace(info, _view);
  // With the ear tests skipped, the front argument has no effect.
  TriangulateFace(info, true, true, *_context.triangles, _attributes);
}

// Decides visibility and inherited state for one entity, records both in its flags, then scans it
// or descends into it. Kinds other than flat parts, groups and meshed shapes only get their flags
// set.
void Walk(TEntity& entity, const TScanContext& context, TWalk walk) {
  const TViewInfo& view = *context.view;
  bool visible = true;
  // Once a box lies wholly inside the view, the entities below it need neither this test nor
  // clipping.
  if (!walk.allInside) {
    std::array<TVector_4, 8> corners = GetBoxCorners(entity.getBox(), ViewUnits);
    for (TVector_4& c : corners) c = TransformVector(view.obsViewMtx, c);
    bool allInside = false;
    visible = IsBoxVisible(corners, allInside);
    if (allInside) walk.allInside = true;
  }
  if (walk.allInside) {
    entity.flags.exclude(entityClipped);
  } else {
    entity.flags.include(entityClipped);
  }
  walk.selected = walk.selected || entity.getSelected();
  walk.mute = walk.mute || entity.getMute();
  // While walls are hidden, anything neither selected nor marked as thrown is left out, even if
  // its box is in view.
  if (WallHidingEnabled() && !walk.selected && !entity.flags.contains(entityThrown)) visible = false;
  if (visible) {
    entity.flags.include(entityVisible);
  } else {
    entity.flags.exclude(entityVisible);
    // The children of an invisible group are not visited, so their flags stay as they were before
    // this scan.
    return;
  }

  // Flat parts are the most common entities, so they are asked for first.
  if (auto* part = dynamic_cast<TDiagonalBase*>(&entity)) {
    try {
      // Must be set before the scan, which reads it to choose the detail. Without useLOD the value
      // already stored in the part is used.
      if (context.useLOD) part->LOD = EntityLODSize(*part, context.linesOnly, view);
      TFlatScan(*part, context, walk).run();
    } catch (const EDumb3DError&) {
      // a part whose geometry fails keeps the triangles made so far
    } catch (const EZeroDivide&) {
    }
  } else if (auto* group = dynamic_cast<TGroup*>(&entity)) {
    TWalk child = walk;
    // The flag is passed on to the children, so a part is marked as colliding through a group
    // above it.
    child.collision = walk.collision || entity.flags.contains(entityCollides);
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) Walk(*group->getChild(i), context, child);
  } else if (auto* mesh = dynamic_cast<TMeshedShape*>(&entity)) {
    try {
      if (context.useLOD) mesh->LOD = EntityLODSize(*mesh, context.linesOnly, view);
      TMeshScan(*mesh, context, walk).run();
    } catch (const EZeroDivide&) {
      // a part whose screen size cannot be measured is left out, not the whole scene
    }
  }
}

}  // namespace

TSceneScanSettings SceneScanSettings;

void RegisterSceneScanSettings(IConfiguration* configuration) {
  Bind(configuration, SceneScanSettings.lightShade, "display", "light.shade");
  Bind(configuration, SceneScanSettings.lightBias, "display", "light.BIAS");
}

std::uint32_t CurrentArea() noexcept {
  return AreaCounter.load();
}

std::uint32_t NextArea() noexcept {
  return ++AreaCounter;
}

// The configured shade is the share of the light that depends on the angle. With shade 40 and bias
// 0, a normal along the light gives 1 and one at right angles gives 0.6. The absolute value lights
// both sides of a face alike. The result is not clamped: a bias of 10 can give 1.1.
double ShadePoint(const TViewInfo& view, const TVector_4& normal) {
  const TVector_4& light = view.light;
  const double cosine = light.x * normal.x + light.y * normal.y + light.z * normal.z + light.w * normal.w;
  const double shade = SceneScanSettings.lightShade;
  return (std::fabs(cosine) * shade + 100 - shade + SceneScanSettings.lightBias) / 100;
}

// Needs the observer-space point to be set already. In perspective a depth of -5 gives -0.2 for
// both values, and 0 stays 0 to avoid the division. In a parallel view OoW is 1, so texture values
// multiplied by it stay unchanged.
void SetPointDepth(TPointInfo& point, bool perspective) {
  const double z = point.PointShd.z;
  if (perspective) {
    const double depth = z != 0 ? 1 / z : z;
    point.OoW = depth;
    point.OoZ = depth;
  } else {
    point.OoW = 1;
    point.OoZ = -z;
  }
}

// Cuts ears off the outline until two points are left, adding one triangle for each point removed.
// The points must be mapped and numbered by MapFace first. The face is used up: its edges shrink,
// and edgeCount ends as the number of points left.
void TriangulateFace(TFaceInfo& face, bool skipTests, bool front, TTriangleList& triangles,
                     const TFaceAttributes& attributes) {
  std::vector<TPointInfo>& points = face.edges;
  // The storage can be longer than the face, so the unused tail is cut off before the vector's
  // size is used as the point count.
  points.resize(static_cast<std::size_t>(face.edgeCount));
  const std::int32_t last = face.edgeCount - 1;
  const double sign = front ? 1 : -1;
  auto consecutive = [last](const TPointInfo& a, const TPointInfo& b) {
    // An edge belongs to the outline only if its ends were neighbours in the original numbering.
    // In a quad cut as (0,1,2) and (0,2,3), the edge between 0 and 2 fails this in both triangles
    // and is not drawn.
    return b.Ix == a.Ix + 1 || (b.Ix == 0 && a.Ix == last);
  };
  bool removed = true;
  // A full pass that removes nothing ends the loop, so an outline with no usable ear cannot run
  // for ever; its remaining points get no triangle.
  while (points.size() > 2 && removed) {
    removed = false;
    for (std::size_t i = 0; i < points.size() && points.size() > 2;) {
      const std::size_t n = points.size();
      const std::size_t j = (i + 1) % n, k = (i + 2) % n;
      const TVector_4 &a = points[i].point, &b = points[j].point, &c = points[k].point;
      bool ear = skipTests;
      if (!ear) {
        const double turn = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * sign;
        // The sign turns the test round for faces seen from behind. A turn of 0 is accepted, so
        // collinear points are cut away and do not block the rest.
        ear = turn >= 0 && !DiagonalCrossesFace(points, i, k) && !PointInsideEar(points, i, j, k);
      }
      if (!ear) {
        ++i;
        continue;
      }
      FillTriangle(triangles.next(), points[i], points[j], points[k], attributes.facing, false,
                   attributes.mute, attributes.alpha, attributes.glass, attributes.collision,
                   attributes.selected, attributes.light, attributes.material, attributes.faceIndex,
                   attributes.area, attributes.owner, attributes.ownerOrdinal,
                   consecutive(points[k], points[i]), consecutive(points[i], points[j]),
                   consecutive(points[j], points[k]));
      // Drops the ear's tip and stays at the same first point, which yields a fan when the tests
      // are skipped. If the tip was at the front of the list, i moves down with the points after
      // it.
      points.erase(points.begin() + static_cast<std::ptrdiff_t>(j));
      removed = true;
      if (j < i) --i;
    }
  }
  face.edgeCount = static_cast<std::int32_t>(points.size());
}

void ScanEntity(TEntity& entity, const TScanContext& context) {
  NoteScanBegun();
  Walk(entity, context, TWalk());
}

// Projects the six walls in box-face order. Each wall that shows goes into the triangles, unless
// only lines are wanted, and into the line strip if there is one. A wall of zero extent whose
// image has to be stretched over it throws EZeroDivide and ends the whole call.
void ScanRoomWalls(const TBox& workingBox, const TRoom& room, TTriangleList& triangles, const TViewInfo& view,
                   bool linesOnly, TPolyline* lines) {
  const bool perspective = view.getPerspect();
  std::array<bool, 6> hidden{};
  for (std::size_t q = 0; q < 6; ++q) {
    const auto face = static_cast<TFace>(q);
    const TNWall wall = WallOfFace[q];
    // Set before anything can fail, so a wall skipped by any of the exits below counts as hidden
    // for its neighbours.
    hidden[q] = true;
    const std::uint32_t area = NextArea();
    ITexture* texture = room.getTexture(wall);
    if (texture == nullptr) continue;
    IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap);
    const TBoxFaceInfo& info = BoxFaceTable[q];
    const double width = BoxExtent(workingBox, info.wallExtents[0]) * ViewUnits;
    const double height = BoxExtent(workingBox, info.wallExtents[1]) * ViewUnits;
    const std::int32_t rotation = ((room.getRotation(wall) % 4) + 4) % 4;
    const bool unflipped = !room.getFlip(wall);
    // The tables below pick from this list: 0 and 1 both give the zero end, 2 the width and 3 the
    // height.
    const std::array<double, 4> E = {0, 0, width, height};
    double uScale = ImageScale(image.get(), true);
    double vScale = ImageScale(image.get(), false);
    const double imageWidth = image ? image->getWidth() : 0;
    const double imageHeight = image ? image->getHeight() : 0;
    if (uScale == 0) {
      // At an odd quarter turn u runs along the height, so the image width is spread over that. A
      // wall 4 wide, unturned, with an image 512 wide gets 512 / 4 = 128 per unit.
      const double span = E[rotation % 2 == 0 ? 2 : 3];
      if (span == 0) throw EZeroDivide();
      uScale = imageWidth / span;
    }
    if (vScale == 0) {
      const double span = E[rotation % 2 == 0 ? 3 : 2];
      if (span == 0) throw EZeroDivide();
      vScale = imageHeight / span;
    }

    // A row for each quarter turn, a column for each corner, holding the indices for u here and
    // for v below. In an unturned wall u takes 0 or the width; one turn on it takes 0 or the
    // height.
    constexpr std::array<std::array<std::int32_t, 4>, 4> R = {
        {{0, 0, 2, 2}, {3, 1, 1, 3}, {2, 2, 0, 0}, {1, 3, 3, 1}}};
    constexpr std::array<std::array<std::int32_t, 4>, 4> V = {
        {{3, 1, 1, 3}, {2, 2, 0, 0}, {1, 3, 3, 1}, {0, 0, 2, 2}}};
    constexpr std::array<std::int32_t, 4> flipped = {0, 1, 2, 3};
    constexpr std::array<std::int32_t, 4> straight = {2, 3, 0, 1};
    // The flip changes the corner from which u is read and leaves v alone, which mirrors the image
    // along u.
    const auto& F = unflipped ? straight : flipped;

    const std::array<TVector_4, 4> corners = BoxFaceCorners(workingBox, face);
    TFaceInfo wallFace;
    wallFace.edgeCount = 4;
    wallFace.edges.resize(4);
    for (std::size_t c = 0; c < 4; ++c) {
      TPointInfo& p = wallFace.edges[c];
      p.pointOrg = corners[c];
      p.PointTxt = corners[c];
      p.PointShd = TransformVector(view.observerMtx, corners[c]);
      p.point = TransformVector(view.viewMtx, p.PointShd);
      p.edgeVisible = true;
    }
    if (!CalcFaceNormal(wallFace)) continue;
    const std::size_t r = static_cast<std::size_t>(rotation);
    for (std::size_t c = 0; c < 4; ++c) {
      TPointInfo& p = wallFace.edges[c];
      SetPointDepth(p, perspective);
      p.UoW = p.OoW * uScale * E[static_cast<std::size_t>(R[r][static_cast<std::size_t>(F[c])])];
      p.VoW = p.OoW * E[static_cast<std::size_t>(V[r][c])] * vScale;
      // ShadePoint takes the absolute cosine, so turning the normal round does not alter the
      // brightness.
      p.normal = NegateVector(wallFace.faceNormal);
      p.shading = ShadePoint(view, p.normal);
    }
    // An edge shared with a wall drawn before is left to that wall.
    auto share = [&](std::size_t corner, std::size_t other) {
      // The other wall must have a lower number than this one. A later wall is not marked hidden
      // yet, and asking about it would drop the edge here.
      wallFace.edges[corner].edgeVisible = hidden[other];
    };
    switch (q) {
      case 1:
        share(3, 0);
        break;
      case 2:
        share(3, 0);
        share(0, 1);
        break;
      case 3:
        share(3, 2);
        share(0, 1);
        break;
      case 4:
        share(1, 0);
        share(2, 2);
        share(3, 3);
        break;
      case 5:
        share(1, 0);
        share(2, 4);
        share(3, 3);
        share(0, 1);
        break;
      default:
        break;
    }
    try {
      if (!ClipFace(wallFace, true)) continue;
    } catch (const EClip3DError&) {
      continue;
    }
    for (std::int32_t i = 0; i < wallFace.edgeCount; ++i) {
      TPointInfo& p = wallFace.edges[static_cast<std::size_t>(i)];
      // Copied after clipping, so that it covers the points the clipper left in the face.
      p.edgeAA = p.edgeVisible;
    }
    MapFace(wallFace, view);
    const auto& pts = wallFace.edges;
    bool drawn = false;
    const std::int32_t count = wallFace.edgeCount;
    // A fan around point 0, starting from the last point. A quad gives (0,2,3) and then (0,1,2).
    // The first flag is set for the closing edge at i == count and the second for the edge from 0
    // to 1 at i == 3, so the inner diagonal stays undrawn.
    for (std::int32_t i = count; i >= 3; --i) {
      // With lines only the triangles are made just to see whether the wall shows.
      TTriangle scratch;
      TTriangle& triangle = linesOnly ? scratch : triangles.next();
      FillTriangle(triangle, pts[0], pts[static_cast<std::size_t>(i - 2)],
                   pts[static_cast<std::size_t>(i - 1)], 2, false, false, 0, room.getTransparent(wall), false,
                   false, false, texture, 0, area, nullptr, 0, i == count, i == 3, true);
      // The first triangle alone decides whether the wall shows; with fewer than three points left
      // it stays hidden.
      if (i == count) drawn = triangle.has(tfValid);
    }
    if (drawn && lines != nullptr) {
      // The outline starts again from the full corners and clips each edge separately, because the
      // face itself may have been cut to another shape.
      for (std::size_t c = 0; c < 4; ++c) {
        TVector_4 a = TransformVector(view.obsViewMtx, corners[c]);
        TVector_4 b = TransformVector(view.obsViewMtx, corners[(c + 1) % 4]);
        if (ClipLine(a, b)) AppendLine(*lines, view, a, b);
      }
    }
    hidden[q] = !drawn;
  }
}

// Estimates how large the entity appears. In perspective, size 2 at depth -10 with focus 1 gives 2
// / 10 * 3 = 0.6, which is then scaled by Details / 10. Coarse scans take a fifth of that. A
// centre at depth 0 has no finite size and throws EZeroDivide; Walk catches it and leaves out the
// part.
double EntityLODSize(TEntity& entity, bool coarse, const TViewInfo& view) {
  const double size = entity.getLODSize() * ViewUnits;
  double lod;
  if (view.getPerspect()) {
    const TVector_4 centre =
        Dehomogenize(TransformVector(view.observerMtx, ScaleVector(BoxCenter(entity.getBox()), ViewUnits)));
    lod = -size / centre.z * view.getFocus() * 3;
  } else {
    lod = size * 10 / view.getDrawScale();
  }
  lod = Details * lod / 10;
  if (coarse) lod *= 0.2;
  if (!std::isfinite(lod)) throw EZeroDivide();
  return lod;
}

void DrawBoxGrid(const TBox& box, const TViewInfo& view, TFaces faces, TPolyline& strip, std::int32_t mode) {
  std::array<double, 3> steps{};
  for (std::size_t axis = 0; axis < 3; ++axis) steps[axis] = GridStep(mode, GridSteps[axis]);
  const TBox scaled = ScaleBox(box, ViewUnits);
  for (std::int32_t f = 0; f < 6; ++f) {
    const auto face = static_cast<TFace>(f);
    if (!faces.contains(face)) continue;
    const TAxis own = static_cast<TAxis>(f % 3);
    const TAxis a = BoxFaceTable[static_cast<std::size_t>(f)].gridAxes[0];
    const TAxis b = BoxFaceTable[static_cast<std::size_t>(f)].gridAxes[1];
    const double ea = BoxExtent(scaled, a), eb = BoxExtent(scaled, b);
    // In mode 2 the step is the whole extent, so just the borders of the face are drawn.
    const double stepA = mode == 2 ? ea : steps[a];
    const double stepB = mode == 2 ? eb : steps[b];
    auto lineCount = [](double extent, double step) {
      // A step of 0 gives a count of 0, which still draws the line at the near side and the
      // closing one. Testing it first also avoids dividing 0 by 0 on a flat box in mode 2.
      if (step == 0) return std::int64_t{0};
      const double quotient = extent / step;
      if (!std::isfinite(quotient)) throw EZeroDivide();
      return static_cast<std::int64_t>(std::trunc(quotient));
    };
    const std::int64_t na = lineCount(ea, stepA), nb = lineCount(eb, stepB);
    // One line across the face at distance t along axis across, from one side to the other.
    auto line = [&](TAxis across, TAxis along, double t, double length) {
      TVector_4 p = MakeVector(0, 0, 0);
      p[own] = scaled.face(face);
      p[across] = scaled.minima(across) + t;
      p[along] = scaled.minima(along);
      TVector_4 q = p;
      q[along] += length;
      TVector_4 from = TransformVector(view.obsViewMtx, p);
      TVector_4 to = TransformVector(view.obsViewMtx, q);
      if (ClipLine(from, to)) AppendLine(strip, view, from, to);
    };
    // An extent of 2.5 with step 1 gives lines at 0, 1 and 2, and the extra line closes the face
    // at 2.5. If the step divides the extent evenly, the last line is simply drawn twice.
    for (std::int64_t i = 0; i <= na; ++i) line(a, b, static_cast<double>(i) * stepA, eb);
    line(a, b, ea, eb);
    for (std::int64_t i = 0; i <= nb; ++i) line(b, a, static_cast<double>(i) * stepB, ea);
    line(b, a, eb, ea);
  }
}

namespace {

// Below this extent in view units a box's handles move to its middle plane.
constexpr double ThinExtent = 0.1;
// How far, in view units, a handle's outer point stands off the box.
constexpr double OuterStep = 0.01;

void AppendBoxEdges(const TBox& box, const TViewInfo& view, TPolyline& strip) {
  std::array<TVector_4, 8> corners = GetBoxCorners(box, ViewUnits);
  for (TVector_4& corner : corners) corner = TransformVector(view.obsViewMtx, corner);
  for (const auto& edge : BoxEdges) {
    // Copies, because clipping works on the end points themselves and a corner is shared by
    // several edges.
    TVector_4 a = corners[static_cast<std::size_t>(edge[0])];
    TVector_4 b = corners[static_cast<std::size_t>(edge[1])];
    if (ClipLine(a, b)) AppendLine(strip, view, a, b);
  }
}

// The box the selection's outline and handles stand on; false when nothing is selected or the
// box is flat.
bool SelectionBox(TContainer& container, TBox& box) {
  if (container.getSelection()->getCount() == 0) return false;
  box = container.getCheckedSelectionBox();
  return !IsBoxFlat(box);
}

}  // namespace

void AddSelectionOutlines(TContainer& container, TPolyline& strip, const TViewInfo& view) {
  TBox box;
  if (!SelectionBox(container, box)) return;
  AppendBoxEdges(box, view, strip);
  ISelectedEntityList* selection = container.getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) {
    TEntity* entity = selection->getItem(i);
    // Selected groups get a box of their own besides the common one, unless they carry a value for
    // the no-handles property.
    if (dynamic_cast<TGroup*>(entity) && entity->getProperties()->getValue(".entity.nohandles").empty())
      AppendBoxEdges(entity->getBox(), view, strip);
  }
}

void AddSelectionProjections(TContainer& container, TPolyline& strip, const TViewInfo& view) {
  TBox box;
  if (!SelectionBox(container, box)) return;
  const TBox working = container.getWorkingBox();
  for (const TAxis axis : {yAxis, xAxis, zAxis}) {
    TBox flat = box;
    // Flattens the box onto the low side of the working box along this axis, so the outline falls
    // on that wall or floor.
    flat.minima(axis) = flat.maxima(axis) = working.minima(axis);
    AppendBoxEdges(flat, view, strip);
  }
}

// Adds up to eight handles around the box face turned to the viewer; the list is appended to and
// not cleared. The result tells whether that face shows as a real area, and handles can be added
// even when it is false. With nothing selected or a flat box nothing is added.
bool CollectSelectionHandles(TContainer& container, std::vector<THandleInfo>& handles,
                             const TViewInfo& view) {
  TBox box;
  if (!SelectionBox(container, box)) return false;
  const TFace face = view.getFace();
  const auto f = static_cast<std::size_t>(face);
  const std::array<TVector_4, 8> corners = GetBoxCorners(box, ViewUnits);
  std::array<TVector_4, 8> ring;
  for (std::size_t i = 0; i < 4; ++i)
    ring[2 * i] = corners[static_cast<std::size_t>(BoxFaceTable[f].corners[i])];
  // Even entries are the corners and odd entries the middles of the edges after them; entry 7 lies
  // between corners 6 and 0.
  for (std::size_t i = 0; i < 4; ++i) ring[2 * i + 1] = MidPoint(ring[2 * i], ring[(2 * i + 2) % 8]);
  if (BoxExtent(box, xAxis) * ViewUnits < ThinExtent || BoxExtent(box, yAxis) * ViewUnits < ThinExtent ||
      BoxExtent(box, zAxis) * ViewUnits < ThinExtent) {
    // Onto the middle plane, towards the opposite face.
    const auto axis = static_cast<TAxis>(f % 3);
    // The first three faces lie on the low side of their axis and move up, the others move down.
    // An extent of 0.08 gives a shift of 0.04.
    const double shift = BoxExtent(box, axis) * ViewUnits / 2 * (f < 3 ? 1 : -1);
    for (TVector_4& point : ring) point[axis] += shift;
  }
  std::array<TVector_4, 8> outer;
  for (std::size_t k = 0; k < 8; ++k) {
    const float3& m = HandleModifiers[f][k];
    // The outer point has to be made from the untransformed ring point, which is overwritten just
    // below. It serves only to find the handle's direction on the screen.
    outer[k] = TransformVector(
        view.obsViewMtx,
        AddVectors(ring[k], MakeDirection(m.x * OuterStep, m.y * OuterStep, m.z * OuterStep)));
    ring[k] = TransformVector(view.obsViewMtx, ring[k]);
  }

  bool seen = false;
  TFaceInfo outline;
  ReserveFaceEdges(outline, 3);
  outline.edgeCount = 4;
  for (std::size_t i = 0; i < 4; ++i) outline.edges[i].point = ring[2 * i];
  try {
    if (ClipFace(outline, false) && outline.edgeCount > 2) {
      std::array<TVector_4, 3> p;
      for (std::size_t i = 0; i < 3; ++i) p[i] = MapToWindow(view, outline.edges[i].point);
      // The cross product of the first two edges on the screen is 0 when the face is seen edge-on.
      seen = CrossProduct(DirectionFromTo(p[1], p[2]), DirectionFromTo(p[0], p[1])).z != 0;
    }
  } catch (const EZeroDivide&) {
    // An outline that cannot be projected is not seen; the handles are still made.
  }

  const double push = HandleSize + 1;
  for (std::size_t k = 0; k < 8; ++k) {
    if (!IsPointInside(ring[k])) continue;
    THandleInfo handle;
    handle.point = MapToWindow(view, ring[k]);
    TVector_4 direction = DirectionFromTo(handle.point, MapToWindow(view, outer[k]));
    // If both points fall on the same spot there is no direction, and the handle stays on its
    // point.
    if (!TryNormalizeVector(direction, direction)) direction = MakeDirection(0, 0, 0);
    // Corner handles move further, so that a diagonal push has the same reach along each axis as
    // an edge handle. With HandleSize 3 the push is 4, and a direction of (0.707, 0.707) becomes
    // (1, 1), which moves the handle by 4 and 4.
    if (k % 2 == 0) direction = ScaleVector(direction, std::sqrt(2.0));
    handle.direction = direction;
    handle.position = {static_cast<std::int32_t>(std::nearbyint(handle.point.x + direction.x * push)),
                       static_cast<std::int32_t>(std::nearbyint(handle.point.y + direction.y * push))};
    handle.modifiers = HandleModifiers[f][k];
    handles.push_back(handle);
  }
  return seen;
}

void DrawHandle(QPainter& painter, TPoint position, TColor color) {
  // Both squares are centred on the position, the frame reaching HandleSize + 1 pixels to each side.
  const std::int32_t s = HandleSize;
  const QPainter::CompositionMode mode = painter.compositionMode();
  // The frame is combined with the picture by a bitwise or, so black turns into the grey 192 while
  // white stays white. The solid square then covers the middle; for HandleSize 3 the sides are 9
  // and 7 pixels.
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.fillRect(position.X - s - 1, position.Y - s - 1, 2 * s + 3, 2 * s + 3, QColor(192, 192, 192));
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(position.X - s, position.Y - s, 2 * s + 1, 2 * s + 1, ToQColor(color));
  painter.setCompositionMode(mode);
}

void DrawHandles(QPainter& painter, const std::vector<THandleInfo>& handles, TColor color) {
  for (const THandleInfo& handle : handles) DrawHandle(painter, handle.position, color);
}

// Draws the labels and stores in each the rectangle it took up. A resolution of 0 means that of
// the painter's device.
void DrawTextLabels(ITextLabels& labels, QPainter& painter, TColor color, std::int32_t resolution,
                    bool framed, std::int32_t pointSize, const std::string& fontName) {
  if (resolution == 0 && painter.device() != nullptr) resolution = painter.device()->logicalDpiY();
  // The stored font name of the Windows program; the metric twin ships with the program here.
  const QString family = QString::fromStdString(fontName).compare("Arial", Qt::CaseInsensitive) == 0
                             ? QStringLiteral("Liberation Sans")
                             : QString::fromStdString(fontName);
  QFont font(family);
  // A point is 1/72 inch, so 10 points at 96 dots per inch give 13 pixels. The lower limit of 1 is
  // needed because Qt does not accept a pixel size of 0.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * resolution / 72.0))));
  font.setStyleStrategy(QFont::PreferQuality);
  const QFontMetrics metrics(font, painter.device());

  painter.save();
  painter.setFont(font);
  for (std::int32_t i = 0; i < labels.getCount(); ++i) {
    TTextLabelRec label = labels.getItem(i);
    const QString text = QString::fromStdString(label.labelText);
    // Measured with the same tab expansion as the drawing below, so the box fits the text.
    const QRect measured = metrics.boundingRect(QRect(), Qt::TextExpandTabs, text);
    const bool vertical = label.labelOrientation == tloVertical;
    const int width = vertical ? measured.height() : measured.width();
    const int height = vertical ? measured.width() : measured.height();
    const TPoint& at = label.labelPosition;
    QRect box;
    // A framed label is centred on its position. Without a frame, a vertical label ends at the
    // position on its right side and is centred in height, while a horizontal one stands above the
    // position and is centred in width.
    if (framed) {
      box = QRect(at.X - width / 2, at.Y - height / 2, width, height);
    } else if (vertical) {
      box = QRect(at.X - width, at.Y - height / 2, width, height);
    } else {
      box = QRect(at.X - width / 2, at.Y - height, width, height);
    }
    if (framed) {
      painter.setPen(QPen(Qt::black, 0));
      painter.setBrush(Qt::white);
      // The pen draws the right and bottom lines one pixel beyond the rectangle, so these uneven
      // offsets leave the same margin on all four sides.
      painter.drawRect(box.adjusted(-2, -2, 1, 1));
    }
    // Set again for each label, since drawing a frame changes the pen.
    painter.setPen(ToQColor(color));
    if (vertical) {
      // Turned a quarter counter-clockwise: the text reads upwards, ending at the box's top.
      painter.save();
      // After the turn, x runs up the screen and y to the right, so the origin goes to the lower
      // left corner. QRect's bottom is the last row inside, hence the + 1.
      painter.translate(box.left(), box.bottom() + 1);
      painter.rotate(-90);
      painter.drawText(QRect(0, 0, height, width), Qt::AlignRight | Qt::TextExpandTabs, text);
      painter.restore();
    } else {
      painter.drawText(box, Qt::AlignLeft | Qt::TextExpandTabs, text);
    }
    // The stored rectangle excludes its right and bottom border, whereas QRect's right and bottom
    // are still inside, hence the + 1. The label is a local copy, so it has to be put back into
    // the list.
    label.labelRect = TRect{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    labels.setItem(i, label);
  }
  painter.restore();
}

}  // namespace quorix
