/*
 * Checks how a page setup record and a printer turn into page rectangles, how the page setup
 * dialog changes that record, and how a page of layers is printed to PDF. Margins in the record
 * are hundredths of a millimetre, while the rectangles are device pixels measured from the
 * printable origin, so the tests compare the two at a fixed 600 dpi. Printing is followed through
 * a log that recording layers fill and through the page count of the resulting file. Global
 * callbacks stand in for the page setup dialog and the file name question, and each test that
 * replaces one restores it at its end.
 */
#include "prices/print/print_preview_impl.h"

#include <gtest/gtest.h>

#include <QMarginsF>
#include <QPageSetupDialog>
#include <QPainter>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "prices/print/page_setup.h"
#include "prices/print/pdf_tools.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// A 600-dpi PDF printer of A4 portrait with the given printer margins in points.
std::unique_ptr<QPrinter> PdfPrinter(double printerMargin = 0) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  // Fixes the resolution that the pixel figures in the tests rest on, whatever the high-resolution
  // mode would choose.
  printer->setResolution(600);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageMargins(QMarginsF(printerMargin, printerMargin, printerMargin, printerMargin),
                          QPageLayout::Point);
  return printer;
}

// Builds the page information anew for each setup and returns its used area; the other two
// rectangles are written only where the caller passes a pointer.
TRect Info(const TPageSetupRec& setup, QPrinter& printer, TRect* physical = nullptr,
           TRect* printable = nullptr) {
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(setup, printer));
  if (physical) *physical = page->getPhysicalPage();
  if (printable) *printable = page->getPrintableArea();
  EXPECT_EQ(page->getResolutionX(), 600);
  EXPECT_EQ(page->getResolutionY(), 600);
  return page->getUsedArea();
}

// 2540 hundredths of a millimetre are 25.4 mm, one inch, hence 600 pixels. Without a printer
// margin the sheet and the printable area coincide.
TEST(PrintPageInfo, MarginsOfAnInchMoveEachEdgeBySixHundredPixels) {
  const auto printer = PdfPrinter();
  TRect physical, printable;
  const TRect used = Info({false, {2540, 2540, 2540, 2540}}, *printer, &physical, &printable);
  EXPECT_EQ(physical, printable);
  EXPECT_EQ(used.Left - physical.Left, 600);
  EXPECT_EQ(used.Top - physical.Top, 600);
  EXPECT_EQ(physical.Right - used.Right, 600);
  EXPECT_EQ(physical.Bottom - used.Bottom, 600);
  // A4 at 600 dpi, portrait and then landscape from the record.
  const QSize a4 = QPageSize(QPageSize::A4).sizePixels(600);
  // Right and Bottom name the last pixel of the sheet, so a size is their difference plus one.
  EXPECT_EQ(physical.Right - physical.Left + 1, a4.width());
  EXPECT_EQ(physical.Bottom - physical.Top + 1, a4.height());
  Info({true, {}}, *printer, &physical);
  EXPECT_EQ(physical.Right - physical.Left + 1, a4.height());
}

TEST(PrintPageInfo, TheUsedAreaStaysInsideThePrintableArea) {
  const auto printer = PdfPrinter(36);
  TRect physical, printable;
  // Half an inch of printer margin is 300 pixels; page margins of 1 mm lie in it, 2 cm reach
  // beyond it.
  const TRect used = Info({false, {100, 100, 2000, 2000}}, *printer, &physical, &printable);
  // 36 points are half an inch. The printable area starts at 0, so the sheet's own edge lies at
  // -300.
  EXPECT_EQ(physical.Left, -300);
  EXPECT_EQ(printable.Left, 0);
  // A margin of 100 is 1 mm, about 24 pixels from the sheet's edge and still inside the 300 that
  // the printer cannot reach, so the edge is moved in to the printable one.
  EXPECT_EQ(used.Left, printable.Left);
  EXPECT_EQ(used.Top, printable.Top);
  // 2000 is 20 mm, and 20 / 25.4 * 600 = 472.4 gives 472. That exceeds the printer's 300, so the
  // margin counts from the sheet's edge unchanged.
  EXPECT_EQ(used.Right, physical.Right - 472);
  EXPECT_EQ(used.Bottom, physical.Bottom - 472);
}

// Margins that meet or cross in one direction give the zero rectangle, not an inverted one. On A4,
// 210 x 297 mm, two margins of 300 mm cross in width and two of 400 mm in height. The largest
// 32-bit values, multiplied by the resolution, no longer fit 32 bits, so they also test the
// conversion against overflow.
TEST(PrintPageInfo, MarginsBeyondThePageLeaveNoArea) {
  const auto printer = PdfPrinter();
  constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
  for (const TRect& margins : {TRect{30000, 0, 30000, 0}, TRect{0, 40000, 0, 40000},
                               TRect{big, big, big, big}, TRect{-big, -big, big, big}}) {
    const TRect used = Info({false, margins}, *printer);
    EXPECT_EQ(used, TRect{}) << margins.Left << " " << margins.Top;
  }
}

TEST(PageSetup, OkBringsTheDialogsChoiceBackAndCancelLeavesTheRecord) {
  const auto printer = PdfPrinter();
  const TPageSetupDialogRunner saved = PageSetupDialogRunner;
  std::vector<double> marginsSeen;
  const auto runner = [&](int answer) {
    // The answer is copied because it is a parameter of the outer lambda and gone when the dialog
    // runs; the list of margins is captured by reference and outlives both runs.
    return [&, answer](QPageSetupDialog& dialog) {
      const QMarginsF m = dialog.printer()->pageLayout().margins(QPageLayout::Millimeter);
      marginsSeen = {m.left(), m.top(), m.right(), m.bottom()};
      // The printer is changed before either answer, so the rejected run shows that only an
      // accepted dialog reaches the record.
      dialog.printer()->setPageOrientation(QPageLayout::Landscape);
      dialog.printer()->setPageMargins(QMarginsF(15, 16, 17, 18.5), QPageLayout::Millimeter);
      return answer;
    };
  };
  TPageSetupRec record{false, {1000, 1200, 1400, 1600}};
  PageSetupDialogRunner = runner(QDialog::Rejected);
  EXPECT_FALSE(ExecutePageSetup(record, *printer));
  EXPECT_EQ(marginsSeen, (std::vector<double>{10, 12, 14, 16}));
  EXPECT_FALSE(record.psrLandscape);
  EXPECT_EQ(record.psrMargins, (TRect{1000, 1200, 1400, 1600}));

  PageSetupDialogRunner = runner(QDialog::Accepted);
  EXPECT_TRUE(ExecutePageSetup(record, *printer));
  EXPECT_TRUE(record.psrLandscape);
  // Millimetres come back as hundredths: 18.5 becomes 1850.
  EXPECT_EQ(record.psrMargins, (TRect{1500, 1600, 1700, 1850}));
  PageSetupDialogRunner = saved;
}

// Records what it is asked and may fail.
class TRecordingLayer final : public Implements<TSafeInterfacedObject, IPrintPageRenderer> {
 public:
  TRecordingLayer(std::vector<std::string>& log, std::string name, bool fails = false)
      : _log(log), _name(std::move(name)), _fails(fails) {}
  void preparePage(IPrintPageInfo*, IInterface* data) override {
    _log.push_back("prepare " + _name + (data ? " data" : ""));
  }
  void renderPage(IPrintPageInfo*, QPainter& painter, const TRect& target) override {
    // Logged before anything is drawn or thrown, so a failing layer is counted too. The suffix "
    // moved" would reveal a translation left over from the layer before.
    _log.push_back("render " + _name + " " + std::to_string(target.Left) + "," + std::to_string(target.Top) +
                   (painter.worldTransform().isIdentity() ? "" : " moved"));
    painter.translate(50, 50);
    painter.fillRect(0, 0, 100, 100, Qt::blue);
    if (_fails) throw std::runtime_error("layer failed");
  }

 private:
  std::vector<std::string>& _log;
  std::string _name;
  bool _fails;
};

TEST(PrintPage, EachLayerDrawsIntoTheUsedAreaOfOnePdfPage) {
  const testing::TTempFolder temp;
  const auto printer = PdfPrinter();
  printer->setOutputFileName(QString::fromStdString(temp.file("page.pdf")));
  std::vector<std::string> log;
  const IPtr<IPrintPageInfo> page(
      make<CPrintPageInfo>(TPageSetupRec{false, {2540, 2540, 2540, 2540}}, *printer));
  const TPageRenderers layers{IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "picture")),
                              IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "header"))};
  EXPECT_TRUE(PrintPage(*printer, page.get(), layers));
  // The target is the used area in printer pixels, with an inch of margin giving 600. The log
  // holds no prepare entries: PrintPage only renders, and preparing the layers is left to its
  // caller.
  EXPECT_EQ(log, (std::vector<std::string>{"render picture 600,600", "render header 600,600"}));
  EXPECT_EQ(testing::PdfPageCount(temp.file("page.pdf")), 1);
}

TEST(PrintPage, AFailingLayerEndsTheDocumentAndRaises) {
  const testing::TTempFolder temp;
  const auto printer = PdfPrinter();
  printer->setOutputFileName(QString::fromStdString(temp.file("failed.pdf")));
  std::vector<std::string> log;
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(TPageSetupRec{}, *printer));
  const TPageRenderers layers{IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "picture", true)),
                              IPtr<IPrintPageRenderer>(make<TRecordingLayer>(log, "header"))};
  // Unlike the preview, printing stops at the first failing layer and passes its exception on; the
  // header is not called, so the log has one entry.
  EXPECT_THROW(PrintPage(*printer, page.get(), layers), std::runtime_error);
  EXPECT_EQ(log.size(), 1u);
}

TEST(PrintPage, NoFileNamedPrintsNothing) {
  const auto printer = PdfPrinter();
  const TPdfFileNameSource saved = PdfFileNameSource;
  // This printer has no output file name of its own, so one must come from this source. An empty
  // answer makes PrintPage return false without raising.
  PdfFileNameSource = [] { return std::nullopt; };
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(TPageSetupRec{}, *printer));
  EXPECT_FALSE(PrintPage(*printer, page.get(), {}));
  PdfFileNameSource = saved;
}

}  // namespace
}  // namespace quorix
