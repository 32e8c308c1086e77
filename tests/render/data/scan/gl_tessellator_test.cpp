/*
 * Feeds single contours to the polygon tessellator and checks what reaches its callbacks: triangle
 * corners, outline edge flags, vertices made at crossings, and the outcome of exceptions and
 * rejected input. The fixture's polygon() runs the whole begin and end sequence, while the
 * recorder gathers the output. That output piles up from one polygon to the next, so tests that
 * count corners over several polygons clear it in between. After a failed or abandoned polygon a
 * good quad follows, to show that the tessellator can still be used.
 */
#include "render/data/scan/gl_tessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace quorix {
namespace {

// Keeps what the tessellator hands out; a hook may make one of the calls raise.
struct TRecorder final : Implements<TSafeUncountedObject, ITessellatorCallbacks> {
  void begin() override { ++begins; }
  void end() override { ++ends; }
  void edgeFlag(bool flag) override { edge = flag; }
  void vertex(const TTessellatorVertex& v) override {
    // The hook runs before anything is stored, so a raising call leaves no vertex behind.
    if (onVertex) onVertex();
    vertices.push_back(v);
    // An edge flag holds for the vertices that follow until the next edgeFlag call, so the current
    // one is kept beside each vertex.
    edges.push_back(edge);
  }
  TTessellatorVertex combine(const float3& coordinates, const std::array<const TTessellatorVertex*, 4>& from,
                             const std::array<float, 4>& weights) override {
    if (onCombine) onCombine();
    ++combines;
    TTessellatorVertex v;
    v.position = MakeHalf3(float(coordinates.x), float(coordinates.y), float(coordinates.z));
    for (std::size_t i = 0; i < 4; ++i) {
      // A crossing may have fewer than four sources; the unused places are null and add nothing to
      // the sum.
      if (from[i] == nullptr) continue;
      v.texCoord.x += weights[i] * from[i]->texCoord.x;
      v.texCoord.y += weights[i] * from[i]->texCoord.y;
    }
    return v;
  }

  int visibleEdges() const { return static_cast<int>(std::count(edges.begin(), edges.end(), true)); }

  int begins = 0, ends = 0, combines = 0;
  bool edge = true;
  std::vector<TTessellatorVertex> vertices;
  std::vector<bool> edges;
  std::function<void()> onVertex, onCombine;
};

struct Tessellator : ::testing::Test {
  // One contour; each vertex's texture coordinates are its x and y.
  void polygon(const std::vector<float3>& points) {
    tess->beginPolygon();
    tess->beginContour();
    for (const float3& p : points) {
      const TTessellatorVertex v{MakeHalf3(float(p.x), float(p.y), float(p.z)),
                                 MakeHalf2(float(p.x), float(p.y))};
      tess->vertex(p, v);
    }
    tess->endContour();
    tess->endPolygon();
  }

  const std::vector<float3> quad{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  TRecorder recorder;
  // Declared after recorder, whose address it receives: members are destroyed in reverse order, so
  // this reference goes while the recorder still exists.
  IPtr<ITessellator> tess = new_tessellator(&recorder);
};

TEST_F(Tessellator, AConvexQuadBecomesTwoTrianglesWithItsFourOutlineEdges) {
  polygon(quad);
  ASSERT_EQ(recorder.vertices.size(), 6u);
  EXPECT_EQ(recorder.begins, 1);
  EXPECT_EQ(recorder.ends, 1);
  EXPECT_EQ(recorder.combines, 0);
  // Two triangles have six edges. The diagonal accounts for two of them, one in each triangle,
  // which leaves four.
  EXPECT_EQ(recorder.visibleEdges(), 4);  // the shared diagonal is not flagged
  for (const TTessellatorVertex& v : recorder.vertices) {
    EXPECT_EQ(v.texCoord.x, v.position.x);
    EXPECT_EQ(v.texCoord.y, v.position.y);
  }
}

TEST_F(Tessellator, ACrossingContourCombinesTheTextureCoordinatesByWeight) {
  // The first and third edges cross at (1, 1), halfway along both. Their four end points then
  // weigh 0.25 each, and x comes to 0.25 * (0 + 2 + 2 + 0) = 1.
  polygon({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}});
  EXPECT_GE(recorder.combines, 1);
  ASSERT_EQ(recorder.vertices.size(), 6u);
  int crossings = 0;
  for (const TTessellatorVertex& v : recorder.vertices) {
    if (v.position.x != 1 || v.position.y != 1) continue;
    ++crossings;
    EXPECT_NEAR(v.texCoord.x, 1, 1e-6);
    EXPECT_NEAR(v.texCoord.y, 1, 1e-6);
  }
  EXPECT_EQ(crossings, 2);  // the crossing is a corner of both triangles
}

TEST_F(Tessellator, ARaisingCallbackEndsThePolygonAndItsExceptionArrivesAfterwards) {
  for (const bool inCombine : {false, true}) {
    recorder.vertices.clear();
    const auto raise = [] { throw std::runtime_error("callback failed"); };
    (inCombine ? recorder.onCombine : recorder.onVertex) = raise;
    // The quad needs no combined vertex, so only the crossing contour reaches the combine hook.
    if (inCombine) {
      EXPECT_THROW(polygon({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}), std::runtime_error);
      EXPECT_TRUE(recorder.vertices.empty());  // nothing of a failed polygon is handed out
    } else {
      EXPECT_THROW(polygon(quad), std::runtime_error);
    }
    // Both hooks have to go before the good quad, which would otherwise raise at its first vertex.
    recorder.onCombine = recorder.onVertex = nullptr;
    recorder.vertices.clear();
    polygon(quad);
    EXPECT_EQ(recorder.vertices.size(), 6u) << inCombine;
  }
}

TEST_F(Tessellator, APolygonGLURejectsStaysEmptyAndIsLoggedOnce) {
  const testing::TLogCapture log;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<float3>> bad = {
      {{0, 0, 0}, {1e200, 0, 0}, {1e200, 1e200, 0}, {0, 1, 0}},
      {{0, 0, 0}, {2, 0, 0}, {nan, 1, 0}, {0, 1, 0}},
  };
  // The captured log keeps growing, so the expected number of messages rises with each bad
  // polygon: 1 after the first, 2 after the second.
  std::size_t entries = 0;
  for (const auto& points : bad) {
    recorder.vertices.clear();
    EXPECT_NO_THROW(polygon(points));
    EXPECT_TRUE(recorder.vertices.empty());
    const std::string text = log.text();
    std::size_t count = 0;
    for (std::size_t at = text.find("Polygon tessellation failed"); at != std::string::npos;
         at = text.find("Polygon tessellation failed", at + 1))
      ++count;
    EXPECT_EQ(count, ++entries);
    polygon(quad);
    EXPECT_EQ(recorder.vertices.size(), 6u);
  }
}

TEST_F(Tessellator, APolygonLeftUnendedIsThrownAwayByTheNext) {
  tess->beginPolygon();
  tess->beginContour();
  tess->vertex({0, 0, 0}, {});
  polygon(quad);
  EXPECT_EQ(recorder.vertices.size(), 6u);
  // The abandoned polygon must not have produced a begin of its own; the single one belongs to the
  // quad.
  EXPECT_EQ(recorder.begins, 1);
}

}  // namespace
}  // namespace quorix
