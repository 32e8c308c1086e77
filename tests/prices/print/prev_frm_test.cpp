/*
 * Checks the print preview in three stages: the arithmetic that fits a page into a window, the
 * painting of layers onto an image, and the form that shows or prints the page. Recording layers
 * write each render call into a log owned by the test, so both the order of calls and the painter
 * state they met can be compared with expected text. Painted results are read back as pixels or
 * held against a golden picture, while printed ones go to PDF files in a temporary folder whose
 * pages are counted. The form tests replace global callbacks for the window title, the PDF file
 * name and the message box, so that no dialog waits for a user.
 */
#include "prices/print/prev_frm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/raster/qt/graphics_dibs.h"
#include "prices/print/pdf_tools.h"
#include "support/golden_image.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

// Needs no printer: the three rectangles are taken as given, at 600 dpi both ways, so a test can
// choose numbers that scale to whole pixels.
IPtr<IPrintPageInfo> Page(const TRect& physical, const TRect& printable, const TRect& used) {
  return IPtr<IPrintPageInfo>(make<CPrintPageInfo>(600, 600, physical, printable, used));
}

// The client area keeps a 30-pixel border on every side, and one scale serves both directions, so
// the tighter direction decides it.
TEST(PreviewGeometry, ThePageIsFittedAndCentred) {
  struct TCase {
    const char* what;
    TRect physical, used;
    QSize client;
    TRect expectedPhysical, expectedUsed;
  };
  // Portrait traced: 560 - 2 * 30 leaves 500, and 500 / 2000 gives a scale of 0.25. The width
  // becomes 250, so the left edge is (560 - 250) / 2 = 155, and the used left edge is 155 + 100 *
  // 0.25 = 180. In the offset case the printable origin lands on (167, 42); -50 * 0.25 = -12.5
  // rounds to -13 and gives 154, while 950 * 0.25 = 237.5 rounds to 238 and gives 405.
  const TCase cases[] = {
      // 500 x 500 available: the portrait page fits its height, the landscape one its width.
      {"portrait",
       {0, 0, 1000, 2000},
       {100, 100, 900, 1900},
       {560, 560},
       {155, 30, 405, 530},
       {180, 55, 380, 505}},
      {"landscape",
       {0, 0, 2000, 1000},
       {100, 100, 1900, 900},
       {560, 560},
       {30, 155, 530, 405},
       {55, 180, 505, 380}},
      // A page with the printable origin inside it; halves round away from zero.
      {"offset",
       {-50, -50, 950, 1950},
       {100, 100, 900, 1900},
       {560, 560},
       {154, 29, 405, 530},
       {192, 67, 392, 517}},
      // A wide window: the height decides.
      {"wide", {0, 0, 1000, 1000}, {0, 0, 1000, 1000}, {1060, 260}, {430, 30, 630, 230}, {430, 30, 630, 230}},
  };
  for (const TCase& c : cases) {
    const IPtr<IPrintPageInfo> page = Page(c.physical, c.physical, c.used);
    const TPreviewGeometry g = PreviewGeometry(*page, c.client, 0);
    EXPECT_EQ(g.physical, c.expectedPhysical) << c.what;
    EXPECT_EQ(g.used, c.expectedUsed) << c.what;
  }
}

// Notes each call with the state of the painter it found, leaves the painter changed, and may fail.
class TRecordingLayer final : public Implements<TSafeInterfacedObject, IPrintPageRenderer> {
 public:
  // The log is held by reference, so it must be declared before the layers and outlive them.
  TRecordingLayer(std::vector<std::string>& log, std::string name, QColor colour, bool fails = false)
      : _log(log), _name(std::move(name)), _colour(colour), _fails(fails) {}
  void preparePage(IPrintPageInfo*, IInterface*) override {}
  void renderPage(IPrintPageInfo*, QPainter& painter, const TRect& target) override {
    // Compared with the state the test gives its painter: no transform, black pen, no brush.
    // Whatever an earlier layer left behind shows up as " dirty" in the log.
    const bool clean = painter.worldTransform().isIdentity() && painter.pen().color() == Qt::black &&
                       painter.brush().style() == Qt::NoBrush;
    _log.push_back(_name + " " + std::to_string(target.Left) + "," + std::to_string(target.Top) + "," +
                   std::to_string(target.Right) + "," + std::to_string(target.Bottom) +
                   (clean ? "" : " dirty"));
    // Fills only the upper left quarter of the target, in absolute coordinates and before the
    // translation below. For the target 180,55,380,505 that is 100 x 225 pixels from (180, 55).
    painter.fillRect(
        QRect(target.Left, target.Top, (target.Right - target.Left) / 2, (target.Bottom - target.Top) / 2),
        _colour);
    // These changes are left in place on purpose: the next layer's log entry stays free of "
    // dirty" only if the caller restores the painter between layers.
    painter.translate(7, 7);
    painter.setPen(Qt::green);
    painter.setBrush(Qt::red);
    // Thrown last, so a failing layer has already logged its call, drawn its quarter and changed
    // the painter.
    if (_fails) throw std::runtime_error("layer failed");
  }

 private:
  std::vector<std::string>& _log;
  std::string _name;
  QColor _colour;
  bool _fails;
};

// A layer that throws does not stop the preview: the error is caught, the layers after it still
// draw, and the failure is reported only through the false result.
TEST(PaintPreview, LayersDrawInOrderIntoTheScaledUsedAreaWithTheirOwnPainterState) {
  std::vector<std::string> log;
  const IPtr<IPrintPageInfo> page = Page({0, 0, 1000, 2000}, {0, 0, 1000, 2000}, {100, 100, 900, 1900});
  const TPageRenderers layers{
      IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "picture", Qt::blue)),
      IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "failing", Qt::yellow, true)),
      IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "header", Qt::cyan))};
  QImage image(560, 560, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  EXPECT_FALSE(PaintPreview(painter, image.size(), 0, Qt::darkGray, page.get(), layers));
  EXPECT_EQ(log, (std::vector<std::string>{"picture 180,55,380,505", "failing 180,55,380,505",
                                           "header 180,55,380,505"}));
  // The last layer's translation must be undone as well, so the caller gets its painter back as it
  // was.
  EXPECT_TRUE(painter.worldTransform().isIdentity());
  painter.end();
  // The page (155, 30)-(405, 530), its shadow 5 pixels down and right, the background around.
  EXPECT_EQ(image.pixelColor(300, 520), QColor(Qt::white));
  // The pairs straddle the shadow's edges. At x = 407 the shadow begins at y = 30 + 5 = 35, so 33
  // is background and 40 is shadow; at y = 532 it begins at x = 155 + 5 = 160, so 158 is
  // background and 165 is shadow.
  EXPECT_EQ(image.pixelColor(407, 33), QColor(Qt::darkGray));
  EXPECT_EQ(image.pixelColor(407, 40), QColor(Qt::gray));
  EXPECT_EQ(image.pixelColor(158, 532), QColor(Qt::darkGray));
  EXPECT_EQ(image.pixelColor(165, 532), QColor(Qt::gray));
  EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::darkGray));
  // The last layer's colour lies over the first's where they overlap.
  EXPECT_EQ(image.pixelColor(260, 100), QColor(Qt::cyan));
}

// A null page is not an error: the result is true. The image starts out red, so grey corners prove
// that the whole area was painted.
TEST(PaintPreview, WithoutAPageOnlyTheBackgroundIsFilled) {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter painter(&image);
  EXPECT_TRUE(PaintPreview(painter, image.size(), 0, Qt::darkGray, nullptr, {}));
  painter.end();
  for (const QPoint p : {QPoint(0, 0), QPoint(63, 47), QPoint(30, 20)})
    EXPECT_EQ(image.pixelColor(p), QColor(Qt::darkGray));
}

// At 600 dpi 10 mm are 236 pixels. The sheet therefore starts at -236 relative to the printable
// origin, and a page margin of 20 mm, 472 pixels from the sheet's edge, starts at 472 - 236 = 236.
TEST(PaintPreview, APageOfTwoLayersMatchesItsPicture) {
  std::vector<std::string> log;
  // An A4 page at 600 dpi with a printer margin of 10 mm and page margins of 20 mm.
  const IPtr<IPrintPageInfo> page =
      Page({-236, -236, 4724, 6779}, {0, 0, 4488, 6543}, {236, 236, 4252, 6307});
  const TPageRenderers layers{
      IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "picture", QColor(70, 110, 180))),
      IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "header", QColor(200, 160, 60)))};
  QImage image(400, 300, QImage::Format_RGB32);
  QPainter painter(&image);
  EXPECT_TRUE(PaintPreview(painter, image.size(), 0, QColor(240, 240, 240), page.get(), layers));
  painter.end();
  const TDIBHolder dib = BitmapToDIB(image.convertToFormat(QImage::Format_RGB888));
  EXPECT_TRUE(testing::MatchesGolden(*dib, "golden/preview_page.png", testing::FineTolerance));
}

TEST(PrintPreviewForm, ShowsThePageModalAndPrintsIt) {
  PreviewTitleSource = [] { return std::string("QUORIX проект"); };
  TPrintPreviewForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "QUORIX проект - Предварительный просмотр");
  // Ends the test when an action is missing, because the code below dereferences both.
  ASSERT_TRUE(form.action("FilePrint") && form.action("FileClose"));
  EXPECT_EQ(form.action("FilePrint")->shortcut(), QKeySequence("Ctrl+P"));

  const testing::TTempFolder temp;
  QPrinter& printer = CurrentPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  std::vector<std::string> asked;
  const TPdfFileNameSource saved = PdfFileNameSource;
  // The size is read before the name is added, so the two prints go to preview0.pdf and
  // preview1.pdf.
  PdfFileNameSource = [&]() -> std::optional<std::string> {
    asked.push_back(temp.file("preview" + std::to_string(asked.size()) + ".pdf"));
    return asked.back();
  };
  std::vector<std::string> log;
  const IPtr<IPrintPageInfo> page(
      make<CPrintPageInfo>(TPageSetupRec{true, {1000, 1000, 1000, 1000}}, printer));
  const TPageRenderers layers{IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "picture", Qt::blue))};
  bool sawLayers = false;
  // ShowModal blocks until the form closes, so the steps are queued beforehand and run from its
  // event loop. The FileClose at their end is what lets ShowModal return.
  QTimer::singleShot(0, &form, [&] {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(form.isMaximized());
    QTest::qWait(50);
    // Must be read before printing: printing calls the same layer and would fill the log even if
    // the form had never painted it.
    sawLayers = !log.empty();
    testing::GrabForReview(form, "print_preview");
    // Printing to PDF asks for the file each time.
    form.action("FilePrint")->trigger();
    form.action("FilePrint")->trigger();
    form.action("FileClose")->trigger();
  });
  // Closing the form answers mrCancel even though the page was printed twice, and the form then
  // lets go of its layers.
  EXPECT_EQ(form.ShowModal(page.get(), layers, true), mrCancel);
  EXPECT_TRUE(sawLayers);
  EXPECT_TRUE(form.renderers().empty());
  ASSERT_EQ(asked.size(), 2u);
  for (const std::string& file : asked) EXPECT_EQ(testing::PdfPageCount(file), 1) << file;
  PdfFileNameSource = saved;
  PreviewTitleSource = nullptr;
}

TEST(PrintPreviewForm, PrintingAtOnceAnswersWhetherThePagePrinted) {
  TPrintPreviewForm form;
  const testing::TTempFolder temp;
  QPrinter& printer = CurrentPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  std::string file = temp.file("direct.pdf");
  const TPdfFileNameSource savedSource = PdfFileNameSource;
  // Captures the variable by reference, so assigning a new name to it further down redirects the
  // second print.
  PdfFileNameSource = [&]() -> std::optional<std::string> { return file; };
  std::vector<std::string> log;
  std::vector<std::string> shown;
  // Answers message boxes in code; a real one would block the test. The texts are kept to show
  // that success is silent and that a failure shows the exception's message.
  const TMessageBoxAnswerer saved =
      SetMessageBoxAnswerer([&](const std::string& text, const std::string&, int) {
        shown.push_back(text);
        return IDOK;
      });
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(TPageSetupRec{}, printer));
  EXPECT_EQ(
      form.ShowModal(page.get(), {IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "picture", Qt::blue))},
                     false),
      mrOk);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(testing::PdfPageCount(temp.file("direct.pdf")), 1);
  EXPECT_TRUE(shown.empty());

  file = temp.file("failed.pdf");
  // With the last argument false, a layer's exception does not leave ShowModal: it becomes a
  // message and the answer mrCancel.
  EXPECT_EQ(
      form.ShowModal(page.get(),
                     {IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "bad", Qt::blue, true))}, false),
      mrCancel);
  EXPECT_EQ(shown, (std::vector<std::string>{"layer failed"}));
  EXPECT_TRUE(form.renderers().empty());
  // Both callbacks are global and refer to locals of this test, so they are put back before those
  // locals go.
  SetMessageBoxAnswerer(saved);
  PdfFileNameSource = savedSource;
}

}  // namespace
}  // namespace quorix
