// The project information table, laid out on a canvas whose text is 10 pixels a character (12 in
// bold) and whose font is as high as asked.
#include "prices/model/proj_inf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/code_page.h"
#include "core/raster/dib_files.h"
#include "support/stream_test_support.h"

namespace quorix {
namespace {

struct TText {
  TRect clip;
  std::int32_t x, y;
  std::string text;
  bool bold;
};

// Records the drawing calls instead of painting. Widths depend on the bold setting at the time of
// the call, and each text is stored with that setting, so expected positions can be worked out by
// hand.
class TFakeCanvas : public IInfoCanvas {
 public:
  void setFont(const std::string& name, std::int32_t height) override {
    fontName = name;
    fontHeight = height;
  }
  void setBold(bool on) override { bold = on; }
  std::int32_t textWidth(std::string_view text) override {
    std::int32_t chars = 0;
    // Counts characters and not bytes: NextUtf8 moves pos past one whole character, so "Клиент: "
    // is 8 characters or 80 pixels.
    for (std::size_t pos = 0; pos < text.size(); ++chars) NextUtf8(text, pos);
    return chars * (bold ? 12 : 10);
  }
  void fillRect(const TRect& rect) override { fills.push_back(rect); }
  // The rectangle only carries two points here: Left and Top are the start of the line, Right and
  // Bottom its end.
  void line(TPoint from, TPoint to) override { lines.push_back({from.X, from.Y, to.X, to.Y}); }
  void textRect(const TRect& clip, std::int32_t x, std::int32_t y, std::string_view text) override {
    texts.push_back({clip, x, y, std::string(text), bold});
  }
  void stretchDIB(const TRect& rect, const TDIB&) override { stretched.push_back(rect); }
  void saveState() override { ++saves; }
  void restoreState() override { --saves; }

  // Gives the first text that matches exactly, or null. The pointer leads into texts, so it must
  // not be used after the next draw, which replaces the canvas.
  const TText* find(std::string_view text) const {
    for (const TText& t : texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }

  std::string fontName;
  std::int32_t fontHeight = 0;
  bool bold = false;
  int saves = 0;
  std::vector<TRect> fills, lines, stretched;
  std::vector<TText> texts;
};

TDateTime FixedToday() {
  // Day 45000 counted from 30 December 1899 is 15 March 2023, the date CellsOfTheFirstRow looks
  // for.
  return 45000;
}

class ProjInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProjectInfoToday = &FixedToday;
    info.reset(make<TProjectInfo>());
    info->setID("7");
    info->setCustomer("Иванов");
  }
  void TearDown() override {
    // These settings are globals shared by all tests of the program, so whatever a test may change
    // is put back.
    ProjectInfoToday = &LocalToday;
    InfoPrint = InfoPrintFrame = InfoPrintComments = true;
    InfoPrintPrice = false;
    InfoPrintAlign = 3;
    InfoFontSize = 8;
    LoadLogoImage("");
    LogoDrawer = nullptr;
  }

  // At 72 pixels per inch an 8-point font is 8 pixels high: rows of 13, insets of 6 and 2, and a
  // table 240 wide.
  TRect draw(std::int32_t width = 1000, std::int32_t height = 800) {
    canvas = TFakeCanvas();
    return info->draw(canvas, 0, 0, width, height, 72);
  }

  TStreamablePtr<TProjectInfo> info;
  TFakeCanvas canvas;
};

TEST_F(ProjInfoTest, RowsFollowTheSettings) {
  InfoPrintAlign = 0;
  struct Case {
    bool comments, price;
    std::int32_t rows;
  };
  // Three rows remain with both switches off, and each switch adds one, so both together give 5
  // rows or 65 pixels.
  for (const Case& c :
       {Case{false, false, 3}, Case{true, false, 4}, Case{false, true, 4}, Case{true, true, 5}}) {
    InfoPrintComments = c.comments;
    InfoPrintPrice = c.price;
    EXPECT_EQ(draw(), (TRect{0, 0, 240, 13 * c.rows})) << c.rows;
    EXPECT_EQ(canvas.find("Примечание: ") != nullptr, c.comments);
  }
  // The price row follows the designer's.
  InfoPrintComments = false;
  info->setPrice("1 000");
  draw();
  const TText* designer = canvas.find("Дизайнер: ");
  const TText* price = canvas.find("Цена с НДС: ");
  ASSERT_TRUE(designer && price);
  EXPECT_EQ(price->y, designer->y + 13);
  EXPECT_EQ(canvas.fontName, "Arial");
  EXPECT_EQ(canvas.fontHeight, -8);
}

TEST_F(ProjInfoTest, CellsOfTheFirstRow) {
  InfoPrintAlign = 0;
  draw();
  // The order number ends half-way, the date fills the rest of the row.
  const TText* order = canvas.find("Заказ №: ");
  ASSERT_TRUE(order);
  EXPECT_EQ(order->clip, (TRect{0, 0, 120, 13}));
  EXPECT_EQ(order->x, 6);
  EXPECT_EQ(order->y, 2);
  EXPECT_FALSE(order->bold);
  const TText* number = canvas.find("7");
  ASSERT_TRUE(number);
  EXPECT_TRUE(number->bold);
  // The value is right-aligned in its cell: the end at 120, less the inset of 6 and one bold
  // character of 12, gives 102.
  EXPECT_EQ(number->x, 120 - 6 - 12);
  const TText* date = canvas.find("15.03.2023");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->clip.Right, 240);
  EXPECT_EQ(date->y, 2);
  EXPECT_EQ(canvas.find("Клиент: ")->y, 15);
}

TEST_F(ProjInfoTest, CornersByAlignment) {
  struct Case {
    std::int32_t align;
    TRect rect;
  };
  // With four rows the table is 240 by 52. On the 1000 by 800 area the right corners start at 1000
  // - 240 = 760 and the lower ones at 800 - 52 = 748. Values outside 0 to 3 take the nearer end: 7
  // acts as 3 and -1 as 0.
  for (const Case& c :
       {Case{0, {0, 0, 240, 52}}, Case{1, {760, 0, 1000, 52}}, Case{2, {0, 748, 240, 800}},
        Case{3, {760, 748, 1000, 800}}, Case{7, {760, 748, 1000, 800}}, Case{-1, {0, 0, 240, 52}}}) {
    InfoPrintAlign = c.align;
    EXPECT_EQ(draw(), c.rect) << c.align;
  }
}

TEST_F(ProjInfoTest, FrameAndSwitches) {
  // InfoPrint switches off only the table, which then gives an empty rectangle. The frame has its
  // own switch and is still drawn as four lines around the whole area.
  InfoPrint = false;
  EXPECT_EQ(draw(200, 100), TRect{});
  EXPECT_TRUE(canvas.texts.empty());
  EXPECT_EQ(canvas.lines,
            (std::vector<TRect>{{0, 0, 200, 0}, {200, 0, 200, 100}, {200, 100, 0, 100}, {0, 100, 0, 0}}));
  InfoPrintFrame = false;
  draw();
  EXPECT_TRUE(canvas.lines.empty());
}

TEST_F(ProjInfoTest, LogoWidensTheTableToItsRight) {
  testing::TScratchFolder folder;
  TDIBHolder picture(CreateDIB(20, 10, 3));
  FillDIB(*picture, 0);
  SaveDIBToFile(folder / "LOGO.BMP", TDIBFileKind::dfkBMP, *picture);
  LoadLogoImage(folder / "LOGO.BMP");
  ASSERT_NE(GetLogoImage(), nullptr);

  InfoPrintAlign = 0;
  // 52 high, so 104 wide; the table keeps its width to the right of it.
  EXPECT_EQ(draw(), (TRect{0, 0, 344, 52}));
  EXPECT_EQ(canvas.stretched, (std::vector<TRect>{{0, 0, 104, 52}}));
  EXPECT_EQ(canvas.find("Заказ №: ")->x, 104 + 6);
  EXPECT_EQ(canvas.saves, 0);
  InfoPrintAlign = 1;
  // The right corner has to allow for the logo too: 1000 - (240 + 104) = 656.
  EXPECT_EQ(draw(), (TRect{656, 0, 1000, 52}));

  // Without the picture the table starts at the left edge.
  LoadLogoImage(folder / "missing.bmp");
  EXPECT_EQ(GetLogoImage(), nullptr);
  InfoPrintAlign = 0;
  draw();
  EXPECT_EQ(canvas.find("Заказ №: ")->x, 6);
  EXPECT_TRUE(canvas.stretched.empty());
}

TEST_F(ProjInfoTest, LogoDrawerTakesThePicturesPlace) {
  std::vector<bool> passes;
  LogoDrawer = [&](IInfoCanvas&, TRect& rect, std::int32_t resolution, bool measureOnly) {
    EXPECT_EQ(resolution, 72);
    passes.push_back(measureOnly);
    // The drawer claims 50 pixels by moving the left edge. Unlike a picture, this does not widen
    // the table: it stays 240 wide and its text starts at 50 + 6 = 56. The drawer is called twice,
    // first to measure and then to draw, and has to move the edge the same way in both.
    rect.Left += 50;
    return true;
  };
  InfoPrintAlign = 0;
  EXPECT_EQ(draw(), (TRect{0, 0, 240, 52}));
  EXPECT_EQ(passes, (std::vector<bool>{true, false}));
  EXPECT_EQ(canvas.find("Заказ №: ")->x, 56);
}

TEST_F(ProjInfoTest, LongValueNeverOverItsLabel) {
  InfoPrintAlign = 0;
  info->setCustomer(std::string(100, 'x'));
  draw();
  const TText* label = canvas.find("Клиент: ");
  const TText* value = canvas.find(std::string(100, 'x'));
  ASSERT_TRUE(label && value);
  // In bold the value is 1200 pixels wide, so right alignment would start it far left of the
  // table. It is held at the end of its label instead, 8 characters of 10 pixels plus the inset of
  // 6, which is 86, and the clip cuts off the rest.
  const std::int32_t valueStart = 0 + 8 * 10 + 6;
  EXPECT_EQ(value->x, valueStart);
  EXPECT_EQ(value->clip, (TRect{valueStart, 13, 240, 26}));
}

}  // namespace
}  // namespace quorix
