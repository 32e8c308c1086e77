/*
 * Draws helper graphics over a rendered scene in OpenGL immediate mode. The drawing routines share
 * one shape: an attribute scope opens, the state is set, and vertices are sent from the caller's
 * records. Debug points, snap planes and axes go through a depth-tested pass and then a fainter
 * one without the test, which is how hidden parts still show. The geometry of snap planes and grid
 * lines is worked out by functions without GL calls, which the drawing routines then feed to GL.
 */
#include "render/gl/draw/gl_draw_overlays.h"

#include <QtGui/qopengl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "render/data/scan_helpers.h"
#include "render/gl/platform/gl_scopes.h"
#include "render/gl/platform/gl_tools.h"

namespace quorix {

namespace {

void SetColor(const TSingleRGBA& c) {
  glColor4f(c.r, c.g, c.b, c.a);
}

TSingleRGBA WithAlpha(const TSingleRGBA& c, float factor) {
  return MakeSingleRGBA(c.r, c.g, c.b, c.a * factor);
}

void Blend() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SetDepthTest(bool on) {
  if (on)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
}

void NoLightingOrTextures() {
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
}

double Coordinate(const float3& p, int axis) {
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// One Sutherland-Hodgman step: keeps the side of the plane coordinate[axis] = bound that keepAbove
// names; points on the plane are inside.
std::vector<float3> ClipAgainst(const std::vector<float3>& polygon, int axis, double bound, bool keepAbove) {
  std::vector<float3> result;
  if (polygon.empty()) return result;
  // A coordinate that is NaN fails both comparisons and so counts as outside.
  const auto inside = [&](const float3& p) {
    return keepAbove ? Coordinate(p, axis) >= bound : Coordinate(p, axis) <= bound;
  };
  const auto crossing = [&](const float3& s, const float3& e) {
    const double ds = Coordinate(s, axis), de = Coordinate(e, axis);
    // A weighted mean of the two ends, on the plane exactly: with far-away corners, s + (e - s) t
    // can round across a bound that both ends already keep.
    const double t = de == ds ? 1 : std::clamp((bound - ds) / (de - ds), 0.0, 1.0);
    const auto mean = [t](double a, double b) { return a * (1 - t) + b * t; };
    // The clipped coordinate is overwritten with bound after this, so rounding in the mean cannot
    // leave the new point beside the plane. From 0 to 10 with bound 4, t is 0.4 and the other two
    // coordinates are taken at the same fraction.
    float3 p{mean(s.x, e.x), mean(s.y, e.y), mean(s.z, e.z)};
    (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = bound;
    return p;
  };
  // Starting from the last vertex makes the first edge the closing one, so the outline is treated
  // as a loop.
  float3 s = polygon.back();
  for (const float3& e : polygon) {
    if (inside(e)) {
      // On entering, the crossing must come before the vertex itself; this keeps the points in
      // their order around the outline.
      if (!inside(s)) result.push_back(crossing(s, e));
      result.push_back(e);
    } else if (inside(s)) {
      result.push_back(crossing(s, e));
    }
    s = e;
  }
  return result;
}

float3 Cross(const float3& a, const float3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void DrawPolygon(const std::vector<float3>& polygon, GLenum mode) {
  glBegin(mode);
  for (const float3& p : polygon) glVertex3d(p.x, p.y, p.z);
  glEnd();
}

}  // namespace

void DrawMouseHandles(IList<TMouseHandleRec>* handles, std::int32_t s, const TSingleRGBA& color,
                      bool rotate) {
  const TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT |
                                  GL_CURRENT_BIT);
  NoLightingOrTextures();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  Blend();
  glDepthMask(GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The white pass is one unit larger and the coloured pass covers its middle, leaving a rim: with
  // s = 3 a white square 8 wide lies under a coloured one 6 wide. All white shapes come first, so
  // no handle's rim covers a neighbour's coloured part.
  const std::pair<TSingleRGBA, std::int32_t> passes[2] = {{MakeSingleRGBA(1, 1, 1, color.a), s + 1},
                                                          {color, s}};
  for (const auto& [c, h] : passes) {
    SetColor(c);
    for (const TMouseHandleRec& handle : *handles) {
      const double x = handle.handle_position.X, y = handle.handle_position.Y;
      if (!rotate) {
        glRectd(x - h, y - h, x + h, y + h);
        continue;
      }
      // With this radius the odd corners of the octagon fall on the corners of the square drawn
      // otherwise. For h = 3 the radius is about 4.24: k = 1 gives (x + 3, y - 3), while k = 0
      // gives (x, y - 4.24).
      const double radius = h * std::numbers::sqrt2;
      glBegin(GL_POLYGON);
      for (int k = 0; k < 8; ++k) {
        const double angle = k * std::numbers::pi / 4;
        glVertex2d(x + radius * std::sin(angle), y - radius * std::cos(angle));
      }
      glEnd();
    }
  }
}

void DrawDebugPoints(IList<TDebugPoint>* points, float size) {
  if (!points || points->getCount() == 0) return;
  const TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_VIEWPORT_BIT |
                                  GL_DEPTH_BUFFER_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
  NoLightingOrTextures();
  Blend();
  glDepthMask(GL_FALSE);
  // Depth 0 becomes 0.0002 and depth 1 stays 1. The range belongs to GL_VIEWPORT_BIT, so that bit
  // must stay in the scope above or the setting would leak into later drawing.
  glDepthRange(0.0002, 1);
  // The first pass shows points that pass the depth test; the second adds a faint copy of all of
  // them, which is all that appears of a hidden one. Depth writes are off, so points do not hide
  // each other.
  for (const auto& [depthTest, factor] : {std::pair{true, 1.0f}, std::pair{false, 0.2f}}) {
    SetDepthTest(depthTest);
    // The point size cannot change between glBegin and glEnd, so the white edges, two pixels
    // wider, need a batch of their own before the coloured centres.
    glPointSize(size + 2);
    glBegin(GL_POINTS);
    for (const TDebugPoint& point : *points) {
      SetColor(MakeSingleRGBA(1, 1, 1, point.point_color.a * factor));
      glVertex3d(point.point_position.x, point.point_position.y, point.point_position.z);
    }
    glEnd();
    glPointSize(size);
    glBegin(GL_POINTS);
    for (const TDebugPoint& point : *points) {
      SetColor(WithAlpha(point.point_color, factor));
      glVertex3d(point.point_position.x, point.point_position.y, point.point_position.z);
    }
    glEnd();
  }
}

std::vector<float3> ClipSnapPlane(const TSnapPlaneView& view) {
  const float4& plane = view.plane;
  const float3 n{plane.x, plane.y, plane.z};
  const double g = n.x * n.x + n.y * n.y + n.z * n.z;
  // Written as !(g > 0) so that a NaN length is turned away together with a zero normal.
  if (!(g > 0) || !std::isfinite(g) || !std::isfinite(plane.w)) return {};
  // p is the plane's point nearest the origin. For n = (0, 0, 2) and w = 6, g is 4 and k is 1.5,
  // so p = (0, 0, 3) and n . p is 6 again.
  const double k = plane.w / g;
  const float3 p{n.x * k, n.y * k, n.z * k};
  float3 u = Cross(n, {1, 1, 1});
  // The first product vanishes when n is parallel to (1, 1, 1). The replacement vector is
  // perpendicular to that direction, so it then gives a usable u.
  if (u.x == 0 && u.y == 0 && u.z == 0) u = Cross(n, {0.5, -0.5, 0});
  const float3 v = Cross(u, n);
  // U and V are half diagonals, equally long when n has unit length. For n = (0, 0, 1), u is (-1,
  // 1, 0) and v is (1, 1, 0), so the corners lie at p with x and y moved by 30 either way. The
  // corner order +U, -V, -U, +V walks round the outline; another order could make it cross itself.
  const float3 U{30 * u.x, 30 * u.y, 30 * u.z}, V{30 * v.x, 30 * v.y, 30 * v.z};
  std::vector<float3> polygon{{p.x + U.x, p.y + U.y, p.z + U.z},
                              {p.x - V.x, p.y - V.y, p.z - V.z},
                              {p.x - U.x, p.y - U.y, p.z - U.z},
                              {p.x + V.x, p.y + V.y, p.z + V.z}};
  const TAABB& box = view.box;
  // Six half-space cuts leave the part inside the box. Cutting a convex outline keeps it convex,
  // which GL_POLYGON requires, and an empty result passes through the remaining cuts unchanged.
  polygon = ClipAgainst(polygon, 0, box.left, true);
  polygon = ClipAgainst(polygon, 1, box.bottom, true);
  polygon = ClipAgainst(polygon, 2, box.back, true);
  polygon = ClipAgainst(polygon, 0, box.right, false);
  polygon = ClipAgainst(polygon, 1, box.top, false);
  polygon = ClipAgainst(polygon, 2, box.front, false);
  // Large finite inputs can still overflow while the corners are computed, so one bad coordinate
  // discards the whole polygon.
  for (const float3& p : polygon)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return {};
  return polygon;
}

void DrawSnapPlanes(IIterable<TSnapPlaneView>* planes, const TSingleRGBA& color) {
  if (!planes || planes->getCount() == 0) return;
  const TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_VIEWPORT_BIT |
                                  GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT |
                                  GL_CURRENT_BIT);
  NoLightingOrTextures();
  Blend();
  glDepthMask(GL_FALSE);
  glLineWidth(3);
  struct TPass {
    bool depthTest;
    GLenum mode;
    float alpha;
  };
  // Inside a visible plane both fills add up: with a colour alpha of 1 the coverage is 1 - 0.6 *
  // 0.7 = 0.58, against 0.3 where geometry hides it.
  constexpr TPass passes[4] = {{true, GL_POLYGON, 0.4f},
                               {true, GL_LINE_LOOP, 0.8f},
                               {false, GL_POLYGON, 0.3f},
                               {false, GL_LINE_LOOP, 0.2f}};
  // One plane gets all its passes before the next begins, so overlapping planes blend in the order
  // of the list.
  for (const TSnapPlaneView& view : *planes) {
    const std::vector<float3> polygon = ClipSnapPlane(view);
    if (polygon.empty()) continue;
    for (const TPass& pass : passes) {
      SetDepthTest(pass.depthTest);
      SetColor(WithAlpha(color, pass.alpha));
      DrawPolygon(polygon, pass.mode);
    }
  }
}

void DrawAxes(IList<TAxesRec>* axes) {
  if (!axes || axes->getCount() == 0) return;
  const TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_VIEWPORT_BIT |
                                  GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  NoLightingOrTextures();
  Blend();
  glDepthMask(GL_FALSE);
  glDepthRange(0.0002, 1);
  const TSingleRGBA colors[3] = {MakeSingleRGBA(1, 0, 0, 1), MakeSingleRGBA(0, 1, 0, 1),
                                 MakeSingleRGBA(0, 0, 1, 1)};
  for (const auto& [depthTest, factor] : {std::pair{true, 1.0f}, std::pair{false, 0.4f}}) {
    SetDepthTest(depthTest);
    glLineWidth(2);
    for (int axis = 0; axis < 3; ++axis) {
      SetColor(WithAlpha(colors[axis], factor));
      glBegin(GL_LINES);
      for (const TAxesRec& rec : *axes) {
        // The axis ends at its own component of the size: size (2, 3, 4) gives (0, 3, 0) for axis
        // 1. Origin and end both go through the matrix, so its rotation and scale act on the line
        // too.
        float3 end{0, 0, 0};
        (axis == 0 ? end.x : axis == 1 ? end.y : end.z) = Coordinate(rec._size, axis);
        const float3 a = TransformFloat3(rec._matrix, {0, 0, 0});
        const float3 b = TransformFloat3(rec._matrix, end);
        glVertex3d(a.x, a.y, a.z);
        glVertex3d(b.x, b.y, b.z);
      }
      glEnd();
    }
  }
}

std::vector<double> GridLinePositions(double min, double max, double t) {
  const double e = max - min;
  // A zero step gives quotient 0, hence n = 0, and the code below then yields just min and max.
  const double quotient = t == 0 ? 0 : e / t;
  if (!std::isfinite(quotient) || std::abs(quotient) > MaxGridLines) return {min, max};
  const auto n = static_cast<std::int32_t>(std::lround(quotient));
  std::vector<double> positions;
  positions.reserve(static_cast<std::size_t>(std::abs(n)) + 2);
  for (std::int32_t j = 0; j <= n; ++j) positions.push_back(min + j * t);
  // The last position closes the range whatever remains after the steps. For 0 to 10 with step 3,
  // n is 3 and the list is 0, 3, 6, 9, 10; with step 2.5 the loop already reaches 10, which then
  // appears twice.
  positions.push_back(min + n * t + (e - n * t));
  return positions;
}

void DrawGrid(const TBox& workingBox, TFaces faces, TFaces texturedWalls, const TSingleRGBA& color) {
  TBox box = workingBox;
  for (int i = 0; i < 6; ++i) box[i] *= 0.0001;
  const TGLAttribScope attributes(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_CURRENT_BIT);
  glEnable(GL_DEPTH_TEST);
  NoLightingOrTextures();
  // Compresses depth towards the viewer: 1 becomes 0.99, so a grid line comes out nearer than a
  // surface at the same place drawn with the full range.
  glDepthRange(0, 0.99);
  constexpr std::pair<std::int32_t, float> drawings[3] = {{1, 1.2f}, {0, 0.6f}, {2, 2.0f}};
  // One glBegin spans all faces and modes, so only vertex and colour calls may be made inside
  // these loops; state changes belong before it.
  glBegin(GL_LINES);
  for (const auto& [mode, factor] : drawings) {
    SetColor(WithAlpha(color, factor));
    for (int i = 0; i < 6; ++i) {
      const auto face = static_cast<TFace>(i);
      if (!faces.contains(face) || texturedWalls.contains(face)) continue;
      // Entries 0 to 2 of the box are the low bounds and 3 to 5 the high ones. Face 4 therefore
      // has k = 1 and lies at the high y bound, with its lines in the z and x directions.
      const int k = i % 3;
      const int b = (k + 1) % 3, c = (k + 2) % 3;
      std::array<double, 3> p{};
      p[static_cast<std::size_t>(k)] = box[i];
      for (const auto& [along, across] : {std::pair{c, b}, std::pair{b, c}}) {
        const double min = box[across], max = box[across + 3];
        // In mode 2 the step is the whole extent, so only the two border lines are drawn in each
        // direction.
        const double t = mode == 2 ? max - min : GridStep(mode, GridSteps[static_cast<std::size_t>(across)]);
        for (double at : GridLinePositions(min, max, t)) {
          p[static_cast<std::size_t>(across)] = at;
          p[static_cast<std::size_t>(along)] = box[along];
          glVertex3d(p[0], p[1], p[2]);
          p[static_cast<std::size_t>(along)] = box[along + 3];
          glVertex3d(p[0], p[1], p[2]);
        }
      }
    }
  }
  glEnd();
}

void DrawXorFrame(const TRect& rect) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  BeginOrtho2D(viewport[2], viewport[3]);
  // Declared before the attribute scope and so destroyed after it: the attributes are popped
  // first, then the projection is put back, also when an exception leaves the function.
  struct TEnd {
    ~TEnd() { EndOrtho2D(); }
  } end;
  const TGLAttribScope attributes(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT |
                                  GL_CURRENT_BIT);
  glEnable(GL_COLOR_LOGIC_OP);
  glLogicOp(GL_XOR);
  glDisable(GL_BLEND);
  NoLightingOrTextures();
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_LINE_STIPPLE);
  glDisable(GL_LINE_SMOOTH);
  glLineWidth(1.5f);
  const double l = rect.Left, t = rect.Top, r = rect.Right, b = rect.Bottom;
  // The two patterns are complements, and factor 2 stretches each bit over two pixels. XOR with
  // black leaves the colour bits as they are and XOR with white inverts them, so the inverted
  // dashes alternate with untouched ones.
  for (const auto& [c, pattern] : {std::pair{0.0f, GLushort{0xAAAA}}, std::pair{1.0f, GLushort{0x5555}}}) {
    glColor4f(c, c, c, 1);
    glLineStipple(2, pattern);
    glBegin(GL_LINES);
    // Separate GL_LINES segments restart the stipple at each edge's first vertex, so the same
    // rectangle gives the same dashes again and a second drawing can cancel the first.
    glVertex2d(l, t), glVertex2d(r, t);
    glVertex2d(r, t), glVertex2d(r, b);
    glVertex2d(l, t), glVertex2d(l, b);
    glVertex2d(l, b), glVertex2d(r, b);
    glEnd();
  }
}

}  // namespace quorix
