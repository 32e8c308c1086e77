// Printing a long report and repainting the print preview, each against its bare drawing: 100 pages
// of a cut list through the line printer to PDF against the same strings drawn where they land
// without any fitting; a preview repaint at 1280 x 1024 with a 300-dpi A4 picture layer and the
// printed header against one drawImage of that picture.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "prices/print/line_print.h"
#include "prices/print/prev_frm.h"
#include "prices/print/print_project_info.h"

namespace quorix {
namespace {

// Times two kinds of output, each against plain QPainter calls that put similar content on the
// same kind of surface. The first measures how many rows fill a page, builds a list for 100 such
// pages, and writes it to PDF through TLinePrinter and then by bare drawText. The second prepares
// a picture, a page description and two layers once, then repaints the preview and draws the
// picture alone. In every iteration the shared timer is switched from figure to reference and
// stopped, and it reports both after the loop.
constexpr int kPages = 100;

// Has to run before painting starts, because QPrinter can't change its resolution afterwards.
// Every printer here gets the same page and resolution, so the row count of the probe holds for
// the bare drawing too.
void PdfPrinter(QPrinter& printer, const QString& file) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(300);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setOutputFileName(file);
}

// Six cells joined by "|", as many as the header and the column formats have; row 1 is "Деталь
// 1|301|101|16|2|ЛДСП Белый".
std::vector<std::string> CutList(int rows) {
  std::vector<std::string> lines;
  for (int i = 1; i <= rows; ++i)
    lines.push_back("Деталь " + std::to_string(i) + "|" + std::to_string(300 + i % 900) + "|" +
                    std::to_string(100 + i % 500) + "|16|" + std::to_string(1 + i % 4) + "|ЛДСП Белый");
  return lines;
}

void BM_CutListToPdf(benchmark::State& state) {
  // Fonts and painters need a Qt application object, so it must exist before the first printer is
  // used.
  bench::EnsureApplication();
  const QTemporaryDir folder;
  std::int32_t rowsPerPage = 0;
  {
    // The rows one page takes, from a first run of one page.
    QPrinter printer(QPrinter::HighResolution);
    PdfPrinter(printer, folder.filePath("probe.pdf"));
    TQtLinePrinterDevice device(printer);
    TLinePrinter probe(device);
    probe.BeginDoc();
    // The count includes the row whose writing moves the page number on from 1.
    while (probe.getPageNumber() == 1) {
      probe.WriteLine("x");
      ++rowsPerPage;
    }
    probe.EndDoc();
  }
  const std::vector<std::string> rows = CutList(rowsPerPage * kPages);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    {
      // Made inside the timed block, so that setting up the printer and tearing it down at the
      // closing brace count too, as they do for the reference.
      QPrinter printer(QPrinter::HighResolution);
      PdfPrinter(printer, folder.filePath("list.pdf"));
      TQtLinePrinterDevice device(printer);
      TLinePrinter lines(device);
      lines.setHeader("Наименование|Длина|Ширина|Толщина|Кол-во|Материал");
      lines.setHeaderFormat("<0|>12|>12|>11|>11|<40");
      lines.setTableFormat("<0|>12|>12|>11|>11|<40");
      lines.setFooter("Страница $(PAGE)");
      lines.setFooterFormat(">0");
      lines.setMeasureUnit(TMeasureUnit::muMillimeters);
      lines.setLines(rows);
      lines.BeginDoc();
      lines.PrintLines(true);
      lines.EndDoc();
    }
    timer.startReference();
    {
      QPrinter printer(QPrinter::HighResolution);
      PdfPrinter(printer, folder.filePath("bare.pdf"));
      // Declared after the printer and so destroyed before it: the painter ends the document while
      // its device still exists.
      QPainter painter(&printer);
      QFont font("Courier New");
      font.setPointSizeF(10);
      painter.setFont(font);
      // The metrics come from the painter on the printer, so the height is in printer dots, not
      // screen pixels.
      const int line = painter.fontMetrics().height();
      const int width = painter.viewport().width();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row 0 uses the page that is already open. With 60 rows a page, row 60 opens the second
        // page and starts again at the top.
        if (i > 0 && i % std::size_t(rowsPerPage) == 0) printer.newPage();
        // drawText takes the baseline, so the first row lies one line down; at 0 its letters would
        // stick out above the page.
        const int y = int(i % std::size_t(rowsPerPage)) * line + line;
        const QStringList cells = QString::fromStdString(rows[i]).split('|');
        // Six columns of equal width; multiplying before dividing keeps the integer rounding below
        // one dot.
        for (qsizetype c = 0; c < cells.size(); ++c) painter.drawText(int(c) * width / 6, y, cells[c]);
      }
    }
    timer.stop(state);
  }
  timer.report(state, "line_printer_ms", "bare_strings_ms");
  state.counters["pages"] = kPages;
}
BENCHMARK(BM_CutListToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A picture of the page drawn into the target, as the 3-D view's print renderer gives it.
class TPictureLayer final : public Implements<TSafeInterfacedObject, IPrintPageRenderer> {
 public:
  // Keeps only a reference, so the image must outlive the layer; the benchmark declares its
  // picture before the layers.
  explicit TPictureLayer(const QImage& picture) : _picture(picture) {}
  void preparePage(IPrintPageInfo*, IInterface*) override {}
  void renderPage(IPrintPageInfo*, QPainter& painter, const TRect& target) override {
    // TRect holds edges while QRect takes a width and a height; the picture is scaled to whatever
    // size the target has.
    painter.drawImage(QRect(target.Left, target.Top, target.Right - target.Left, target.Bottom - target.Top),
                      _picture);
  }

 private:
  const QImage& _picture;
};

void BM_PreviewRepaint(benchmark::State& state) {
  bench::EnsureApplication();
  // A4 at 300 dpi inside 10 mm margins.
  QImage picture(2244, 3271, QImage::Format_RGB32);
  picture.fill(QColor(180, 200, 220));
  {
    // The inner block ends this painter before the picture is used as a source.
    QPainter painter(&picture);
    for (int i = 0; i < 40; ++i) painter.fillRect(i * 50, i * 70, 400, 300, QColor(40 + i * 5, 90, 160));
  }
  TProjectInfo info;
  info.setID("2026-118");
  info.setCustomer("Иванов И. И.");
  info.setDesigner("Петрова А. А.");
  // The inner rectangle measures 2362 - 118 = 2244 by 3389 - 118 = 3271, exactly the picture's
  // size.
  const IPtr<IPrintPageInfo> page(make<CPrintPageInfo>(300, 300, TRect{0, 0, 2480, 3508},
                                                       TRect{0, 0, 2480, 3508}, TRect{118, 118, 2362, 3389}));
  const TPageRenderers layers{IPtr<IPrintPageRenderer>(make<TPictureLayer>(picture)),
                              CreatePrintPageRenderer(&info)};
  QImage screen(1280, 1024, QImage::Format_RGB32);
  // Takes the same page, screen size and 0 as the PaintPreview call below, so that the reference
  // scales the picture into the used area computed for that same view.
  const TPreviewGeometry geometry = PreviewGeometry(*page, screen.size(), 0);
  const QRect target(geometry.used.Left, geometry.used.Top, geometry.used.Right - geometry.used.Left,
                     geometry.used.Bottom - geometry.used.Top);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    {
      QPainter painter(&screen);
      PaintPreview(painter, screen.size(), 0, Qt::white, page.get(), layers);
    }
    timer.startReference();
    {
      QPainter painter(&screen);
      painter.drawImage(target, picture);
    }
    timer.stop(state);
    // Comes after the stop and so isn't timed; it keeps the painted pixels from counting as
    // unused.
    benchmark::DoNotOptimize(screen.constBits());
  }
  timer.report(state, "repaint_ms", "draw_image_ms");
}
BENCHMARK(BM_PreviewRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
