/*
 * Shows one page in a modal window or prints it straight away, using the same list of renderers
 * for both. ShowModal stores the page and the renderers in the form; the paint callback hands them
 * to PaintPreview, and the print action passes them through printPage to PrintPage. PaintPreview
 * gets its scaled rectangles from PreviewGeometry, then draws the sheet, the guides, the layers
 * and last the surroundings. Outside ShowModal the form holds no page, so a repaint gives the
 * plain background.
 */
#include "prices/print/prev_frm.h"

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStatusBar>
#include <QToolBar>
#include <exception>

#include "core/base/exception_log.h"
#include "ui/forms/clr_sbox.h"
#include "ui/forms/mbox.h"
#include "ui/forms/product_name.h"

namespace quorix {

TTitleTextSource PreviewTitleSource;

const TPrintPreviewForm::TActionRow TPrintPreviewForm::Actions[] = {
    {"FilePrint", "&Печать", "Печать|Печатать текущий вид.", "Ctrl+P", &TPrintPreviewForm::FilePrint},
    {"FileClose", "&Закрыть", "Закрыть|Закрыть окно предварительного просмотра.", "",
     &TPrintPreviewForm::FileClose},
};

namespace {

constexpr const char* kFileMenuText = "Файл";
constexpr const char* kTitleSeparator = " - ";
// The room kept around the page.
constexpr std::int32_t kPageSpace = 60;

// Right and Bottom of a TRect lie one past the area, while QRect takes its corner points as
// inclusive, hence the -1: {0, 0, 10, 10} becomes a 10 by 10 QRect.
QRect ToQRect(const TRect& r) {
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

TRect Scaled(const TRect& r, std::int64_t numerator, std::int64_t denominator) {
  return {MulDiv(r.Left, numerator, denominator), MulDiv(r.Top, numerator, denominator),
          MulDiv(r.Right, numerator, denominator), MulDiv(r.Bottom, numerator, denominator)};
}

TRect Moved(const TRect& r, std::int32_t dx, std::int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

// The first part of a hint, for the tool tip; the whole of it goes to the status bar.
QString ShortHint(const char* hint) {
  const QString text = QString::fromUtf8(hint);
  return text.section('|', 0, 0);
}

// A hint without a bar has no separate long part, so the whole text serves.
QString LongHint(const char* hint) {
  const QString text = QString::fromUtf8(hint);
  return text.contains('|') ? text.section('|', 1) : text;
}

}  // namespace

// The same fraction scales all three rectangles, so they keep their places relative to each other.
// With a client of 860 by 660 and no border, 800 by 600 is available; a page of 2000 by 3000 then
// scales by 600/3000 to 400 by 600.
TPreviewGeometry PreviewGeometry(IPrintPageInfo& page, QSize client, std::int32_t borderWidth) {
  const std::int64_t availableWidth = client.width() - 2 * borderWidth - kPageSpace;
  const std::int64_t availableHeight = client.height() - 2 * borderWidth - kPageSpace;
  const TRect physical = page.getPhysicalPage();
  const std::int64_t pageWidth = std::int64_t(physical.Right) - physical.Left;
  const std::int64_t pageHeight = std::int64_t(physical.Bottom) - physical.Top;
  std::int64_t numerator = availableWidth, denominator = pageWidth;
  // Compares the two ratios by cross-multiplying in 64 bits, which avoids division. For the 2000
  // by 3000 page, 2000 * 600 is less than 3000 * 800, so the height is the tighter limit and sets
  // the scale.
  if (pageWidth * availableHeight < pageHeight * availableWidth) {
    numerator = availableHeight;
    denominator = pageHeight;
  }
  TPreviewGeometry g{Scaled(physical, numerator, denominator),
                     Scaled(page.getPrintableArea(), numerator, denominator),
                     Scaled(page.getUsedArea(), numerator, denominator)};
  // The page may start at a negative Left, since the origin is the printable corner; subtracting
  // Left as well as Right centres it all the same. In a client 860 wide, a page from -10 to 390
  // gets dx 240 and lies from 230 to 630, with 230 free on both sides.
  const std::int32_t dx = (client.width() - g.physical.Right - g.physical.Left) / 2;
  const std::int32_t dy = (client.height() - g.physical.Bottom - g.physical.Top) / 2;
  g.physical = Moved(g.physical, dx, dy);
  g.printable = Moved(g.printable, dx, dy);
  g.used = Moved(g.used, dx, dy);
  return g;
}

bool PaintPreview(QPainter& painter, QSize client, std::int32_t borderWidth, const QColor& background,
                  IPrintPageInfo* page, const TPageRenderers& renderers) {
  const QRect clientRect(QPoint(0, 0), client);
  if (!page) {
    painter.fillRect(clientRect, background);
    return true;
  }
  const TPreviewGeometry g = PreviewGeometry(*page, client, borderWidth);
  const QRect pageRect = ToQRect(g.physical);
  painter.save();
  painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
  painter.setBrush(Qt::white);
  // With this thin pen drawRect reaches one pixel beyond the rectangle on the right and bottom, so
  // the size is cut by one to keep the outline within the page.
  painter.drawRect(pageRect.adjusted(0, 0, -1, -1));
  // The margin guides run across the whole page, inside its outline.
  painter.setPen(QPen(QColor(Qt::lightGray), 0, Qt::DashDotDotLine));
  painter.setBackgroundMode(Qt::TransparentMode);
  const QRect inside = pageRect.adjusted(1, 1, -2, -2);
  // The guides lie just outside the used area, at Top - 1 and at Bottom, which is already one past
  // it, so they take no pixel from the layers.
  for (const std::int32_t y : {g.used.Top - 1, g.used.Bottom})
    painter.drawLine(inside.left(), y, inside.right(), y);
  for (const std::int32_t x : {g.used.Left - 1, g.used.Right})
    painter.drawLine(x, inside.top(), x, inside.bottom());
  painter.setPen(QPen(QColor(Qt::gray), 0, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // Only the left and top edges are moved, because drawRect already reaches one pixel further on
  // the right and bottom; the frame thus surrounds the printable area on all four sides.
  painter.drawRect(ToQRect(g.printable).adjusted(-1, -1, 0, 0));
  painter.restore();
  bool allDrawn = true;
  for (const IPtr<IPrintPageRenderer>& renderer : renderers) {
    painter.save();
    try {
      renderer->renderPage(page, painter, g.used);
    } catch (...) {
      // A layer's failure must not leave the paint event: logged, and the page carries its mark.
      LogException(std::current_exception(), nullptr);
      allDrawn = false;
    }
    // Reached after a failure too. A renderer may change the window, the viewport and the
    // clipping, as CPrintPageRenderer does, and without this the next layer would draw in the
    // wrong place.
    painter.restore();
  }
  if (!allDrawn) {
    painter.save();
    painter.setPen(QPen(Qt::red, 0, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    const QRect used = ToQRect(g.used);
    painter.drawRect(used);
    painter.drawLine(used.topLeft(), used.bottomRight());
    painter.drawLine(used.topRight(), used.bottomLeft());
    painter.restore();
  }
  const QRect shadowRect =
      pageRect.translated(TPrintPreviewForm::kShadowOffset, TPrintPreviewForm::kShadowOffset);
  const QRegion pageRegion(pageRect);
  // The shadow and the background come after the layers, so anything a layer drew beyond the page
  // is painted over. The page region is subtracted from both fills, which leaves the finished page
  // untouched.
  for (const QRect& r : QRegion(shadowRect).subtracted(pageRegion)) painter.fillRect(r, Qt::gray);
  for (const QRect& r : QRegion(clientRect).subtracted(pageRegion).subtracted(QRegion(shadowRect)))
    painter.fillRect(r, background);
  return allDrawn;
}

TPrintPreviewForm::TPrintPreviewForm(QWidget* parent)
    : TOverlayForm(parent),
      _caption(kCaption),
      _clearScrollBox(new TClearScrollbox(this)),
      _statusBar(new QStatusBar(this)),
      _standardToolbar(new QToolBar(this)) {
  setObjectName("PrintPreviewForm");
  // The title is read once, while the form is built; PreviewTitleSource has to be set before that
  // to have an effect.
  const std::string title = PreviewTitleSource ? PreviewTitleSource() : std::string(ProductName);
  setWindowTitle(QString::fromStdString(title + kTitleSeparator + _caption));
  _clearScrollBox->setBorderStyle(TBorderStyle::bsNone);
  _clearScrollBox->setScrollbars(false);
  _clearScrollBox->onPaint = [this](QObject*) { ClearScrollBoxPaint(); };
  setCentralWidget(_clearScrollBox);
  setStatusBar(_statusBar);
  _standardToolbar->setObjectName("StandardToolbar");
  _standardToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  _standardToolbar->setMovable(false);
  addToolBar(Qt::TopToolBarArea, _standardToolbar);
  QMenu* fileItem = menuBar()->addMenu(QString::fromUtf8(kFileMenuText));
  for (const TActionRow& row : Actions) {
    auto* a = new QAction(QString::fromUtf8(row.text), this);
    a->setObjectName(row.id);
    a->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
    a->setToolTip(ShortHint(row.hint));
    a->setStatusTip(LongHint(row.hint));
    const auto run = row.run;
    connect(a, &QAction::triggered, this, [this, run] { (this->*run)(); });
    // Adding the action to the form itself, besides the menu and toolbar, ties its shortcut to the
    // window. The actions must exist before the lines below, which look them up by id.
    addAction(a);
  }
  // The menu: print, a separator, close; the toolbar: close, a separator, print.
  fileItem->addAction(action("FilePrint"));
  fileItem->addSeparator();
  fileItem->addAction(action("FileClose"));
  _standardToolbar->addAction(action("FileClose"));
  _standardToolbar->addSeparator();
  _standardToolbar->addAction(action("FilePrint"));
}

// Finds the action by the object name set in the constructor; an unknown id gives null.
QAction* TPrintPreviewForm::action(const char* id) const {
  return findChild<QAction*>(QString::fromUtf8(id), Qt::FindDirectChildrenOnly);
}

int TPrintPreviewForm::ShowModal(IPrintPageInfo* page, const TPageRenderers& renderers, bool preview) {
  // A destructor does the clearing so that it happens on every way out, an exception included, and
  // the form keeps nothing of one call for the next.
  struct TKeep {
    TPrintPreviewForm& form;
    ~TKeep() {
      form._pageInfo = nullptr;
      form._renderers.clear();
    }
  } keep{*this};
  _pageInfo = IPtr<IPrintPageInfo>(page);
  _renderers = renderers;
  if (!preview) return printPage() ? mrOk : mrCancel;
  setWindowState(windowState() | Qt::WindowMaximized);
  return TOverlayForm::ShowModal();
}

// A cancelled file name gives false without a message, whereas a std::exception from a layer is
// logged and shown first.
bool TPrintPreviewForm::printPage() {
  if (!_pageInfo) return false;
  try {
    return PrintPage(CurrentPrinter(), _pageInfo.get(), _renderers);
  } catch (const std::exception& error) {
    LogException(std::current_exception(), nullptr);
    ShowMessageBox(error.what(), MB_ICONERROR);
    return false;
  }
}

// Sets no modal result, so the preview stays open whether or not the page was printed.
void TPrintPreviewForm::FilePrint() {
  printPage();
}

void TPrintPreviewForm::FileClose() {
  setModalResult(mrCancel);
}

void TPrintPreviewForm::ClearScrollBoxPaint() {
  QPainter* canvas = _clearScrollBox->canvas();
  QWidget* surface = _clearScrollBox->surface();
  if (!canvas || !surface) return;
  // The preview is composed off screen and copied in one step, so the intermediate fills do not
  // show. The image starts uninitialised, which is fine because PaintPreview covers the whole
  // client area.
  QImage image(surface->size(), QImage::Format_RGB32);
  {
    QPainter painter(&image);
    PaintPreview(painter, image.size(), 0, _clearScrollBox->palette().color(QPalette::Base), _pageInfo.get(),
                 _renderers);
  }
  canvas->drawImage(0, 0, image);
}

}  // namespace quorix
