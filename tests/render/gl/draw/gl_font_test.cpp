/*
 * Checks text measuring, label layout and text drawing in two stages. The first tests need no
 * surface: they ask a font for extents and feed the same fonts to the layout functions, so that
 * positions are compared as plain numbers. The fixture then draws into a 160 x 80 off-screen
 * surface whose projection maps one unit to one pixel, and reads the picture back. Expected
 * rectangles in the drawing tests come from the same layouts, so a change of layout moves both
 * sides together. Pixels are compared as blue, green, red.
 */
#include "render/gl/draw/gl_font.h"

#include <gtest/gtest.h>

#include "core/base/code_page.h"
#include "core/config/config_configuration_impl.h"
#include "gl_draw_test_support.h"
#include "render/gl/draw/gl_draw_dimensions.h"
#include "render/gl/draw/gl_draw_labels.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

using testing::PixelAt;

constexpr const char* Face = "DejaVu Sans Mono";

// Gives a new font on every call, so a test may change its height or orientation without touching
// another one's font. The face is found by name, which is why the file has to be registered first.
IPtr<IGLFont> TestFont(TGLFontOrientation orientation = fo0, std::int32_t height = 10, bool bold = false) {
  // A static initialiser runs once per process, so the file is added a single time. The result is
  // kept, and a failed registration is reported again by every later call.
  static const bool added = AddFontFile(std::string(QUORIX_TEST_DATA) + "/fonts/DejaVuSansMono.ttf");
  EXPECT_TRUE(added);
  IPtr<IGLFont> font = NewGLFont();
  font->setFace(Face);
  font->setHeight(height);
  font->setResolution(96);
  font->setOrientation(orientation);
  font->setBold(bold);
  return font;
}

// The metrics are read through the concrete class, so the font passed in has to be a CGLFont; the
// static cast does not check it.
TGLFontMetrics Metrics(IGLFont& font) {
  return static_cast<CGLFont&>(font).getTextMetrics();
}

TEST(GLFonts, ExtentsCountLinesAndTheLongestLine) {
  const IPtr<IGLFont> font = TestFont();
  const TGLFontMetrics m = Metrics(*font);
  EXPECT_EQ(m.tmHeight, font->textExtent("a").Y);
  EXPECT_GT(m.tmHeight, 10);  // 10 points at 96 pixels an inch are 13 pixels
  const std::int32_t advance = font->textExtent("a").X;
  EXPECT_GT(advance, 0);
  // The width is that of the longest line, 4 characters, and not the sum of 6. The height is two
  // lines with the external leading once, between them.
  EXPECT_EQ(font->textExtent("ab\nabcd"), (TPoint{4 * advance, 2 * m.tmHeight + m.tmExternalLeading}));
  // A carriage return with a line feed is one break and adds no width, and the longest line may
  // come first or last.
  EXPECT_EQ(font->textExtent("abcd\r\nab"), font->textExtent("ab\nabcd"));
  EXPECT_EQ(font->textExtent(""), (TPoint{0, 0}));
  // A malformed byte stands for one replacement character.
  EXPECT_EQ(font->textExtent("a\xff"), (TPoint{2 * advance, m.tmHeight}));

  // Turned text swaps the axes: the line height becomes X and the four advances become Y.
  const IPtr<IGLFont> up = TestFont(fo270);
  EXPECT_EQ(up->textExtent("abcd"), (TPoint{m.tmHeight, 4 * advance}));
  font->setHeight(20);
  // Twice the points need not give exactly twice the pixels because heights are rounded, hence the
  // slack of 2.
  EXPECT_GT(font->textExtent("a").Y, 2 * m.tmHeight - 2);
}

TEST(GLFonts, LabelLinesSplitAtEitherBreak) {
  const IPtr<IGLFont> first = TestFont(fo0, 10, true), second = TestFont(fo0, 8);
  // The same record is laid out with a lone line feed and then with a carriage return before it.
  // Both have to give equal texts and rectangles, so no stray carriage return may end up in the
  // first line.
  TTextLabelRec label;
  label.labelPosition = {100, 50};
  label.labelText = "Шкаф\n(600 x 720)";
  const TTextLabelLayout lone = LayoutTextLabel(*first, *second, label);
  label.labelText = "Шкаф\r\n(600 x 720)";
  const TTextLabelLayout pair = LayoutTextLabel(*first, *second, label);
  EXPECT_EQ(lone.line1, "Шкаф");
  EXPECT_EQ(lone.line2, "(600 x 720)");
  EXPECT_EQ(lone.r1, pair.r1);
  EXPECT_EQ(lone.r2, pair.r2);
  EXPECT_EQ(lone.plate, pair.plate);
  // The second line starts exactly where the first one ends, with no gap or overlap.
  EXPECT_EQ(lone.r2.Top, lone.r1.Bottom);

  label.labelText = "Шкаф";
  const TTextLabelLayout one = LayoutTextLabel(*first, *second, label);
  EXPECT_TRUE(one.line2.empty());
  EXPECT_EQ(one.plate.Bottom - one.plate.Top, first->textExtent("Шкаф").Y);
  // The plate is 2 pixels wider than the text but exactly as high as it.
  EXPECT_EQ(one.plate.Right - one.plate.Left, first->textExtent("Шкаф").X + 2);
  // The label's point is the middle of the plate. An odd height puts the middle on a half pixel,
  // so 1 pixel of difference is allowed.
  EXPECT_NEAR((one.plate.Top + one.plate.Bottom) / 2.0, 50, 1);
}

TEST(GLFonts, AVerticalDimensionTextLiesLeftOfItsPointCentred) {
  const IPtr<IGLFont> up = TestFont(fo270);
  TTextLabelRec label;
  label.labelPosition = {60, 40};
  label.labelText = "1200";
  label.labelOrientation = tloVertical;
  const TRect r = LayoutDimensionLabel(*up, label);
  // For a vertical text the point fixes the right edge and the middle of the height; for the
  // horizontal one below it fixes the bottom edge and the middle of the width.
  EXPECT_EQ(r.Right, 60);
  EXPECT_LT(r.Left, 60);
  EXPECT_NEAR((r.Top + r.Bottom) / 2.0, 40, 1);
  EXPECT_GT(r.Bottom - r.Top, r.Right - r.Left);

  const IPtr<IGLFont> across = TestFont(fo0);
  label.labelOrientation = tloHorizontal;
  const TRect h = LayoutDimensionLabel(*across, label);
  EXPECT_EQ(h.Bottom, 40);
  EXPECT_NEAR((h.Left + h.Right) / 2.0, 60, 1);
}

// Texts drawn into a small picture in the frame's 2-D projection, on black.
class GLTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called for its side effect: the renderers get just the face name, so the font file has to be
    // registered before they draw.
    TestFont();
    _surface = NewPBufferSurface(160, 80);
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, 160, 80);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is 80 and top is 0, so y grows downwards and a unit is a pixel. Layout rectangles can
    // then be used directly as picture coordinates.
    glOrtho(0, 160, 80, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The two alphas are globals that one test changes; they go back here even when that test stops
  // early.
  void TearDown() override {
    DimensionsAlphaBackground = 0.6;
    DimensionsAlphaShadow = 0.2;
  }

  TDIBHolder picture() { return testing::FinishedPicture(*_surface); }

  IPtr<IGLSurface> _surface;
};

TEST_F(GLTexts, ACyrillicLabelDrawsInsideItsFrame) {
  const IPtr<ITextLabelRenderer> renderer = NewTextLabelRenderer();
  const IPtr<ITextLabels> labels = make<CList<TTextLabelRec>>();
  TTextLabelRec label;
  label.labelPosition = {80, 40};
  label.labelText = "Шкаф\n(600 x 720)";
  labels->add(label);
  renderer->draw(labels.get(), Face, 10, 96, MakeSingleRGBA(1, 0, 0, 1), MakeSingleRGBA(0, 0, 1, 1));
  const TDIBHolder image = picture();
  // The renderer is told only a height of 10, yet the layout to match has a bold first line of 10
  // points and a plain second line of 8.
  const TTextLabelLayout layout = LayoutTextLabel(*TestFont(fo0, 10, true), *TestFont(fo0, 8), label);
  const TRect& u = layout.plate;
  std::int32_t red = 0, outside = 0;
  for (std::int32_t y = 0; y < 80; ++y)
    for (std::int32_t x = 0; x < 160; ++x) {
      const auto p = PixelAt(*image, x, y);
      // Two pixels around the plate are left for the frame; anything lit beyond them counts as
      // drawn outside.
      const bool inside = x >= u.Left - 2 && x < u.Right + 2 && y >= u.Top - 2 && y < u.Bottom + 2;
      if (!inside && p != std::array<int, 3>{0, 0, 0}) ++outside;
      const bool inText =
          x >= layout.r1.Left && x < layout.r1.Right && y >= layout.r1.Top && y < layout.r1.Bottom;
      // Index 2 is red. The low green value keeps out the white plate, where green is as high as
      // red.
      if (inText && p[2] > 200 && p[1] < 50) ++red;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(red, 20);  // the first line's glyphs in the label's colour on the white plate
  EXPECT_EQ(PixelAt(*image, u.Left, u.Top), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(PixelAt(*image, u.Left - 2, u.Top - 2), (std::array<int, 3>{0, 0, 255}));
}

// Every pixel of two pictures, top row first.
std::vector<std::array<int, 3>> Pixels(const TDIB& image) {
  std::vector<std::array<int, 3>> pixels;
  for (std::int32_t y = 0; y < image.dibHeight; ++y)
    for (std::int32_t x = 0; x < image.dibWidth; ++x) pixels.push_back(PixelAt(image, x, y));
  return pixels;
}

TEST_F(GLTexts, ALineDrawsAsItsCharactersDrawnOneByOne) {
  // Overlapping glyphs (the j under the W, the accent over the A) and both directions of reading.
  const std::string text = "Wj_ÄyШ1";
  for (const TGLFontOrientation orientation : {fo0, fo90}) {
    SCOPED_TRACE(orientation);
    const IPtr<IGLFont> font = TestFont(orientation, 14);
    // One character's step runs along x for upright text and along y for turned text, where the
    // extent's Y holds the advance.
    const TPoint step =
        orientation == fo0 ? TPoint{font->textExtent("a").X, 0} : TPoint{0, font->textExtent("a").Y};
    glColor3f(1, 1, 0);
    font->textOut(60, 4, text);
    const TDIBHolder whole = picture();
    glClear(GL_COLOR_BUFFER_BIT);
    std::int32_t i = 0;
    for (std::size_t pos = 0; pos < text.size(); ++i) {
      const std::size_t start = pos;
      // Moves pos past one whole character, so the slice from start holds its one or two bytes.
      // The text is 7 characters in 9 bytes, and i counts characters, which keeps the steps right.
      NextUtf8(text, pos);
      font->textOut(60 + i * step.X, 4 + i * step.Y, std::string_view(text).substr(start, pos - start));
    }
    const TDIBHolder oneByOne = picture();
    EXPECT_EQ(Pixels(*whole), Pixels(*oneByOne));
    glClear(GL_COLOR_BUFFER_BIT);
    font->textOut(60, 4, text);  // now from the atlas
    EXPECT_EQ(Pixels(*picture()), Pixels(*whole));
    glClear(GL_COLOR_BUFFER_BIT);
    std::int32_t lit = 0;
    // Yellow is 0, 255, 255 here. Without this count, pictures left black by a failed drawing
    // would still compare equal.
    for (const auto& p : Pixels(*whole)) lit += p == std::array<int, 3>{0, 255, 255} ? 1 : 0;
    EXPECT_GT(lit, 40);
  }
}

TEST_F(GLTexts, ALineDrawsTheSameAfterTheAtlasStartedAgain) {
  // Lines of this size need larger pages: a few dozen of them fill the atlas.
  const IPtr<IGLFont> font = TestFont(fo0, 90);
  glColor3f(1, 1, 1);
  // 90 points at 96 pixels an inch are 120 pixels, higher than the picture, so the start is moved
  // up and left to bring the glyphs into view.
  font->textOut(-20, -40, "Щит номер 1");
  const TDIBHolder first = picture();
  for (int i = 2; i < 60; ++i) font->textOut(-20, -40, "Щит номер " + std::to_string(i));
  glClear(GL_COLOR_BUFFER_BIT);
  font->textOut(-20, -40, "Щит номер 1");
  EXPECT_EQ(Pixels(*picture()), Pixels(*first));

  // Within one run the atlas starts again after the first line's quad was gathered, not drawn.
  glClear(GL_COLOR_BUFFER_BIT);
  {
    TGLTextRun run;
    font->textOut(-20, -40, "Щит номер 1");
    // These texts are new to the atlas and lie far outside the picture: they use up its space
    // without leaving a pixel, so only the first line can show.
    for (int i = 60; i < 120; ++i) font->textOut(1000, 1000, "Щит номер " + std::to_string(i));
  }
  EXPECT_EQ(Pixels(*picture()), Pixels(*first));
}

TEST_F(GLTexts, ATextRunPutsItsStateAndColourBack) {
  const IPtr<IGLFont> font = TestFont();
  // The values are exact binary fractions, so they can be compared for equality after the run. The
  // run's green has no blue in it, so a leaked colour would show as 0 instead of 0.75.
  glColor4f(0.25f, 0.5f, 0.75f, 1);
  glTexCoord2f(0.125f, 0.375f);
  glEnable(GL_LIGHTING);
  {
    // The inner block ends the run, and the state is looked at only after that.
    TGLTextRun run;
    run.setColor(MakeSingleRGBA(0, 1, 0, 1));
    font->fillRect({10, 10, 20, 20});
    font->textOut(30, 10, "abc");
  }
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  GLfloat color[4], coords[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
  EXPECT_EQ(color[2], 0.75f);
  EXPECT_EQ(coords[1], 0.375f);
  glDisable(GL_LIGHTING);
  const TDIBHolder image = picture();
  EXPECT_EQ(PixelAt(*image, 10, 10), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(PixelAt(*image, 19, 19), (std::array<int, 3>{0, 255, 0}));
  // The right and bottom edges are exclusive: a rectangle from 10 to 20 paints pixels 10 to 19.
  EXPECT_EQ(PixelAt(*image, 20, 20), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(GLTexts, DimensionAlphasOfZeroDrawNoPlatesOrShadows) {
  const IPtr<IDimensionRenderer> renderer = NewDimensionRenderer();
  const IPtr<ITextLabels> labels = make<CList<TTextLabelRec>>();
  TTextLabelRec label;
  label.labelPosition = {80, 40};
  label.labelText = "1200";
  label.labelColor = 0x0000FF;  // red
  labels->add(label);
  TPolylines lines;
  TLine& line = lines.nextPolyline(MakeSingleRGBA(1, 0, 0, 1), 1, false).next();
  line = {10, 60, 150, 60};

  // Anything but black and the labels' red is a plate or a shadow.
  const auto greys = [this] {
    // Green is 0 in both black and pure red, so any green at all betrays a plate or a shadow.
    const TDIBHolder image = picture();
    std::int32_t count = 0;
    for (std::int32_t y = 0; y < 80; ++y)
      for (std::int32_t x = 0; x < 160; ++x) count += PixelAt(*image, x, y)[1] > 0 ? 1 : 0;
    return count;
  };
  DimensionsAlphaBackground = 0;
  DimensionsAlphaShadow = 0;
  renderer->draw(labels.get(), lines, Face, 10, 96, MakeSingleRGBA(1, 1, 1, 1));
  EXPECT_EQ(greys(), 0);
  // Drawing writes the laid-out rectangle back into the list's item, which is why it is read from
  // the list and not from the local label.
  const TRect r = labels->getItem(0).labelRect;
  EXPECT_EQ(r.Bottom, 40);

  DimensionsAlphaBackground = 0.6;
  glClear(GL_COLOR_BUFFER_BIT);
  renderer->draw(labels.get(), lines, Face, 10, 96, MakeSingleRGBA(1, 1, 1, 1));
  // White at 0.6 over black gives 0.6 x 255 = 153. The pixel lies just left of the text rectangle,
  // so no glyph can cover it.
  EXPECT_EQ(PixelAt(*picture(), r.Left - 1, (r.Top + r.Bottom) / 2), (std::array<int, 3>{153, 153, 153}));
  DimensionsAlphaBackground = 0;
  DimensionsAlphaShadow = 0.2;
  glClear(GL_COLOR_BUFFER_BIT);
  renderer->draw(labels.get(), lines, Face, 10, 96, MakeSingleRGBA(1, 1, 1, 1));
  // The line runs along y = 60 and its shadow shows on the row below: 0.2 x 255 = 51.
  EXPECT_EQ(PixelAt(*picture(), 80, 61), (std::array<int, 3>{51, 51, 51}));
}

}  // namespace
}  // namespace quorix
