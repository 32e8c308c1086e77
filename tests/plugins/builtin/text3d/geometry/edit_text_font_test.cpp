/*
 * Checks how glyph outline records are flattened into polylines and how a font places text: pen
 * advance, line breaks, kerning, metrics and the rebuilding of glyphs after a setting changes.
 * DejaVu makes the font that the layout tests start from, and MinX and MaxY reduce a glyph to one
 * edge, so positions can be compared as differences between glyphs. The tests need the DejaVu Sans
 * and Liberation Sans faces installed. Expected advances are read from the font's own glyph widths
 * and not written down.
 */
#include "plugins/builtin/text3d/geometry/edit_text_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace quorix {
namespace {

// fonts-dejavu-core, which the project's dependencies install; it has a kern table.
IPtr<CFont> DejaVu() {
  IPtr<CFont> font = make<CFont>();
  font->setFace("DejaVu Sans");
  font->setPrecision(5);
  return font;
}

// An outline without points gives infinity, so this is meant for glyphs that draw something.
double MinX(const TGlyphOutline& glyph) {
  double x = std::numeric_limits<double>::infinity();
  for (const TContourOutline& contour : glyph)
    for (const TPolyline2D& segment : contour)
      for (const float2& p : segment) x = std::min(x, p.x);
  return x;
}

// With y growing downwards this is the glyph's lowest edge, which is why it gets larger from one
// line of text to the next.
double MaxY(const TGlyphOutline& glyph) {
  double y = -std::numeric_limits<double>::infinity();
  for (const TContourOutline& contour : glyph)
    for (const TPolyline2D& segment : contour)
      for (const float2& p : segment) y = std::max(y, p.y);
  return y;
}

TEST(OutlineFlattening, SplinesLinesAndClosing) {
  using R = TNativeOutlineRecord;
  // A spline of three points: two pieces joined halfway between the control points.
  const TGlyphOutline spline = flatten_native_outline(
      {{{0, 0}, {{R::nrQSpline, {{10, 0}, {20, 10}, {20, 20}}}, {R::nrLine, {{0, 0}}}}}}, 5);
  ASSERT_EQ(spline.size(), 1u);
  ASSERT_EQ(spline[0].size(), 2u) << "ends at its start: no closing segment";
  const TPolyline2D& curve = spline[0][0];
  // The join lies halfway between (10, 0) and (20, 10), at (15, 5). Precision 5 gives five steps
  // and so six points per piece, and the join appears twice, as the last point of one piece and
  // the first of the next.
  ASSERT_EQ(curve.size(), 12u);
  EXPECT_EQ(curve[0], (float2{0, 0}));
  EXPECT_EQ(curve[5], (float2{15, 5}));
  EXPECT_EQ(curve[6], (float2{15, 5}));
  EXPECT_EQ(curve[11], (float2{20, 20}));
  // The first step is t = 0.2 on the piece (0, 0), (10, 0), (15, 5): 2 * 0.2 * 0.8 * 10 + 0.2 *
  // 0.2 * 15 = 3.8.
  EXPECT_EQ(curve[1].x, 2 * 0.2 * 0.8 * 10 + 0.04 * 15);

  // Lines give a segment per point; a polygon ending off its start is closed; cubic records are left out.
  const TGlyphOutline open = flatten_native_outline(
      {{{0, 0}, {{R::nrLine, {{1, 0}, {1, 1}}}, {R::nrCSpline, {{5, 5}, {6, 6}, {7, 7}}}}}}, 5);
  ASSERT_EQ(open[0].size(), 3u);
  // The closing segment starts at (1, 1), the end of the last line, so the omitted cubic record
  // does not move the current point to (7, 7) either.
  EXPECT_EQ(open[0][2], (TPolyline2D{{1, 1}, {0, 0}}));
}

TEST(OutlineFont, GlyphsOfDejaVu) {
  const IPtr<CFont> font = DejaVu();
  const TTextOutline o = font->getOutlines("O", 1);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].size(), 2u);
  EXPECT_EQ(font->getSquare(), 2048);
  EXPECT_EQ(font->metrics().tmHeight, 2048);
  EXPECT_GT(font->metrics().tmAscent, 1500);

  // A space has no outline but moves the pen.
  const TTextOutline spaced = font->getOutlines("I I", 1);
  ASSERT_EQ(spaced.size(), 2u);
  const std::int32_t i = font->glyph_of(U'I')->_width, space = font->glyph_of(U' ')->_width;
  EXPECT_GT(space, 0);
  EXPECT_TRUE(font->glyph_of(U' ')->_outline.empty());
  // Both outlines are the same letter, so its left bearing cancels out and the difference is pure
  // pen advance.
  EXPECT_NEAR(MinX(spaced[1]) - MinX(spaced[0]), i + space, 1e-9);
}

TEST(OutlineFont, LinesAndMeasures) {
  const IPtr<CFont> font = DejaVu();
  const TOutlineFontMetrics m = font->metrics();
  const TTextOutline two = font->getOutlines("I\r\nI", 1);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(MinX(two[1]), MinX(two[0]), 1e-9);
  EXPECT_NEAR(MaxY(two[1]) - MaxY(two[0]), font->metrics().tmHeight + m.tmExternalLeading, 1e-9);

  const TTextOutline one = font->getOutlines("I\nI", 1);
  EXPECT_NEAR(MaxY(one.back()), MaxY(one.front()), 1e-9) << "a lone LF stays on the line";

  const std::int32_t w = font->glyph_of(U'I')->_width;
  // Unlike getOutlines, measure starts a new line at a lone LF. The width is that of the widest
  // line, II, and the leading counts once, between the two lines.
  const float2 measured = font->measure("I\nII");
  EXPECT_EQ(measured.x, 2 * w);
  EXPECT_EQ(measured.y, 2 * m.tmHeight + m.tmExternalLeading);
  // Empty text measures zero in height too, not one line.
  EXPECT_EQ(font->measure(""), (float2{0, 0}));
  EXPECT_TRUE(font->getOutlines("", 1).empty());
}

TEST(OutlineFont, KerningByGlyphs) {
  const IPtr<CFont> font = DejaVu();
  const std::int32_t av = font->kerning_of(U'A', U'V');
  ASSERT_LT(av, 0);
  const std::int32_t w = font->glyph_of(U'A')->_width;
  for (const std::int32_t f : {0, 1, 3}) {
    const TTextOutline text = font->getOutlines("AV", f);
    const TTextOutline v = font->getOutlines("V", f);
    // Subtracting a V set on its own removes its bearing and leaves the pen position after A. The
    // second argument of getOutlines multiplies the kerning: 0 switches it off and 3 pulls V three
    // times as far.
    EXPECT_NEAR(MinX(text[1]) - MinX(v[0]), w + av * f, 1e-9) << f;
  }
  // Cyrillic pairs kern their own letters (Liberation Sans, from fonts-liberation2, has them).
  font->setFace("Liberation Sans");
  EXPECT_LT(font->kerning_of(U'А', U'О'), 0);
  // A pair without a kerning entry gives 0.
  EXPECT_EQ(font->kerning_of(U'А', U'Б'), 0);
}

TEST(OutlineFont, SettingsRebuildTheGlyphs) {
  const IPtr<CFont> font = DejaVu();
  // The point count is copied out before the precision changes, because the glyphs are built anew
  // after that; the regular width below is kept the same way.
  const std::size_t fine = font->glyph_of(U'O')->_outline[0][0][0].size();
  font->setPrecision(10);
  EXPECT_GT(font->glyph_of(U'O')->_outline[0][0][0].size(), fine);
  const std::int32_t regular = font->glyph_of(U'W')->_width;
  font->setBold(true);
  EXPECT_NE(font->glyph_of(U'W')->_width, regular);
  EXPECT_TRUE(font->getBold());

  std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const IPtr<CFont> bytes = make<CFont>(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
  bytes->setFace("Liberation Sans");  // the bytes decide the face
  EXPECT_EQ(bytes->getOutlines("O", 1)[0].size(), 2u);
  EXPECT_EQ(bytes->kerning_of(U'A', U'V'), DejaVu()->kerning_of(U'A', U'V'));
  // Constructing a font from unreadable bytes succeeds; the error is raised when outlines are
  // first asked for.
  const IPtr<CFont> bad = make<CFont>(std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_THROW(bad->getOutlines("A", 1), EOutlineFont);
  // D0 96 is a valid UTF-8 pair and decodes to one letter. The stray FF cannot start a sequence
  // and is taken as the code point of the same value.
  EXPECT_EQ(DecodeOutlineText("a\xD0\x96\xFF"), (std::u32string{U'a', U'Ж', U'\xFF'}));
}

}  // namespace
}  // namespace quorix
