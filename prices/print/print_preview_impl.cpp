/*
 * Works out the page metrics for a printer, prints a page of layers, and offers both through the
 * preview service. The service's print builds the page info from the current printer, lets the
 * renderers prepare against it, and passes everything to the preview form, which calls back into
 * PrintPage when the user prints. Preview and print therefore share one set of metrics. All page
 * coordinates are printer pixels counted from the corner of the printable area.
 */
#include "prices/print/print_preview_impl.h"

#include <QFileDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>
#include <algorithm>
#include <limits>
#include <memory>

#include "prices/print/prev_frm.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

constexpr std::int64_t kHundredthsPerInch = 2540;

TPrintPreviewForm* gPreviewForm = nullptr;

}  // namespace

// Half of the divisor is added in the direction of the quotient's sign before the truncating
// division: -5 * 1 / 2 becomes (-5 - 1) / 2 = -3. Results beyond 32 bits are held at the limits
// rather than wrapped.
std::int32_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) noexcept {
  if (c == 0) return 0;
  const std::int64_t product = a * b;
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const std::int64_t rounded = ((product < 0) != (c < 0)) ? (product - half) / c : (product + half) / c;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Rectangles that merely touch do not overlap: one ending at 10 and another starting at 10 give
// the empty result.
TRect IntersectRect(const TRect& a, const TRect& b) noexcept {
  const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return {};
  return r;
}

CPrintPageInfo::CPrintPageInfo(std::int32_t resolutionX, std::int32_t resolutionY, const TRect& physicalPage,
                               const TRect& printableArea, const TRect& usedArea)
    : _resolutionX(resolutionX),
      _resolutionY(resolutionY),
      _physicalPage(physicalPage),
      _printableArea(printableArea),
      _usedArea(usedArea) {}

CPrintPageInfo::CPrintPageInfo(const TPageSetupRec& pageSetup, QPrinter& printer) {
  // The orientation must be set before anything is read, because the layout's full and paint
  // rectangles follow it.
  printer.setPageOrientation(pageSetup.psrLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  _resolutionX = printer.logicalDpiX();
  _resolutionY = printer.logicalDpiY();
  const QPageLayout layout = printer.pageLayout();
  const int resolution = printer.resolution();
  const QRect full = layout.fullRectPixels(resolution);
  const QRect paint = layout.paintRectPixels(resolution);
  // Shifts the sheet so that the printable corner becomes the origin, which makes Left and Top
  // negative when the printer has unprintable edges. A sheet 5000 pixels wide with a paint area
  // starting at 100 runs from -100 to 4899.
  _physicalPage = {-paint.left(), -paint.top(), full.width() - 1 - paint.left(),
                   full.height() - 1 - paint.top()};
  _printableArea = {0, 0, paint.width() - 1, paint.height() - 1};
  const TRect& m = pageSetup.psrMargins;
  // Margins count from the sheet's edge, not from the printable area. At 600 dpi a margin of 1000
  // (10 mm) is 236 pixels, so a left edge of -100 moves to 136; right and bottom pass a negative
  // margin to move inwards. The sum is formed in 64 bits and clamped before the narrowing cast.
  const auto inset = [](std::int64_t edge, std::int64_t margin, std::int32_t dpi) {
    return std::clamp<std::int64_t>(edge + MulDiv(margin, dpi, kHundredthsPerInch),
                                    std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
  };
  const TRect used{
      static_cast<std::int32_t>(inset(_physicalPage.Left, m.Left, _resolutionX)),
      static_cast<std::int32_t>(inset(_physicalPage.Top, m.Top, _resolutionY)),
      static_cast<std::int32_t>(inset(_physicalPage.Right, -std::int64_t(m.Right), _resolutionX)),
      static_cast<std::int32_t>(inset(_physicalPage.Bottom, -std::int64_t(m.Bottom), _resolutionY))};
  _usedArea = IntersectRect(used, _printableArea);
}

TPdfFileNameSource PdfFileNameSource = []() -> std::optional<std::string> {
  const QString name = QFileDialog::getSaveFileName(nullptr, QString(), QString(), "PDF (*.pdf)");
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
};

QPrinter& CurrentPrinter() {
  static const std::unique_ptr<QPrinter> printer = [] {
    auto result = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Decided once, on the first call; the same printer object serves all later calls.
    if (QPrinterInfo::defaultPrinter().isNull()) result->setOutputFormat(QPrinter::PdfFormat);
    return result;
  }();
  return *printer;
}

bool PrintPage(QPrinter& printer, IPrintPageInfo* page, const TPageRenderers& renderers) {
  // Without a system printer each print asks for its file; another PDF printer asks only when it
  // has none.
  const bool asks = &printer == &CurrentPrinter() || printer.outputFileName().isEmpty();
  if (printer.outputFormat() == QPrinter::PdfFormat && asks) {
    const std::optional<std::string> name = PdfFileNameSource ? PdfFileNameSource() : std::nullopt;
    if (!name) return false;
    printer.setOutputFileName(QString::fromStdString(*name));
  }
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const TRect used = page->getUsedArea();
  try {
    for (const IPtr<IPrintPageRenderer>& renderer : renderers) {
      painter.save();
      try {
        renderer->renderPage(page, painter, used);
      } catch (...) {
        painter.restore();
        throw;
      }
      painter.restore();
    }
  } catch (...) {
    // The abort comes before end, which would otherwise close the document as a finished job. The
    // inner handler has already undone the layer's save by then.
    printer.abort();
    painter.end();
    throw;
  }
  return painter.end();
}

void CPrintPreview::print(const TPageRenderers& renderers, IInterface* data, TPageSetupRec& pageSetup,
                          bool preview) {
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(pageSetup, CurrentPrinter()));
  // All renderers are prepared before the form is shown, so none draws before the others have seen
  // the page and the data.
  for (const IPtr<IPrintPageRenderer>& renderer : renderers) renderer->preparePage(page.get(), data);
  CreateFormOnce(gPreviewForm)->ShowModal(page.get(), renderers, preview);
}

IPtr<IPrintPreview> create_print_preview_service() {
  return IPtr<IPrintPreview>(make<CPrintPreview>());
}

}  // namespace quorix
