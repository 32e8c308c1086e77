/*
 * Checks the software triangle scan, from filling a single triangle to whole pictures. Most tests
 * fill a TTriangleList through add, lay a plain Picture under it, run process.Scan and read pixels
 * back with At; a few look only at filling, picking or list growth. Scans read the global
 * ScanSettings, so a test has to set it before calling Scan, and the fixture restores it
 * afterwards. The last part draws seeded random scenes and compares checksums, so there even the
 * order of the random draws belongs to the expected result.
 */
#include "render/software/scan_triangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// The bytes run blue, green, red, transparency, so red is the third value and a last byte of 0
// means opaque.
constexpr TBGRA Red{0, 0, 255, 0};
constexpr TBGRA Blue{255, 0, 0, 0};
constexpr TBGRA Grey{40, 40, 40, 0};
constexpr TBGRA Green{0, 255, 0, 0};

// Smaller depths are nearer to the viewer; a corner given without one lies at 0.5.
struct TVertex {
  double x, y, z = 0.5;
};

// A scan with the settings it reads held for the test and put back afterwards.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override { saved = ScanSettings; }
  void TearDown() override { ScanSettings = saved; }

  // Fills the next triangle of the list from picture coordinates. With w and OoW at 1 nothing is
  // foreshortened, and all three edges are visible. Facing 2 draws both sides, and alpha is the
  // transparency from 0, opaque, to 1.
  TTriangle& add(TTriangleList& list, TVertex a, TVertex b, TVertex c, std::int32_t facing = 2,
                 TBGRA color = Red, double alpha = 0, std::uint32_t area = 1) {
    std::array<TPointInfo, 3> p;
    const std::array<TVertex, 3> v = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
      p[i].point.x = v[i].x;
      p[i].point.y = v[i].y;
      p[i].point.z = v[i].z;
      p[i].point.w = 1;
      p[i].OoZ = v[i].z;
      p[i].OoW = 1;
      p[i].shading = 1;
      p[i].edgeVisible = true;
    }
    TTriangle& t = list.next();
    FillTriangle(t, p[0], p[1], p[2], facing, false, false, alpha, false, false, false, false, nullptr, 0,
                 area, nullptr, 0, true, true, true);
    // Set after FillTriangle, which chooses a colour of its own from its arguments.
    t.color = color;
    return t;
  }

  // Copies three bytes of the underlay into every pixel, so it suits pictures of 3 or 4 bytes a
  // pixel; a fourth byte stays as CreateDIB left it.
  static TDIBHolder Picture(std::int32_t w, std::int32_t h, TBGRA under = Grey, std::int32_t bytes = 3) {
    TDIBHolder dib = CreateDIB(w, h, bytes);
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x) std::memcpy(dib->scanLine(y) + x * bytes, &under, 3);
    return dib;
  }

  // Reads three bytes and reports the fourth as 0, so a pixel of a 3 or 4 byte picture compares
  // equal to the opaque colours above.
  static TBGRA At(const TDIB& dib, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = dib.scanLine(y) + x * dib.dibByteCount;
    return TBGRA{p[0], p[1], p[2], 0};
  }

  void scan(TTriangleList& list, TDIB& dib, TScanMode mode = smColors, bool oversample = false,
            bool lines = false) {
    // The arguments after the list are points, target, identifier map, light picture, idle, mode,
    // perspective, lines, see-through edges, shading and oversampling. With idle false the whole
    // scan is done when the call returns, so the process must no longer be working.
    process.Scan(&list, nullptr, &dib, nullptr, nullptr, false, mode, false, lines, false, false, oversample);
    EXPECT_FALSE(process.Working());
  }

  TScanSettings saved;
  // Kept for the whole test, so callbacks, line colour and slice budget set for one scan also hold
  // for the next.
  TScanProcess process;
};

// ---- coverage -----------------------------------------------------------------------------------

TEST_F(ScanTest, RowsAtTheTopAreCoveredAndAtTheBottomNot) {
  TTriangleList list;
  add(list, {1, 2}, {7, 2}, {7, 5});
  add(list, {1, 2}, {7, 5}, {1, 5});
  TDIBHolder dib = Picture(10, 8);
  scan(list, *dib);
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 10; ++x) {
      // Pixels on the left and top edges belong to the rectangle, those on the right and bottom
      // edges do not: columns 1 to 6 and rows 2 to 4. This lets neighbours share an edge without
      // drawing a pixel twice.
      const bool inside = y >= 2 && y < 5 && x >= 1 && x < 7;
      EXPECT_EQ(At(*dib, x, y), inside ? Red : Grey) << x << "," << y;
    }
}

// Transparent halves over black without the alpha buffer: one cover gives 127, two give 191.
TEST_F(ScanTest, SharedEdgesAreCoveredOnceSeeded) {
  ScanSettings.alphaBuffer = false;
  std::mt19937 random(20261226);
  std::uniform_real_distribution<double> angle(0, 2 * M_PI), radius(4, 22);
  int convexRounds = 0;
  for (int round = 0; round < 60; ++round) {
    // Three to ten corners on one circle, sorted by angle so that the outline does not cross
    // itself.
    std::vector<double> angles(3 + random() % 8);
    for (double& a : angles) a = angle(random);
    std::sort(angles.begin(), angles.end());
    const double r = radius(random);
    std::vector<TVertex> polygon;
    for (const double a : angles)
      polygon.push_back({std::nearbyint(16 * (32 + r * std::cos(a))) / 16,
                         std::nearbyint(16 * (24 + r * std::sin(a))) / 16});
    // Rounding to 1/16 may bend nearly coincident corners inwards; only convex fans are shared-edge
    // meshes without overlap.
    bool convex = true;
    // Every corner must turn the same way. Two corners rounded to the same point give a product of
    // 0 and also rule the polygon out.
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const TVertex& a = polygon[i];
      const TVertex& b = polygon[(i + 1) % polygon.size()];
      const TVertex& c = polygon[(i + 2) % polygon.size()];
      convex = convex && (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) > 0;
    }
    if (!convex) continue;
    ++convexRounds;
    TTriangleList list;
    // A fan around corner 0: a polygon of n corners becomes n - 2 triangles, each sharing an edge
    // with the next.
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
      add(list, polygon[0], polygon[i], polygon[i + 1], 2, TBGRA{255, 255, 255, 0}, 0.5);
    TDIBHolder dib = Picture(64, 48, TBGRA{});
    scan(list, *dib);
    for (std::int32_t y = 0; y < 48; ++y)
      for (std::int32_t x = 0; x < 64; ++x) {
        // The signed distance to the polygon's edges (counter-clockwise in these coordinates).
        double distance = 1e9;
        // In a convex polygon the smallest distance to any edge is positive inside and negative
        // outside.
        for (std::size_t i = 0; i < polygon.size(); ++i) {
          const TVertex& a = polygon[i];
          const TVertex& b = polygon[(i + 1) % polygon.size()];
          const double length = std::hypot(b.x - a.x, b.y - a.y);
          if (length == 0) continue;
          distance = std::min(distance, ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / length);
        }
        const std::uint8_t v = At(*dib, x, y).R_byte;
        ASSERT_TRUE(v == 0 || v == 127) << "covered twice at " << x << "," << y << " in round " << round;
        // Within a tenth of a pixel of an edge a pixel may fall either way, though still not
        // twice. Only beyond that margin is its value fixed: 127 inside, 0 outside.
        if (distance > 0.1) {
          EXPECT_EQ(v, 127) << x << "," << y << " in round " << round;
        }
        if (distance < -0.1) {
          EXPECT_EQ(v, 0) << x << "," << y << " in round " << round;
        }
      }
  }
  // Rounds with a bent outline are skipped above; this makes sure that enough were left to prove
  // something.
  EXPECT_GT(convexRounds, 30);
}

TEST_F(ScanTest, TrianglesThinnerThanASixteenthAreDropped) {
  TTriangleList list;
  // The middle point falls onto the line between the others once rounded to 1/16.
  EXPECT_FALSE(add(list, {0, 0}, {10, 10.02}, {20, 20}).has(tfValid));
  // 10.05 is 160.8 sixteenths and rounds to 161, one off the diagonal; 10.02 is 160.32 and rounds
  // to 160, right on it.
  EXPECT_TRUE(add(list, {0, 0}, {10, 10.05}, {20, 20}).has(tfValid));
  // Takes the valid triangle out again, so that only the degenerate one is scanned and the
  // underlay must survive.
  list.throwLast();
  TDIBHolder dib = Picture(24, 24);
  scan(list, *dib);
  for (std::int32_t y = 0; y < 24; ++y)
    for (std::int32_t x = 0; x < 24; ++x) ASSERT_EQ(At(*dib, x, y), Grey);
}

TEST_F(ScanTest, FacingKeepsTheExpectedOrientation) {
  // Facing 0 keeps anticlockwise triangles, 1 clockwise ones and 2 both, as seen in a picture
  // whose rows run downwards.
  struct TCase {
    bool clockwise;
    std::int32_t facing;
    bool drawn;
  } cases[] = {{true, 0, false}, {true, 1, true},   {true, 2, true},
               {false, 0, true}, {false, 1, false}, {false, 2, true}};
  for (const TCase& c : cases) {
    TTriangleList list;
    if (c.clockwise)
      add(list, {0, 0}, {10, 0}, {0, 10}, c.facing);
    else
      add(list, {0, 0}, {0, 10}, {10, 0}, c.facing);
    EXPECT_EQ(list[0].has(tfBothSide), c.facing == 2);
    TDIBHolder dib = Picture(12, 12);
    scan(list, *dib);
    EXPECT_EQ(At(*dib, 2, 2), c.drawn ? Red : Grey) << c.clockwise << " facing " << c.facing;
  }
}

TEST_F(ScanTest, NoTrianglesKeepsTheUnderlayAndFinishesAtOnce) {
  TTriangleList list;
  TDIBHolder dib = Picture(8, 8);
  int finished = 0;
  // The callback has to come exactly once even though there is nothing to draw.
  process.setOnFinished([&](TIdleProcess&) { ++finished; });
  scan(list, *dib, smTextures, true, true);
  EXPECT_EQ(finished, 1);
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 8; ++x) ASSERT_EQ(At(*dib, x, y), Grey);
}

TEST_F(ScanTest, OversamplingAveragesBlocksOfTheLargerScan) {
  ScanSettings.oversampleColors = 4;
  // Scales x and y by k but leaves the depths alone, so both lists show the same scene at two
  // sizes.
  auto triangles = [&](TTriangleList& list, double k) {
    add(list, {1.3 * k, 1.1 * k}, {13.7 * k, 4.2 * k}, {5.1 * k, 9.9 * k}, 2, Red, 0, 1);
    add(list, {2 * k, 9 * k, 0.1}, {15.5 * k, 3.3 * k, 0.1}, {12 * k, 12 * k, 0.1}, 2, Blue, 0, 2);
  };
  TTriangleList small, large;
  triangles(small, 1);
  triangles(large, 4);
  TDIBHolder dib = Picture(16, 12);
  TDIBHolder reference = Picture(64, 48);
  // The last triangle row is written once the pending rows after it are scanned.
  std::int32_t written = -1;
  // Pixel (10, 11) lies in the last row of the picture; the first update that finds it changed
  // records how far the scan had got.
  process.setOnUpdate([&](TIdleProcess& p) {
    if (written < 0 && !(At(*dib, 10, 11) == Grey)) written = p.Iterator;
  });
  scan(small, *dib, smColors, true);
  EXPECT_EQ(process.getOversample(), 4);
  EXPECT_EQ(process.getPendingLines(), 8);
  // Twelve rows at four samples each are 48 scan rows, and 8 pending ones follow, so the last row
  // appears at 56.
  EXPECT_EQ(written, 12 * 4 + 8);
  process.setOnUpdate(nullptr);
  scan(large, *reference);
  for (std::int32_t y = 0; y < 12; ++y)
    for (std::int32_t x = 0; x < 16; ++x) {
      int b = 0, g = 0, r = 0;
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx) {
          const TBGRA c = At(*reference, 4 * x + dx, 4 * y + dy);
          b += c.B_byte;
          g += c.G_byte;
          r += c.R_byte;
        }
      // Sixteen samples are summed for each channel and the division drops the remainder; the scan
      // has to do the same to match exactly.
      const TBGRA expected{static_cast<std::uint8_t>(b / 16), static_cast<std::uint8_t>(g / 16),
                           static_cast<std::uint8_t>(r / 16), 0};
      ASSERT_EQ(At(*dib, x, y), expected) << x << "," << y;
    }
}

TEST_F(ScanTest, IdleScanMatchesTheScanRunAtOnce) {
  ScanSettings.oversampleColors = 3;
  TTriangleList list;
  for (int i = 0; i < 70; ++i)
    add(list, {i * 0.5, 0}, {40, i * 0.4 + 1, 0.2}, {i * 0.3, 30}, 2, TBGRA{std::uint8_t(i), 9, 0, 0});
  TDIBHolder once = Picture(40, 30);
  TDIBHolder idle = Picture(40, 30);
  scan(list, *once, smColors, true, true);
  int updates = 0;
  process.setOnUpdate([&](TIdleProcess&) { ++updates; });
  // The budget stays on the process, so it is set only after the scan run at once.
  process.setSliceBudget({});  // a row a slice: the slices' seams fall everywhere
  process.Scan(&list, nullptr, idle.get(), nullptr, nullptr, true, smColors, false, true, false, false, true);
  int turns = 0;
  // The limit on turns ends the test if the scan never finishes.
  while (process.Working() && turns < 10000) {
    RunNextIdleTask();
    ++turns;
  }
  EXPECT_FALSE(process.Working());
  EXPECT_GT(turns, 10);  // sliced, not run in one go
  // Thirty rows at three samples each make 90 scan rows, and each one may report an update.
  EXPECT_GT(updates, 90);
  // The rows are stored from the bottom up: dibBits is the top row, and the block of dibSize bytes
  // starts height - 1 strides before it.
  EXPECT_EQ(std::memcmp(once->dibBits - (once->dibHeight - 1) * once->stride(),
                        idle->dibBits - (idle->dibHeight - 1) * idle->stride(),
                        static_cast<std::size_t>(once->dibSize)),
            0);
}

TEST_F(ScanTest, CoordinatesBeyondTheLimitMakeATriangleDegenerate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN, both infinities and huge finite values must already be caught while the triangle is
  // filled, before any scan sees them.
  for (const double bad : {nan, inf, -inf, 1e9, -1e300}) {
    TTriangleList list;
    EXPECT_FALSE(add(list, {0, 0}, {bad, 5}, {5, 10}).has(tfValid)) << bad;
  }
  ScanSettings.oversampleColors = 4;
  TTriangleList list;
  // 2^25 pixels are fine without oversampling, but beyond the limit four times oversampled.
  add(list, {0, 0}, {33554432.0, 0}, {0, 8});
  // In sixteenths the far corner is at 2^29 here, but at 2^31 with four samples, one more than a
  // signed 32 bit number holds. The second scan therefore leaves the triangle out and the underlay
  // stays.
  TDIBHolder plain = Picture(8, 8);
  scan(list, *plain);
  EXPECT_EQ(At(*plain, 2, 2), Red);
  TDIBHolder oversampled = Picture(8, 8);
  scan(list, *oversampled, smColors, true);
  EXPECT_EQ(At(*oversampled, 2, 2), Grey);
}

TEST_F(ScanTest, ABitmapThatDoesNotSuitTheModeRaises) {
  TTriangleList list;
  TDIBHolder colors = Picture(4, 4);
  // Identifier maps take 4 bytes a pixel and shadows 6, as the tests further down use them; these
  // 3 byte pictures are refused in both modes.
  EXPECT_THROW(process.Scan(&list, nullptr, colors.get(), nullptr, nullptr, false, smShadowMap, false, false,
                            false, false, false),
               EInvalidGraphic);
  EXPECT_THROW(process.Scan(&list, nullptr, colors.get(), nullptr, nullptr, false, smShadows, false, false,
                            false, false, false),
               EInvalidGraphic);
}

// ---- pixels -------------------------------------------------------------------------------------

TEST_F(ScanTest, EdgeLinesOnlyWhereTheAreaChanges) {
  // The two triangles form one square and share its diagonal; only their area numbers decide
  // whether that edge is drawn.
  for (const bool sameArea : {true, false}) {
    TTriangleList list;
    add(list, {2, 2}, {12, 2}, {12, 12}, 2, Red, 0, 1);
    add(list, {2, 2}, {12, 12}, {2, 12}, 2, Red, 0, sameArea ? 1 : 2);
    TDIBHolder dib = Picture(16, 16);
    process.setLineColor(0x00FF00);
    scan(list, *dib, smColors, false, true);
    int inner = 0;
    // Columns and rows 3 to 10 leave out the square's outline, so a green pixel found here can
    // only come from the diagonal.
    for (std::int32_t y = 3; y < 11; ++y)
      for (std::int32_t x = 3; x < 11; ++x)
        if (At(*dib, x, y) == Green) {
          ++inner;
          EXPECT_LE(std::abs(x - y), 1) << x << "," << y;
        }
    EXPECT_EQ(inner == 0, sameArea);
    if (!sameArea) {
      EXPECT_GE(inner, 7);
    }
    // The outline is drawn either way: the top row and the left column.
    EXPECT_EQ(At(*dib, 6, 2), Green);
    EXPECT_EQ(At(*dib, 2, 6), Green);
  }
}

TEST_F(ScanTest, TransparencyWithAndWithoutTheAlphaBuffer) {
  struct TCase {
    bool alphaBuffer;
    double glassDepth;  // in front of the opaque red at 0.5, or behind it
    TBGRA expected;
  } cases[] = {
      {true, 0.2, TBGRA{127, 0, 128, 0}},   // 128 of 255 of red shows through
      {false, 0.2, TBGRA{127, 0, 127, 0}},  // averaged
      {true, 0.8, Red},
      {false, 0.8, Red},
  };
  for (const TCase& c : cases) {
    ScanSettings.alphaBuffer = c.alphaBuffer;
    TTriangleList list;
    // The glass comes first in the list and is therefore drawn after the red. With the alpha
    // buffer the pixel is 255 * 127 / 255 = 127 blue and 255 * 128 / 255 = 128 red; without it
    // both halves come to 127.
    add(list, {0, 0, c.glassDepth}, {10, 0, c.glassDepth}, {0, 10, c.glassDepth}, 2, Blue, 0.5);
    add(list, {0, 0}, {10, 0}, {0, 10}, 2, Red);
    // 0.5 of 255 is 127.5 and is stored as 128.
    EXPECT_EQ(list[0]._alpha, 128);
    EXPECT_TRUE(list[0].has(tfTransparent));
    TDIBHolder dib = Picture(10, 10);
    scan(list, *dib);
    EXPECT_EQ(process.getUseAlpha(), c.alphaBuffer);
    EXPECT_EQ(At(*dib, 2, 2), c.expected) << c.alphaBuffer << " " << c.glassDepth;
  }
}

TEST_F(ScanTest, SpansBehindWhatIsDrawnAreLeftOutButTiesAndPartlyHiddenSpansDraw) {
  // The list is drawn last to first over one depth row; a nearer or equal depth wins.
  struct TCase {
    double leftDepth, rightDepth;  // of the earlier triangle, drawn after the flat one at 0.5
    TBGRA left, right;             // the colours at columns 1 and 38
  } cases[] = {
      {0.5, 0.5, Blue, Blue},  // a tie goes to the triangle drawn later
      {0.9, 0.9, Red, Red},    // wholly behind
      {0.3, 0.7, Blue, Red},   // in front on the left only
      {0.7, 0.3, Red, Blue},   // in front on the right only
      {0.4, 0.6, Blue, Red},
  };
  for (const TCase& c : cases) {
    TTriangleList list;
    // The depth changes only with x, from the left value at -40 to the right one at 80. For 0.3 to
    // 0.7 it is about 0.44 at column 1 and 0.56 at column 38, and it passes the red triangle's 0.5
    // at column 20. One span is thus in front on one side and hidden on the other.
    add(list, {-40, 0, c.leftDepth}, {80, 0, c.rightDepth}, {-40, 80, c.leftDepth}, 2, Blue);
    add(list, {-40, 0}, {80, 0}, {-40, 80}, 2, Red);
    TDIBHolder dib = Picture(40, 4);
    scan(list, *dib);
    EXPECT_EQ(At(*dib, 1, 1), c.left) << c.leftDepth << " " << c.rightDepth;
    EXPECT_EQ(At(*dib, 38, 1), c.right) << c.leftDepth << " " << c.rightDepth;
  }
}

TEST_F(ScanTest, HiddenEdgesShowFaintlyThroughWhenTransparent) {
  ScanSettings.alphaBuffer = false;
  for (const bool transparent : {false, true}) {
    TTriangleList list;
    // A far triangle with a vertical left edge at x = 5 and a horizontal top edge at y = 4, under a
    // near white square of one area.
    add(list, {5, 4, 0.8}, {5, 14, 0.8}, {15, 14, 0.8}, 2, Red, 0, 1);
    add(list, {0, 0, 0.2}, {16, 0, 0.2}, {16, 16, 0.2}, 2, TBGRA{255, 255, 255, 0}, 0, 2);
    add(list, {0, 0, 0.2}, {16, 16, 0.2}, {0, 16, 0.2}, 2, TBGRA{255, 255, 255, 0}, 0, 2);
    TDIBHolder dib = Picture(16, 16);
    process.Scan(&list, nullptr, dib.get(), nullptr, nullptr, false, smColors, false, true, transparent,
                 false, false);
    // The hidden edge takes 24 parts in 256 from the white above it, leaving 231. The columns on
    // either side keep 255, so the line is one pixel wide.
    const std::uint8_t edge = transparent ? 255 * 232 / 256 : 255;
    EXPECT_EQ(At(*dib, 5, 10).R_byte, edge);  // the left edge
    EXPECT_EQ(At(*dib, 4, 10).R_byte, 255);
    EXPECT_EQ(At(*dib, 6, 10).R_byte, 255);
  }
}

TEST_F(ScanTest, OversampledEdgeLinesAreSpreadOnlyWhereTheAreaChanges) {
  ScanSettings.oversampleColors = 4;
  // Draws the same square with or without lines. Area 1 for the second half makes it one face, any
  // other number splits it along the diagonal.
  auto picture = [&](bool lines, std::uint32_t secondArea) {
    TTriangleList list;
    add(list, {2, 2}, {12, 2}, {12, 12}, 2, Red, 0, 1);
    add(list, {2, 2}, {12, 12}, {2, 12}, 2, Red, 0, secondArea);
    TDIBHolder dib = Picture(16, 16);
    process.setLineColor(0x00FF00);
    scan(list, *dib, smColors, true, lines);
    return dib;
  };
  const TDIBHolder plain = picture(false, 1);
  const TDIBHolder same = picture(true, 1);
  const TDIBHolder apart = picture(true, 2);
  int sameInner = 0, apartInner = 0;
  // Columns and rows 4 to 9 keep clear of the outline, which oversampling spreads over
  // neighbouring pixels.
  for (std::int32_t y = 4; y < 10; ++y)
    for (std::int32_t x = 4; x < 10; ++x) {
      sameInner += !(At(*same, x, y) == At(*plain, x, y));
      apartInner += !(At(*apart, x, y) == At(*plain, x, y));
      if (!(At(*apart, x, y) == At(*plain, x, y))) {
        // One pixel wider than in the test without oversampling, because the kernel spreads the
        // line.
        EXPECT_LE(std::abs(x - y), 2) << x << "," << y;
      }
    }
  // Inside one area, turning the lines on must not change a single pixel.
  EXPECT_EQ(sameInner, 0);
  EXPECT_GE(apartInner, 6);
  // A line pixel is blended in with the kernel: greener, but not the pure line colour.
  const TBGRA diagonal = At(*apart, 7, 6);
  EXPECT_GT(diagonal.G_byte, 0);
  EXPECT_LT(diagonal.G_byte, 255);
}

TEST_F(ScanTest, PointsAreSmallCrossesDimmedWhenHidden) {
  TTriangleList list;
  add(list, {0, 0, 0.5}, {16, 0, 0.5}, {0, 16, 0.5}, 2, Grey);
  // The triangle lies at 0.5, so the first point is in front of it and the second behind.
  const std::vector<float3> points = {{3, 3, 0.2}, {9, 3, 0.9}};
  TDIBHolder dib = Picture(16, 16, TBGRA{});
  process.Scan(&list, &points, dib.get(), nullptr, nullptr, false, smColors, false, false, false, false,
               false);
  // The hidden point mixes one part of this colour with three parts of grey: (0 + 120) / 4 = 30,
  // (96 + 120) / 4 = 54 and (240 + 120) / 4 = 90.
  const TBGRA point{0, 96, 240, 0};
  // In front: three pixels across on its row and one above and below.
  EXPECT_EQ(At(*dib, 2, 3), point);
  EXPECT_EQ(At(*dib, 3, 3), point);
  EXPECT_EQ(At(*dib, 4, 3), point);
  EXPECT_EQ(At(*dib, 3, 2), point);
  EXPECT_EQ(At(*dib, 3, 4), point);
  EXPECT_EQ(At(*dib, 2, 2), Grey);
  // Behind the triangle: a quarter of the point colour over the grey.
  EXPECT_EQ(At(*dib, 9, 3), (TBGRA{30, 54, 90, 0}));
}

TEST_F(ScanTest, EveryDisplayKeyIsReadWithItsDefault) {
  const TScanSettings defaults;
  const testing::TTempFolder folder;
  IPtr<IINI> ini = CreateFileINI(folder.file("settings.ini"));
  // Only three keys are in the file; the others must come out with their defaults.
  ini->writeInteger("display", "oversample.colors", 2);
  ini->writeInteger("display", "light.ambient", 30);
  ini->writeBool("display", "alphaBuffer", false);
  IPtr<IConfiguration> configuration = CreateConfiguration();
  // Ties the keys to the global ScanSettings, so processing a reader fills it and processing a
  // writer saves it.
  RegisterScanTriangleSettings(configuration.get());
  configuration->process(CreateINIReader(ini.get()).get());
  EXPECT_EQ(ScanSettings.oversampleColors, 2);
  EXPECT_EQ(ScanSettings.lightAmbient, 30);
  EXPECT_FALSE(ScanSettings.alphaBuffer);
  EXPECT_EQ(ScanSettings.oversampleTextures, 4);
  EXPECT_EQ(ScanSettings.oversampleShadows, 3);
  EXPECT_EQ(ScanSettings.subsampleColors, 4);
  EXPECT_EQ(ScanSettings.subsampleTextures, 2);
  EXPECT_EQ(ScanSettings.subsampleShadows, 2);
  EXPECT_TRUE(ScanSettings.txtMagFilter && ScanSettings.borderVibrant);
  EXPECT_FALSE(ScanSettings.triangulation || ScanSettings.borderAlign);

  // Written back, every key is there.
  ScanSettings = defaults;
  IPtr<IINI> written = CreateFileINI(folder.file("written.ini"));
  configuration->process(CreateINIWriter(written.get()).get());
  // Three oversampling and three subsampling counts, the ambient light and five switches.
  EXPECT_EQ(written->readSection("display").size(), 12u);
  EXPECT_EQ(written->readInteger("display", "oversample.shadows", 0), 3);
  EXPECT_EQ(written->readInteger("display", "subsample.textures", 0), 2);
  EXPECT_TRUE(written->readBool("display", "antialias.txtMagFilter", false));
}

// Settings out of range must not break the buffers: held to 1..16 and at least 1.
TEST_F(ScanTest, SampleSettingsOutOfRangeAreHeld) {
  TTriangleList list;
  add(list, {0, 0}, {8, 0}, {0, 8});
  // Each row gives the two settings asked for and then the two the scan must use: 1000 is cut to
  // 16, while a subsampling of 3 passes unchanged.
  for (const auto& [over, sub, expectedOver, expectedSub] :
       std::vector<std::array<std::int32_t, 4>>{{0, 0, 1, 1}, {-5, -5, 1, 1}, {1000, 3, 16, 3}}) {
    ScanSettings.oversampleTextures = over;
    ScanSettings.subsampleTextures = sub;
    TDIBHolder dib = Picture(8, 8);
    scan(list, *dib, smTextures, true);
    EXPECT_EQ(process.getOversample(), expectedOver);
    EXPECT_EQ(process.getSubSample(), expectedSub);
    EXPECT_EQ(At(*dib, 1, 1), (TBGRA{255, 255, 255, 0}));  // white: untextured in the texture mode
  }
}

TEST_F(ScanTest, ShadingScalesTheColourAndHoldsItToItsRange) {
  for (const auto& [shading, expected] : std::vector<std::pair<double, TBGRA>>{
           {0.5, TBGRA{100, 50, 25, 0}}, {2.0, TBGRA{255, 200, 100, 0}}, {-1.0, TBGRA{0, 0, 0, 0}}}) {
    TTriangleList list;
    TTriangle& t = add(list, {0, 0}, {10, 0}, {0, 10}, 2, TBGRA{200, 100, 50, 0});
    // FillTriangle has already copied the shading of 1 given by add, so the corners are changed
    // directly. A shading of 2 turns 200 into 400, held at 255, and -1 gives black.
    for (TTriangleVertex& v : t.vertices) v.shading = shading;
    TDIBHolder dib = Picture(10, 10);
    // Called directly because the scan helper above always passes shading as false.
    process.Scan(&list, nullptr, dib.get(), nullptr, nullptr, false, smColors, false, false, false, true,
                 false);
    EXPECT_EQ(At(*dib, 2, 2), expected) << shading;
  }
}

// Wraps a picture in the interface through which a triangle holds its texture, and owns it for as
// long as the triangle keeps the reference.
class TTestDIB final : public Implements<TSafeInterfacedObject, IDIB> {
 public:
  explicit TTestDIB(TDIBHolder dib) : _dib(std::move(dib)) {}
  PDIB getDIB() override { return _dib.get(); }

 private:
  TDIBHolder _dib;
};

TEST_F(ScanTest, TexelsInTheJointTakeTheJointColour) {
  ScanSettings.txtMagFilter = false;
  ScanSettings.borderAlign = false;
  TDIBHolder texture = Picture(4, 4, Blue);
  for (const bool vibrant : {false, true}) {
    ScanSettings.borderVibrant = vibrant;
    TTriangleList list;
    TTriangle& t = add(list, {0, 0}, {24, 0}, {0, 24});
    // The texture is copied because the loop needs it for both settings and each wrapper takes
    // over the picture it is given.
    t.image_dib = make<TTestDIB>(CloneDIB(*texture));
    // add passes no image to FillTriangle, so the flag that turns texturing on has to be set by
    // hand.
    t._flags.include(tfTexture);
    t.borderWidth = 2;
    t.borderHeight = 2;
    t.borderColor = TBGRA{0, 0, 0x80, 0};
    for (TTriangleVertex& v : t.vertices) {
      // With OoW at 1, u is simply the pixel column. The pattern repeats every 4 + 2 = 6 columns:
      // column 1 moves back to texel 0 and column 7 moves to 6, which is texel 0 again.
      v.UoW = v.point.x;
      v.VoW = 1.5;  // inside the image on v
    }
    TDIBHolder dib = Picture(24, 4);
    scan(list, *dib, smTextures);
    // u moves back by half the joint, then repeats every image width plus joint: 1..4 and 7..10 are
    // the image, 0, 5, 6 and 11 the joint.
    for (std::int32_t x = 0; x < 12; ++x) {
      const TBGRA c = At(*dib, x, 1);
      const bool joint = x == 0 || x == 5 || x == 6 || x == 11;
      if (!joint) {
        EXPECT_EQ(c, Blue) << x;
      } else if (!vibrant) {
        EXPECT_EQ(c, t.borderColor) << x;
      } else {
        // The joint colour or'ed with a grey of the noise table.
        EXPECT_EQ(c.R_byte & 0x80, 0x80);
        EXPECT_TRUE(c.B_byte == 0 || c.B_byte == 0x0F || c.B_byte == 0x3F || c.B_byte == 0x7F)
            << int(c.B_byte);
        // The joint colour has no blue or green of its own, so these two bytes show the grey
        // itself and must agree.
        EXPECT_EQ(c.B_byte, c.G_byte);
      }
    }
  }
}

TEST_F(ScanTest, TheTextureFilterBlendsNeighbouringTexels) {
  ScanSettings.txtMagFilter = true;
  // Two texels in one row, black on the left and white on the right, so every value between them
  // comes from the filter.
  TDIBHolder texture = CreateDIB(2, 1, 3);
  std::memset(texture->scanLine(0), 0, 3);
  std::memset(texture->scanLine(0) + 3, 255, 3);
  TTriangleList list;
  TTriangle& t = add(list, {0, 0}, {16, 0}, {0, 16});
  t.image_dib = make<TTestDIB>(std::move(texture));
  t._flags.include(tfTexture);
  for (TTriangleVertex& v : t.vertices) {
    v.UoW = v.point.x / 4;  // pixel x samples u = x / 4
    v.VoW = 0.5;
  }
  TDIBHolder dib = Picture(16, 2);
  scan(list, *dib, smTextures);
  // Texel centres lie at 0.5 and 1.5: u = 1 is half way, 0.5 and 1.5 are the texels themselves.
  EXPECT_EQ(At(*dib, 2, 0).R_byte, 0);
  // Equal parts of 0 and 255 come out as 128, not 127.
  EXPECT_EQ(At(*dib, 4, 0).R_byte, 128);
  EXPECT_EQ(At(*dib, 6, 0).R_byte, 255);
}

// ---- identifier maps and shadows ----------------------------------------------------------------

TEST_F(ScanTest, AMapIdentifierOneApartIsLit) {
  // 3 * 4096 + 17 = 12305.
  const std::uint32_t id = MakeFaceID(3, 17);
  TTriangleList map;
  // Larger than the 16 x 16 map on purpose, so every pixel of it holds the identifier.
  add(map, {-1, -1}, {40, -1}, {-1, 40}).faceID = id;
  TDIBHolder ids = CreateDIB(16, 16, 4);
  FillDIB(*ids, 0);
  process.Scan(&map, nullptr, ids.get(), nullptr, nullptr, false, smShadowMap, false, false, false, false,
               false);
  std::uint32_t stored = 0;
  std::memcpy(&stored, ids->scanLine(8) + 8 * 4, 4);
  EXPECT_EQ(stored, id);

  // With radius 1 an identifier that differs by one still counts as the same face and two is too
  // many; with radius 0 only an exact match is lit. The last two rows repeat this with
  // oversampling.
  struct TCase {
    std::int32_t radius;
    std::uint32_t faceID;
    bool lit;
    bool oversample = false;
  } cases[] = {{1, id, true}, {1, id + 1, true},  {1, id - 1, true},       {1, id + 2, false},
               {0, id, true}, {0, id + 1, false}, {1, id + 1, true, true}, {1, id + 2, false, true}};
  ScanSettings.oversampleShadows = 2;
  for (const TCase& c : cases) {
    TTriangleList list;
    TTriangle& t = add(list, {-1, -1}, {40, -1}, {-1, 40});
    t.faceID = c.faceID;
    // Full diffuse light at each corner, so only the comparison of identifiers can make the pixel
    // dark.
    t.shades = {1, 1, 1};
    for (TTriangleVertex& v : t.vertices) {
      // Shadow coordinates run from 0 to 1 over the map with y turned upwards. Pixel (8, 8) gives
      // (0.5, 0.5) and so finds its own place in the 16 x 16 map.
      v.shadow.x = v.point.x / 16;
      v.shadow.y = 1 - v.point.y / 16;
      v.shadow.w = 1;
    }
    TDIBHolder light = CreateDIB(16, 16, 6);
    FillDIB(*light, 0);
    process.setShadowRadius(c.radius);
    process.setLightStrength(1);
    process.Scan(&list, nullptr, light.get(), ids.get(), nullptr, false, smShadows, false, false, false,
                 false, c.oversample);
    EXPECT_EQ(process.getOversample(), c.oversample ? 2 : 1);
    std::uint16_t channels[3];
    // Six bytes a pixel are three channels of 16 bits each.
    std::memcpy(channels, light->scanLine(8) + 8 * 6, sizeof channels);
    // Lit: ambient 10 plus the full diffuse 256, with up to 3 x 266 / 25 of noise; dark: the ambient.
    for (const std::uint16_t v : channels) {
      // Lit, the noise adds at most 798 / 25 = 31 to 266; dark, it adds at most 30 / 25 = 1 to 10.
      if (c.lit)
        EXPECT_TRUE(v >= 266 && v <= 266 + 31) << v << " radius " << c.radius << " id " << c.faceID - id;
      else
        EXPECT_TRUE(v >= 10 && v <= 11) << v << " radius " << c.radius << " id " << c.faceID - id;
    }
  }
}

// ---- the list -----------------------------------------------------------------------------------

TEST_F(ScanTest, FaceIdentifiersKeepOwnersApart) {
  TOwnerOrdinals ordinals;
  char first = 0, second = 0;
  // Only the address matters: it tells one owner from another, and no entity exists behind it.
  auto* a = reinterpret_cast<TEntity*>(&first);
  auto* b = reinterpret_cast<TEntity*>(&second);
  EXPECT_EQ(ordinals.ordinal(nullptr), 0u);
  // 0 is kept for triangles without an owner, real owners count from 1, and asking again gives the
  // same number.
  EXPECT_EQ(ordinals.ordinal(a), 1u);
  EXPECT_EQ(ordinals.ordinal(b), 2u);
  EXPECT_EQ(ordinals.ordinal(a), 1u);
  // Faces beyond 128 of one owner no longer run into the next one's.
  EXPECT_NE(MakeFaceID(1, 2001), MakeFaceID(2, 0));
  EXPECT_EQ(MakeFaceID(2, 5), 2u * 4096 + 5);
}

TEST_F(ScanTest, FillingTakesFlagsColoursAndTransparency) {
  TPointInfo p0, p1, p2;
  p0.point.x = 0;
  p1.point.x = 10;
  p2.point.y = 10;
  p0.edgeVisible = p1.edgeVisible = p2.edgeVisible = true;
  p0.edgeAA = p1.edgeAA = p2.edgeAA = true;
  TTriangle t;
  char owner = 0;
  auto* entity = reinterpret_cast<TEntity*>(&owner);
  // The three last arguments say which edges are real; the false in the middle marks the edge that
  // starts at the second corner as a diagonal.
  FillTriangle(t, p0, p1, p2, 1, false, true, 0.3, true, true, true, false, nullptr, 7, 4, entity, 2, true,
               false, true);
  EXPECT_EQ(t.faceID, 2u * 4096 + 7);
  EXPECT_EQ(t.areaID, 4u);
  EXPECT_EQ(t.anOwner, entity);
  EXPECT_EQ(t.color, (TBGRA{0x40, 0x40, 0xFF, 0}));  // selection wins over collision
  // 0.8 * 255 = 204.
  EXPECT_EQ(t._alpha, 204);                          // glass raises 0.3 to 0.8
  EXPECT_TRUE(t.has(tfMute) && t.has(tfSelected) && t.has(tfCollision) && t.has(tfValid));
  EXPECT_FALSE(t.has(tfTexture) || t.has(tfCCW) || t.has(tfLight));
  EXPECT_TRUE(t.vertices[0].edgeVisible);
  EXPECT_FALSE(t.vertices[1].edgeVisible || t.vertices[1].edgeAA);  // a diagonal of the triangulation
  // With this setting on, the diagonal becomes visible but still gets no antialiasing. The same
  // triangle is filled again, and its colour must follow the new arguments alone.
  ScanSettings.triangulation = true;
  FillTriangle(t, p0, p1, p2, 1, false, false, 2.0, false, true, false, false, nullptr, 0, 0, nullptr, 0,
               true, false, true);
  EXPECT_TRUE(t.vertices[1].edgeVisible);
  EXPECT_FALSE(t.vertices[1].edgeAA);
  EXPECT_EQ(t.color, (TBGRA{0xFF, 0x10, 0x10, 0}));
  EXPECT_EQ(t._alpha, 255);  // clamped
}

TEST_F(ScanTest, PicksUnderAPointFarthestFirstAndInAFrame) {
  TTriangleList list;
  char o1 = 0, o2 = 0;
  add(list, {0, 0, 0.2}, {10, 0, 0.2}, {0, 10, 0.2}).anOwner = reinterpret_cast<TEntity*>(&o1);
  add(list, {0, 0, 0.7}, {20, 0, 0.7}, {0, 20, 0.7}).anOwner = reinterpret_cast<TEntity*>(&o2);
  add(list, {0, 0}, {20, 0}, {0, 20});  // no owner: not pickable
  // This one is given an owner on the next line, but being mute keeps it out of the results as
  // well.
  add(list, {0, 0}, {20, 0}, {0, 20})._flags.include(tfMute);
  list[3].anOwner = reinterpret_cast<TEntity*>(&o1);

  auto hits = list.pointCorelate(float2{2, 2}, false);
  ASSERT_EQ(hits->getCount(), 2);
  EXPECT_EQ((*hits)[0].anOwner, reinterpret_cast<TEntity*>(&o2));
  EXPECT_EQ((*hits)[1].anOwner, reinterpret_cast<TEntity*>(&o1));
  // Only the larger triangle holds this point: 12 + 2 is past the small one's long edge, where x +
  // y = 10.
  hits = list.pointCorelate(float2{12, 2}, false);
  ASSERT_EQ(hits->getCount(), 1);
  // The flag turns the question round: now the small triangle is returned, which the point misses,
  // and the large one around the point is not.
  hits = list.pointCorelate(float2{12, 2}, true);
  ASSERT_EQ(hits->getCount(), 1);
  EXPECT_EQ((*hits)[0].anOwner, reinterpret_cast<TEntity*>(&o1));

  // Without the flag a triangle has to lie wholly inside the frame: the small one ends at 10, the
  // large one at 20.
  auto framed = list.frameCorelate(TRect{0, 0, 11, 11}, false);
  ASSERT_EQ(framed->getCount(), 1);
  EXPECT_EQ((*framed)[0].anOwner, reinterpret_cast<TEntity*>(&o1));
  EXPECT_EQ(list.frameCorelate(TRect{0, 0, 10, 11}, false)->getCount(), 0);  // right is exclusive
  // With the flag both are returned, though neither lies wholly inside the frame.
  EXPECT_EQ(list.frameCorelate(TRect{0, 0, 10, 11}, true)->getCount(), 2);
}

TEST_F(ScanTest, TrianglePlaneGivesTheUnitNormal) {
  TTriangleList list;
  TTriangle& t = add(list, {0, 0, 1}, {4, 0, 1}, {0, 4, 1});
  float3 point, normal;
  ASSERT_TRUE(TrianglePlane(t, point, normal));
  EXPECT_DOUBLE_EQ(point.z, 1);
  // The sign depends on the order of the corners, so only the length is checked.
  EXPECT_DOUBLE_EQ(std::abs(normal.z), 1);
  // Three corners on one line span no plane, so the function reports failure instead of a normal.
  TTriangle& flat = add(list, {0, 0}, {1, 1}, {2, 2});
  EXPECT_FALSE(TrianglePlane(flat, point, normal));
}

TEST_F(ScanTest, ListsGrowInStepsAndTrimWhenAsked) {
  TTriangleList list;
  // One triangle more than a step of 8192 holds, so the capacity doubles to 16384.
  for (int i = 0; i < 8193; ++i) list.next();
  EXPECT_EQ(list.getCapacity(), 16384);
  list.clear();
  EXPECT_EQ(list.getCount(), 0);
  EXPECT_EQ(list.getCapacity(), 16384);  // kept for the next picture
  // Marks the list only; the following clear is what releases the storage.
  list.requestClear();
  list.clear();
  EXPECT_EQ(list.getCapacity(), 0);
}

// ---- varied scenes ------------------------------------------------------------------------------

// Seeded scenes that exercise every path of the scan at once: overlaps, exact depth ties, shared
// edges of triangulated quads, near-parallel crossings, slivers, triangles reaching past the
// picture, see-through, blended, selected and textured ones, points. The pictures are kept as
// checksums: however the scan gets there, it has to give the same bytes.
class VariedScanTest : public ScanTest {
 protected:
  // mt19937 is specified to the bit, unlike the standard distributions.
  std::mt19937 random;
  // One 32 bit draw divided by 2^32, so the result is at least 0 and below 1. A draw added or left
  // out anywhere shifts all later ones and with them the scene.
  double unit() { return static_cast<double>(random()) / 4294967296.0; }
  double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
  bool chance(double p) { return unit() < p; }

  void triangle(TTriangleList& list, const std::array<TVertex, 3>& v, std::uint32_t area, bool textured,
                bool shadows, std::array<bool, 3> edges = {true, true, true}) {
    std::array<TPointInfo, 3> p;
    for (std::size_t i = 0; i < 3; ++i) {
      // Halfway between two sixteenths, a corner rounds to the even one.
      auto snap = [this](double c) { return ties ? (2 * std::floor(16 * c) + 1) / 32 : c; };
      p[i].point = TVector_4{snap(v[i].x), snap(v[i].y), v[i].z, 1};
      p[i].OoZ = v[i].z;
      p[i].OoW = between(0.5, 1.5);
      // Multiplied by OoW because the scan is given u / w; the texture coordinate itself stays
      // within -20 to 20.
      p[i].UoW = between(-20, 20) * p[i].OoW;
      p[i].VoW = between(-20, 20) * p[i].OoW;
      p[i].shading = between(0.2, 1.3);
      p[i].edgeVisible = chance(0.8);
      p[i].edgeAA = chance(0.5);
    }
    if (ties) {
      // One shading halfway between two steps of 1/65536 over the whole triangle.
      const double shading = (2.0 * (26000 + random() % 54000) + 1) / 131072;
      // A draw of 26000 gives 52001 / 131072, which is 26000.5 steps; the values run from about
      // 0.40 to 1.22. They replace the shadings drawn above, so those draws are still used up.
      for (TPointInfo& point : p) point.shading = shading;
    }
    const std::int32_t facing = static_cast<std::int32_t>(random() % 3);
    const bool see = chance(0.12), blended = chance(0.05);
    TTriangle& t = list.next();
    FillTriangle(t, p[0], p[1], p[2], facing, blended, false, see ? between(0.2, 0.9) : 0, false,
                 chance(0.03), chance(0.05), chance(0.02), nullptr, random() % 4096, area, nullptr,
                 1 + random() % 7, edges[0], edges[1], edges[2]);
    t.color = TBGRA{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                    static_cast<std::uint8_t>(random()), 0};
    // A scene without textures makes no draw here, because chance is not called at all.
    if (textured && chance(0.5)) {
      t.image_dib = make<TTestDIB>(CloneDIB(*texture));
      t._flags.include(tfTexture);
      t.borderWidth = static_cast<std::int32_t>(random() % 3);
      t.borderHeight = static_cast<std::int32_t>(random() % 3);
      t.borderColor = TBGRA{0x20, 0x40, 0x80, 0};
    }
    if (shadows) {
      for (std::size_t i = 0; i < 3; ++i) {
        t.shades[i] = between(0, 1);
        // Matches the 48 x 40 pictures of the shadow test, with y turned upwards. The shift of up
        // to 0.01 is about half a pixel of the map, so lookups near an edge may meet a neighbour's
        // identifier.
        t.vertices[i].shadow = TVector_4{v[i].x / 48 + between(-0.01, 0.01), 1 - v[i].y / 40, v[i].z, 1};
      }
    }
  }

  // About count triangles over a w x h picture, a fifth of them reaching past it.
  TTriangleList& scene(std::uint32_t seed, std::int32_t w, std::int32_t h, int count, bool textured,
                       bool shadows) {
    // Seeding again and clearing the list make a scene independent of those drawn before it; the
    // flag ties has to be set before the call.
    random.seed(seed);
    list.clear();
    // 0.5 is listed twice, so about half of the flat triangles meet at one depth and tie more
    // often.
    static constexpr double Depths[] = {0.25, 0.5, 0.5, 0.75};
    std::uint32_t area = 0;
    for (int i = 0; i < count; ++i) {
      // Centres reach a fifth of the picture beyond each side, so some triangles are cut off or
      // lie wholly outside.
      const double cx = between(-0.2 * w, 1.2 * w), cy = between(-0.2 * h, 1.2 * h);
      const double size = chance(0.05) ? between(10, 2 * w) : between(0.05, 12);
      std::array<TVertex, 3> v;
      const bool flat = chance(0.4);  // one depth for all three: ties with others at that depth
      const double depth = Depths[random() % 4];
      for (TVertex& p : v) {
        p.x = cx + between(-size, size);
        p.y = cy + between(-size, size);
        p.z = flat ? depth : between(0, 1);
      }
      // Leaves an almost upright edge of 5 to 20 pixels. Its slant of a thousandth is far below a
      // sixteenth, so rounding either drops it or makes it a whole sixteenth.
      if (chance(0.08)) v[2] = {v[0].x + 1e-3, v[0].y + between(5, 20), v[0].z};  // a sliver
      triangle(list, v, ++area, textured, shadows);
      if (chance(0.1)) {
        // A near-parallel twin crossing it: the same plane tilted by almost nothing.
        std::array<TVertex, 3> twin = v;
        // The twin has its own area and colour, so any change in how so small a depth difference
        // is settled shows in the picture.
        twin[0].z += 1e-12;
        twin[1].z -= 1e-12;
        triangle(list, twin, ++area, textured, shadows);
      }
    }
    // A triangulated grid of quads: shared edges, the diagonals hidden.
    const double x0 = between(0, w / 2.0), y0 = between(0, h / 2.0), cell = between(2, 7);
    // Each of the 25 quads is two triangles with one area number, so lines drawn where the area
    // changes follow the quads and not their diagonals.
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        const double x = x0 + gx * cell, y = y0 + gy * cell;
        // One plane for the whole grid, so neighbouring cells meet without a step. Over its
        // largest reach, x below 59 and y below 55, the depth stays under 0.5.
        auto z = [&](double px, double py) { return 0.3 + 0.002 * px + 0.001 * py; };
        ++area;
        // The diagonal is the edge from the third corner back to the first here, and from the
        // first to the second in the other half; each passes false in that place.
        triangle(
            list,
            {{{x, y, z(x, y)}, {x + cell, y, z(x + cell, y)}, {x + cell, y + cell, z(x + cell, y + cell)}}},
            area, textured, shadows, {true, true, false});
        triangle(
            list,
            {{{x, y, z(x, y)}, {x + cell, y + cell, z(x + cell, y + cell)}, {x, y + cell, z(x, y + cell)}}},
            area, textured, shadows, {false, true, true});
      }
    return list;
  }

  // Of the first `used` bytes of every pixel: colour pictures leave a fourth byte alone.
  static std::uint64_t Checksum(const TDIB& dib, std::int32_t used) {
    // Mixes in one byte at a time, so the order of the pixels counts as well as their values.
    // Padding at the end of a row is not visited.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::int32_t y = 0; y < dib.dibHeight; ++y)
      for (std::int32_t x = 0; x < dib.dibWidth; ++x)
        for (std::int32_t i = 0; i < used; ++i)
          hash = (hash ^ dib.scanLine(y)[x * dib.dibByteCount + i]) * 1099511628211ull;
    return hash;
  }

  TTriangleList list;
  bool ties = false;  // corners and shadings that fall halfway for rounding
  // Blue grows with the column and green with the row, so each of the 15 texels has a colour of
  // its own. The shadow test also uses it as its light picture.
  TDIBHolder texture = [] {
    TDIBHolder t = CreateDIB(5, 3, 3);
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 5; ++x) {
        const TBGRA c{static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(80 * y), 200, 0};
        std::memcpy(t->scanLine(y) + x * 3, &c, 3);
      }
    return t;
  }();
};

TEST_F(VariedScanTest, ColourPicturesKeepTheirBytes) {
  struct TCase {
    std::uint32_t seed;
    TScanMode mode;
    std::int32_t bytes;
    bool oversample, shaded, lines, transparent, alphaBuffer, points;
    std::int32_t os, sub;
    std::uint64_t checksum;
    bool ties = false;
  } cases[] = {
      {1, smColors, 3, false, true, true, false, true, false, 1, 1, 11756045736069039853uLL},
      {2, smColors, 4, false, false, true, true, false, true, 1, 1, 128069993607974837uLL},
      {3, smWhite, 3, false, false, true, false, true, false, 1, 1, 6636938385803062091uLL},
      {4, smTextures, 3, false, true, true, true, true, false, 1, 1, 8502659499178680427uLL},
      {5, smColors, 3, true, true, true, false, true, false, 4, 4, 2521900440278103125uLL},
      {6, smColors, 4, true, false, true, true, false, true, 3, 2, 3771379429023786732uLL},
      {7, smTextures, 3, true, true, true, true, true, true, 2, 2, 10641652635844683487uLL},
      {8, smWhite, 3, true, true, false, false, false, false, 4, 1, 3023163545348400959uLL},
      {9, smTextures, 4, false, true, false, true, false, false, 1, 3, 14903261938676250166uLL},
      {10, smColors, 3, false, true, true, true, true, true, 1, 2, 1809681052266948447uLL},
      {14, smColors, 3, false, true, true, false, true, false, 1, 1, 7024112396270848886uLL, true},
      {15, smTextures, 3, true, true, true, false, true, true, 3, 1, 2801584917642590916uLL, true},
  };
  for (const TCase& c : cases) {
    // Colours and textures are set alike, so a row of the table holds whichever of the two its
    // mode reads.
    ScanSettings.oversampleColors = ScanSettings.oversampleTextures = c.os;
    ScanSettings.subsampleColors = ScanSettings.subsampleTextures = c.sub;
    ScanSettings.alphaBuffer = c.alphaBuffer;
    ScanSettings.borderVibrant = c.seed % 2 == 0;
    ties = c.ties;
    const std::int32_t w = 48, h = 40;
    scene(c.seed, w, h, 160, c.mode == smTextures, false);
    std::vector<float3> points;
    // Drawn after the scene and for every case, so the points never alter the triangles that
    // belong to a seed.
    for (int i = 0; i < 12; ++i)
      points.push_back({between(-1, w + 1.0), between(-1, h + 1.0), between(0, 1)});
    TDIBHolder dib = Picture(w, h, Grey, c.bytes);
    process.Scan(&list, c.points ? &points : nullptr, dib.get(), nullptr, nullptr, false, c.mode, false,
                 c.lines, c.transparent, c.shaded, c.oversample);
    EXPECT_FALSE(process.Working());
    EXPECT_EQ(Checksum(*dib, 3), c.checksum) << "seed " << c.seed;
  }
}

TEST_F(VariedScanTest, MapsAndShadowsKeepTheirBytes) {
  struct TCase {
    std::uint32_t seed;
    bool oversample, perspective, lightPicture;
    std::int32_t radius;
    std::uint64_t map, light;
  } cases[] = {
      {11, false, false, false, 0, 11504513773293763442uLL, 17733444975347801126uLL},
      {12, true, false, true, 1, 13332172103447647787uLL, 4179237673320102573uLL},
      {13, false, true, false, 2, 17246795306090928427uLL, 10018369407132867714uLL},
  };
  ScanSettings.oversampleShadows = 3;
  ScanSettings.subsampleShadows = 2;
  for (const TCase& c : cases) {
    const std::int32_t w = 48, h = 40;
    // Asks for shades and shadow coordinates, which the colour pictures above do without.
    scene(c.seed, w, h, 120, false, true);
    TDIBHolder ids = CreateDIB(w, h, 4);
    // The checksum covers pixels that no triangle reaches, so they need a known value.
    FillDIB(*ids, 0);
    // The map has to be drawn first: the shadow scan below looks up the identifiers of the same
    // triangles in it.
    process.Scan(&list, nullptr, ids.get(), nullptr, nullptr, false, smShadowMap, false, false, false, false,
                 c.oversample);
    EXPECT_EQ(Checksum(*ids, 4), c.map) << "seed " << c.seed;
    TDIBHolder light = CreateDIB(w, h, 6);
    FillDIB(*light, 0);
    process.setShadowRadius(c.radius);
    process.setLightStrength(3);
    // Only the second case passes a light picture; the others hand over null and are lit without
    // one.
    process.Scan(&list, nullptr, light.get(), ids.get(), c.lightPicture ? texture.get() : nullptr, false,
                 smShadows, c.perspective, false, false, false, c.oversample);
    EXPECT_FALSE(process.Working());
    EXPECT_EQ(Checksum(*light, 6), c.light) << "seed " << c.seed;
  }
}

}  // namespace
}  // namespace quorix
