/*
 * Checks the text printer that lays out lines, table rows, headers and footers on a device. Most
 * tests run TLinePrinter against a fake device with fixed character sizes and compare the recorded
 * texts and positions with sums done by hand. Positions count from the printable area, not from
 * the edge of the sheet, so a margin loses the device's gutter before it becomes an offset. The
 * last test prints to a real PDF through Qt and reads the pages back.
 */
#include "prices/print/line_print.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPrinter>
#include <cmath>
#include <string>
#include <vector>

#include "core/raster/qt/graphics_dibs.h"
#include "prices/print/pdf_tools.h"
#include "support/golden_image.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// A printer of 100 pixels per inch, every character 10 pixels wide and lines 20 pixels high: an
// 8.5 x 11 inch sheet whose printable area of 8 x 10 inches starts a quarter inch in.
class TFakeDevice final : public ILinePrinterDevice {
 public:
  struct TText {
    std::int32_t x, y;
    std::string text;
    std::int32_t page;
  };

  bool available() const override { return true; }
  std::int32_t logPixelsX() const override { return 100; }
  std::int32_t logPixelsY() const override { return 100; }
  std::int32_t pageWidth() const override { return 800; }
  std::int32_t pageHeight() const override { return 1000; }
  std::int32_t physicalWidth() const override { return 850; }
  std::int32_t physicalHeight() const override { return 1100; }
  std::int32_t physicalOffsetX() const override { return 25; }
  std::int32_t physicalOffsetY() const override { return 25; }
  void setTitle(const std::string& title) override { this->title = title; }
  void setOrientation(TPrinterOrientation) override {}
  void beginDoc() override {
    // Each of these calls throws before it changes any state when failing holds its name, which
    // lets a test choose the one step that breaks.
    if (failing == "begin") throw EPrinter("no");
    page = 1;
    active = true;
  }
  void endDoc() override {
    if (failing == "end") throw EPrinter("no");
    active = false;
  }
  void abortDoc() override {
    if (failing == "abort") throw EPrinter("no");
    active = false;
  }
  void newPage() override {
    if (failing == "page") throw EPrinter("no");
    ++page;
  }
  std::int32_t pageNumber() const override { return page; }
  bool printing() const override { return active; }
  bool aborted() const override { return false; }
  void setFont(const TLineFont&) override {}
  // Counts UTF-16 units, which equals the number of characters for the Latin and Cyrillic texts
  // used here.
  std::int32_t textWidth(const QString& text) override { return 10 * static_cast<std::int32_t>(text.size()); }
  std::int32_t textHeight() override { return 20; }
  void textOut(std::int32_t x, std::int32_t y, const QString& text) override {
    texts.push_back({x, y, text.toStdString(), page});
  }
  void line(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}

  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    for (const TText& t : texts) result.push_back(t.text);
    return result;
  }

  std::string failing;
  std::string title;
  std::int32_t page = 0;
  bool active = false;
  std::vector<TText> texts;
};

class LinePrinterTest : public ::testing::Test {
 protected:
  // Declared before printer, which is built on it: members are made in this order and destroyed in
  // reverse.
  TFakeDevice device;
  TLinePrinter printer{device};
};

TEST_F(LinePrinterTest, TheDefaultsAreThePrintersGutters) {
  // Each default is the strip the device cannot print on: 25 pixels or 0.25 inch at the left, top
  // and right (850 - 25 - 800). At the bottom it is 1100 - 25 - 1000 = 75 pixels, so 0.75 inch.
  EXPECT_FLOAT_EQ(printer.getMarginLeft(), 0.25f);
  EXPECT_FLOAT_EQ(printer.getMarginTop(), 0.25f);
  EXPECT_FLOAT_EQ(printer.getMarginRight(), 0.25f);
  EXPECT_FLOAT_EQ(printer.getMarginBottom(), 0.75f);
  EXPECT_EQ(printer.getPixelPrintWidth(), 800);
  EXPECT_EQ(printer.getPixelPrintHeight(), 1000);
  EXPECT_EQ(printer.getFont(), TLineFont{});
  EXPECT_EQ(printer.getFont().name, "Courier New");
  EXPECT_TRUE(printer.getWordWrap());
  EXPECT_EQ(printer.getTabSize(), 8);
}

TEST_F(LinePrinterTest, MarginsAreKeptBetweenTheGuttersAndThePage) {
  struct TCase {
    float set;
    float left, right;  // read back
  };
  // A margin below the gutter is raised to it, so 0 reads back as 0.25. One beyond the sheet ends
  // a gutter short of its width: 8.5 - 0.25 = 8.25.
  for (const TCase& c : {TCase{0, 0.25f, 0.25f}, TCase{1, 1, 1}, TCase{100, 8.25f, 8.25f}}) {
    printer.setMarginLeft(c.set);
    printer.setMarginRight(c.set);
    EXPECT_FLOAT_EQ(printer.getMarginLeft(), c.left) << c.set;
    EXPECT_FLOAT_EQ(printer.getMarginRight(), c.right) << c.set;
  }
  printer.setMarginLeft(1);
  printer.setMarginRight(1.5f);
  // One inch is 100 pixels from the edge of the sheet, less the gutter of 25. The right side gives
  // 150 - 25 = 125, which leaves 800 - 75 - 125 = 600 pixels to print on.
  EXPECT_EQ(printer.getStartingLeft(), 75);
  EXPECT_EQ(printer.getStartingRight(), 125);
  EXPECT_EQ(printer.getPixelPrintWidth(), 600);
  EXPECT_FLOAT_EQ(printer.getPrintableWidth(), 6);
}

TEST_F(LinePrinterTest, SwitchingToMillimetresConvertsTheLengths) {
  printer.setMarginLeft(1);
  printer.setMarginTop(2);
  printer.setBorderOffset(0.5f);
  printer.setDefaultColWidth(2);
  printer.setMeasureUnit(TMeasureUnit::muMillimeters);
  EXPECT_NEAR(printer.getMarginLeft(), 25.4, 1e-4);
  EXPECT_NEAR(printer.getMarginTop(), 50.8, 1e-4);
  EXPECT_NEAR(printer.getMarginRight(), 6.35, 1e-4);
  EXPECT_NEAR(printer.getBorderOffset(), 12.7, 1e-4);
  EXPECT_NEAR(printer.getDefaultColWidth(), 50.8, 1e-4);
  // Only the unit changes: the same margin still starts at the same pixel.
  EXPECT_EQ(printer.getStartingLeft(), 75);
  printer.setDefaultColWidth(-5);
  EXPECT_EQ(printer.getDefaultColWidth(), 0);
}

TEST_F(LinePrinterTest, LongLinesWrapWithoutLosingOrRepeatingText) {
  printer.BeginDoc();
  std::string digits;
  for (int i = 0; i < 240; ++i) digits += char('0' + i % 10);
  printer.WriteLine(digits);
  ASSERT_EQ(device.texts.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < device.texts.size(); ++i) {
    // 800 pixels hold 80 characters, so 240 digits without a blank fill exactly three lines.
    EXPECT_EQ(device.texts[i].text.size(), 80u);
    EXPECT_EQ(device.texts[i].y, 20 * std::int32_t(i));
    joined += device.texts[i].text;
  }
  EXPECT_EQ(joined, digits);

  // Words stay whole; the blank a line breaks at goes.
  device.texts.clear();
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i % 10) + " ";
  // Each word takes 6 characters with its blank. Thirteen of them make 78, and the next word would
  // end at 83, so the line breaks before it.
  printer.WriteLine(words);
  std::string rejoined;
  for (const TFakeDevice::TText& t : device.texts) {
    EXPECT_LE(t.text.size(), 80u);
    EXPECT_EQ(t.text.substr(0, 4), "word");
    rejoined += t.text;
    // Puts back the blank that a line may have lost at its break, so that the joined text can be
    // compared with the original.
    if (rejoined.back() != ' ') rejoined += ' ';
  }
  EXPECT_EQ(rejoined, words);

  // Without word wrap only what fits is written.
  device.texts.clear();
  printer.setWordWrap(false);
  printer.WriteLine(digits);
  EXPECT_EQ(device.lines(), (std::vector<std::string>{digits.substr(0, 80)}));
}

TEST_F(LinePrinterTest, LinesAlignAndTabsExpand) {
  printer.BeginDoc();
  printer.WriteLineRight("abc");
  printer.WriteLineCenter("abcd");
  printer.WriteLine("a\tb");
  ASSERT_EQ(device.texts.size(), 3u);
  // Right-aligned, "abc" starts at 800 - 30 = 770; centred, "abcd" starts at (800 - 40) / 2 = 380.
  // The tab fills up to column 8, which takes seven blanks after the "a". The alignment applies to
  // the one line only, as the last check shows.
  EXPECT_EQ(device.texts[0].x, 770);
  EXPECT_EQ(device.texts[1].x, 380);
  EXPECT_EQ(device.texts[2].text, "a       b");
  EXPECT_EQ(printer.getAlignment(), TAlignment::taLeftJustify);
}

TEST_F(LinePrinterTest, TableRowsFollowTheColumnFormat) {
  struct TCase {
    const char* format;
    const char* row;
    std::vector<std::pair<std::int32_t, std::string>> written;  // x and text
  };
  // In a format "<", ">" and "^" align left, right and centre, and the number is the width in the
  // current unit. In "<2|>1|^2" the columns start at 0, 200 and 300: "cd" ends at 300 and so
  // starts at 280, and "ef" starts at 300 + (200 - 20) / 2 = 390. The "_" column still takes up
  // space, which pushes the 2-inch column to the right edge.
  const TCase cases[] = {
      // "_" takes no text: the first cell goes to the right-aligned 2-inch column.
      {"_|>2", "A|B", {{790, "A"}}},
      {"<2|>1|^2", "ab|cd|ef", {{0, "ab"}, {280, "cd"}, {390, "ef"}}},
      // A column without a width takes what the others leave.
      {"<2|<", "x|y", {{0, "x"}, {200, "y"}}},
      {"<|>1", "x|y", {{0, "x"}, {790, "y"}}},
      // Missing cells are empty, extra ones dropped.
      {"<1|<1", "x", {{0, "x"}}},
      {"<1", "x|y", {{0, "x"}}},
  };
  printer.BeginDoc();
  for (const TCase& c : cases) {
    device.texts.clear();
    printer.setTableFormat(c.format);
    printer.WriteTableLine(c.row);
    std::vector<std::pair<std::int32_t, std::string>> written;
    for (const TFakeDevice::TText& t : device.texts) written.emplace_back(t.x, t.text);
    EXPECT_EQ(written, c.written) << c.format;
  }
}

TEST_F(LinePrinterTest, CellsWrapIntoContinuationRows) {
  printer.setMeasureUnit(TMeasureUnit::muMillimeters);
  printer.BeginDoc();
  // 25.4 mm is 100 pixels: ten characters.
  printer.setTableFormat("_|<25.4|>25.4");
  // $(BR) forces a break inside a cell. The row grows to its longest cell, here three lines, and a
  // cell that has run out writes nothing on the later ones.
  printer.WriteTableLine("first line$(BR)second|abcdefghijklmno");
  std::vector<std::string> rows;
  for (const TFakeDevice::TText& t : device.texts) rows.push_back(std::to_string(t.y) + " " + t.text);
  EXPECT_EQ(rows,
            (std::vector<std::string>{"0 first ", "0 abcdefghij", "20 line ", "20 klmno", "40 second"}));
  EXPECT_EQ(printer.getLineNumber(), 3);
}

TEST_F(LinePrinterTest, TextNarrowerThanACharacterStillEnds) {
  printer.BeginDoc();
  // The column is one pixel wide and a character needs ten. At least one character is written per
  // line, since otherwise the wrapping would never come to an end.
  printer.setTableFormat("<0.01");
  printer.WriteTableLine("abc");
  EXPECT_EQ(device.lines(), (std::vector<std::string>{"a", "b", "c"}));
  // A print width of nothing: each character on its own line.
  device.texts.clear();
  // The two margins of 4.25 inches add up to the full width of 8.5, so nothing is left between
  // them.
  printer.setMarginLeft(4.25f);
  printer.setMarginRight(4.25f);
  ASSERT_EQ(printer.getPixelPrintWidth(), 0);
  printer.WriteLine("xyz");
  EXPECT_EQ(device.lines(), (std::vector<std::string>{"x", "y", "z"}));
}

TEST_F(LinePrinterTest, PagesCarryHeaderFooterAndMacros) {
  printer.setMarginTop(1);
  printer.setMarginBottom(1);
  printer.setTitle("Отчёт");
  printer.setHeader("$(TITLE)|стр. $(PAGE)");
  printer.setHeaderFormat("<0|>2");
  printer.setFooter("$(page)");
  printer.BeginDoc();
  EXPECT_EQ(device.title, "Отчёт");
  // Inch margins leave 900 pixels: 44 lines a page, the 45th starts the next page.
  for (int i = 0; i < 45; ++i) printer.WriteLine("line");
  printer.EndDoc();
  std::vector<std::string> marks;
  for (const TFakeDevice::TText& t : device.texts)
    if (t.text != "line") marks.push_back(std::to_string(t.page) + " " + std::to_string(t.y) + " " + t.text);
  // The body starts at 100 - 25 = 75 and the header stands one line of 20 above it, at 55. The
  // footer starts where the body ends, at 75 + 900 = 975. The macro is recognised in either case,
  // as $(PAGE) and $(page) show.
  EXPECT_EQ(marks, (std::vector<std::string>{"1 55 Отчёт", "1 55 стр. 1", "1 975 1", "2 55 Отчёт",
                                             "2 55 стр. 2", "2 975 2"}));
  // The last text is the 45th line and not a footer, because header and footer are both written
  // when a page starts.
  EXPECT_EQ(device.texts.back().page, 2);
  EXPECT_EQ(device.texts.back().y, 75);
}

TEST_F(LinePrinterTest, PrinterFailuresRaiseTheirMessages) {
  struct TCase {
    const char* failing;
    const char* message;
    void (*call)(TLinePrinter&);
  };
  const TCase cases[] = {
      {"begin", "Unable to begin printing.", [](TLinePrinter& p) { p.BeginDoc(); }},
      {"end", "Unable to finish printing.", [](TLinePrinter& p) { p.EndDoc(); }},
      {"abort", "Unable to abort printing.", [](TLinePrinter& p) { p.AbortDoc(); }},
      {"page", "Unable to print a new page.", [](TLinePrinter& p) { p.NewPage(); }},
  };
  // The device's EPrinter has to come out as ELinePrinter with a message of its own. No document
  // is running in these calls, and they reach the device all the same.
  for (const TCase& c : cases) {
    device.failing = c.failing;
    try {
      c.call(printer);
      ADD_FAILURE() << c.failing << " did not raise";
    } catch (const ELinePrinter& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST_F(LinePrinterTest, EventsFireInTheirOrder) {
  std::vector<std::string> events;
  printer.OnBeginDoc = [&](TLinePrinter&) { events.push_back("begin"); };
  printer.OnNewPage = [&](TLinePrinter&) { events.push_back("page"); };
  printer.OnNewLine = [&](TLinePrinter&) { events.push_back("line"); };
  printer.OnEndDoc = [&](TLinePrinter&) { events.push_back("end"); };
  printer.BeginDoc();
  printer.WriteLine("x");
  printer.EndDoc();
  // The first page counts as a new page, so its event comes from BeginDoc without a call of
  // NewPage. One written line goes with two line events.
  EXPECT_EQ(events, (std::vector<std::string>{"begin", "page", "line", "line", "end"}));
}

// A cut list of 100 rows on A4 through the Qt printer.
TEST(LinePrinterPdf, AHundredRowsPrintOnTheirPages) {
  const testing::TTempFolder temp;
  const std::string file = temp.file("list.pdf");
  QPrinter qprinter(QPrinter::HighResolution);
  qprinter.setOutputFormat(QPrinter::PdfFormat);
  qprinter.setResolution(300);
  qprinter.setPageSize(QPageSize(QPageSize::A4));
  qprinter.setOutputFileName(QString::fromStdString(file));
  TQtLinePrinterDevice device(qprinter);
  TLinePrinter printer(device);
  printer.setMeasureUnit(TMeasureUnit::muMillimeters);
  printer.setMarginTop(25);
  printer.setMarginBottom(25);
  printer.setMarginLeft(20);
  printer.setMarginRight(20);
  printer.setBorderOffset(3);
  printer.setPageBorders({TPageBorderStyle::pbTop, TPageBorderStyle::pbBottom});
  printer.setHeader("Наименование|Длина|Ширина");
  printer.setHeaderFormat("<0|>25|>25");
  printer.setFooter("Страница $(PAGE)");
  printer.setFooterFormat(">0");
  printer.setTableFormat("<0|>25|>25");
  std::vector<std::string> rows;
  for (int i = 1; i <= 100; ++i)
    rows.push_back("Деталь " + std::to_string(i) + "|" + std::to_string(100 + i * 7) + "|" +
                   std::to_string(50 + i));
  printer.setLines(rows);
  printer.BeginDoc();
  printer.PrintLines(true);
  // The file is complete only after the document has ended, so it is read back from here on.
  printer.EndDoc();

  // Rows per page from the font's own height: a row moves on by one line, and a page takes rows
  // while one more line still fits below.
  QFont font("Courier New");
  font.setPointSizeF(10);
  const QFontMetrics metrics(font, &qprinter);
  const int line = metrics.height() + std::max(metrics.leading(), 0);
  // This is the height divided by the line, rounded up, less one. With the numbers of the fake
  // device it gives (900 + 19) / 20 - 1 = 44, the count that PagesCarryHeaderFooterAndMacros
  // expects.
  const int perPage = (printer.getPixelPrintHeight() + line - 1) / line - 1;
  const int pages = (100 + perPage - 1) / perPage;
  // With a single page the test would say nothing about page breaks.
  ASSERT_GE(pages, 2);
  ASSERT_EQ(testing::PdfPageCount(file), pages);
  int seen = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string text = testing::PdfText(file, page);
    EXPECT_NE(text.find("Наименование"), std::string::npos) << page;
    EXPECT_NE(text.find("Страница " + std::to_string(page)), std::string::npos) << page;
    // The blank after the number keeps "Деталь 1" from matching "Деталь 10" or "Деталь 100". A row
    // lost at a page break would make the sum fall short of 100.
    for (int i = 1; i <= 100; ++i)
      if (text.find("Деталь " + std::to_string(i) + " ") != std::string::npos) ++seen;
  }
  EXPECT_EQ(seen, 100);
  // The text checks say nothing about borders and column positions, so the first page is also
  // compared as a picture.
  const QImage first = testing::PdfPageImage(file, 1, 50, temp.file("page1"));
  ASSERT_FALSE(first.isNull());
  const TDIBHolder dib = BitmapToDIB(first.convertToFormat(QImage::Format_RGB888));
  EXPECT_TRUE(testing::MatchesGolden(*dib, "golden/cut_list_page1.png", testing::CoarseTolerance));
}

}  // namespace
}  // namespace quorix
