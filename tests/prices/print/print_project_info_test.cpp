/*
 * Checks the renderer that prints a project's header: the standard block of order data, the hooks
 * that can replace it, and the logo drawn by a plug-in. Hooks and logo plug-ins are added to a
 * test host and reached through it while the renderer draws. Text is checked by printing a page to
 * PDF and extracting its words, while positions and colours are checked by rendering straight onto
 * an image. The price switch and the logo drawer are globals, reset after use so that one test
 * does not affect the next.
 */
#include "prices/print/print_project_info.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "prices/print/pdf_tools.h"
#include "prices/print/print_preview_impl.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

// A header hook that notes its call and answers as told.
class THook final : public Implements<TSafeInterfacedObject, IPrintInfoHook> {
 public:
  THook(std::vector<std::string>& log, std::string name, bool answer)
      : _log(log), _name(std::move(name)), _answer(answer) {}
  bool drawInfo(QPainter&, const TRect& rect, std::int32_t resolution) override {
    // Right and Bottom are logged as the size, since the renderer hands a hook an area that starts
    // at 0,0.
    _log.push_back(_name + " " + std::to_string(rect.Right) + "x" + std::to_string(rect.Bottom) + " " +
                   std::to_string(resolution));
    return _answer;
  }

 private:
  std::vector<std::string>& _log;
  std::string _name;
  bool _answer;
};

class PrintedHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info.setID("4711");
    info.setCustomer("Иванов");
    info.setDesigner("Петрова");
    info.setPrice("125 000");
  }
  // The price switch is global and outlives the fixture, so it is cleared even when a check in the
  // test has failed.
  void TearDown() override { InfoPrintPrice = false; }

  // The header alone on one page; the text of the PDF.
  std::string printed(const TRect& margins = {1000, 1000, 1000, 1000}) {
    // Each call prints with a new printer to the same file, so a second call in one test replaces
    // the first result and the returned text belongs to the latest print alone.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setOutputFileName(QString::fromStdString(temp.file("header.pdf")));
    const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(TPageSetupRec{true, margins}, printer));
    // The renderer is given only a pointer to the project data, which the fixture keeps alive
    // throughout the print.
    EXPECT_TRUE(PrintPage(printer, page.get(), {CreatePrintPageRenderer(&info)}));
    return testing::PdfText(temp.file("header.pdf"));
  }

  testing::TTempFolder temp;
  TProjectInfo info;
  test::THostInstalled host;
};

TEST_F(PrintedHeaderTest, TheStandardBlockCarriesTheOrder) {
  const std::string text = printed();
  for (const char* expected : {"Заказ №: ", "4711", "Дата: ", "Клиент: ", "Иванов", "Дизайнер: ", "Петрова"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
  // The price line is absent until the switch is set. The positive checks above matter here,
  // because an extraction that failed would return empty text and pass this check as well.
  EXPECT_EQ(text.find("Цена с НДС"), std::string::npos);
  InfoPrintPrice = true;
  const std::string withPrice = printed();
  EXPECT_NE(withPrice.find("Цена с НДС: "), std::string::npos) << withPrice;
  EXPECT_NE(withPrice.find("125 000"), std::string::npos);
}

// Hooks are asked in the order they were added, and the first false ends the round. With {false,
// true} only "first" is called; with {true, false} both are called. In either case the standard
// block is left out, as it is drawn only when every hook has answered true.
TEST_F(PrintedHeaderTest, HooksDrawWhileTheyAnswerTrue) {
  struct TCase {
    std::vector<bool> answers;
    std::vector<std::string> called;
    bool block;
  };
  const TCase cases[] = {
      {{true, true}, {"first", "second"}, true},
      {{false, true}, {"first"}, false},
      {{true, false}, {"first", "second"}, false},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> log;
    // Hooks of the previous case refer to a log that ended with its loop pass, so they must go
    // before anything is printed again.
    host.host->removeAll();
    const char* names[] = {"first", "second"};
    for (std::size_t i = 0; i < c.answers.size(); ++i)
      host.host->add(IPtr<IPrintInfoHook>(make<THook>(log, names[i], c.answers[i])).get());
    const std::string text = printed();
    std::vector<std::string> called;
    // An entry reads name, size, resolution; cutting at the first space keeps the name, so the
    // comparison does not depend on the page size.
    for (const std::string& entry : log) called.push_back(entry.substr(0, entry.find(' ')));
    EXPECT_EQ(called, c.called);
    EXPECT_EQ(text.find("Заказ №: ") != std::string::npos, c.block) << text;
  }
}

TEST_F(PrintedHeaderTest, ANegativeExtentIsAnEmptyArea) {
  std::vector<std::string> log;
  host.host->add(IPtr<IPrintInfoHook>(make<THook>(log, "hook", false)).get());
  // The used area runs from 600 to 400 and from 500 to 300, so both extents are -200. They are
  // taken as 0, and the hook is still called, with 0x0 and the page's 300 dpi.
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(300, 300, TRect{0, 0, 1000, 800},
                                                       TRect{0, 0, 1000, 800}, TRect{600, 500, 400, 300}));
  QImage image(100, 80, QImage::Format_RGB32);
  QPainter painter(&image);
  CreatePrintPageRenderer(&info)->renderPage(page.get(), painter, {0, 0, 100, 80});
  EXPECT_EQ(log, (std::vector<std::string>{"hook 0x0 300"}));
}

TEST_F(PrintedHeaderTest, TheUsedAreaMapsOntoTheTarget) {
  // The hook draws the whole used area; the target takes it.
  class TFill final : public Implements<TSafeInterfacedObject, IPrintInfoHook> {
   public:
    bool drawInfo(QPainter& painter, const TRect& rect, std::int32_t) override {
      // Right and Bottom can serve as width and height only because the area starts at 0,0.
      painter.fillRect(QRect(rect.Left, rect.Top, rect.Right, rect.Bottom), Qt::black);
      return false;
    }
  };
  host.host->add(IPtr<IPrintInfoHook>(make<TFill>()).get());
  // The used area is 2000 x 1000 and the target 50 x 25, so 40 page pixels become one. The
  // target's right and bottom edges are exclusive: (59, 44) is the last pixel filled, while x = 60
  // and y = 45 stay white.
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(300, 300, TRect{0, 0, 3000, 2000},
                                                       TRect{0, 0, 3000, 2000}, TRect{100, 100, 2100, 1100}));
  QImage image(100, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CreatePrintPageRenderer(&info)->renderPage(page.get(), painter, {10, 20, 60, 45});
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(59, 44), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(60, 44), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(59, 45), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(9, 19), QColor(Qt::white));
}

// A logo plug-in that takes a fixed width.
class TLogo final : public Implements<TSafeInterfacedObject, ILogoPlugin> {
 public:
  // Moves Left past the logo in both modes, which is how the caller learns the width of 40; the
  // fill has to come before that move.
  void drawLogo(QPainter& painter, TRect& rect, std::int32_t, bool measureOnly) override {
    ++calls;
    if (!measureOnly) painter.fillRect(QRect(rect.Left, rect.Top, 40, rect.Bottom - rect.Top), Qt::red);
    rect.Left += 40;
  }
  int calls = 0;
};

TEST_F(PrintedHeaderTest, TheFirstLogoPluginDrawsTheLogo) {
  InstallLogoPlugins();
  // Held here as well as added to the host, because its call count is read after rendering.
  const IPtr<TLogo> logo(make<TLogo>());
  host.host->add(logo.get());
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(300, 300, TRect{0, 0, 2000, 1400},
                                                       TRect{0, 0, 2000, 1400}, TRect{0, 0, 2000, 1400}));
  QImage image(2000, 1400, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  CreatePrintPageRenderer(&info)->renderPage(page.get(), painter, {0, 0, 2000, 1400});
  painter.end();
  // Clears the global drawer so that later tests do not draw through the plug-ins.
  LogoDrawer = nullptr;
  EXPECT_GE(logo->calls, 2);  // measured, then drawn
  int red = 0;
  // Looks at every fourth pixel in both directions, 175,000 instead of 2.8 million. The target has
  // the size of the used area, so a fill 40 pixels wide still covers about ten sampled columns.
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) red += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
  EXPECT_GT(red, 0);
}

}  // namespace
}  // namespace quorix
