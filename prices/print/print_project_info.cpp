/*
 * Draws the header layer of a page through an information canvas that wraps a QPainter. renderPage
 * sets up a coordinate system in printer pixels, offers the area to the header hooks, and then has
 * the project information draw itself on the canvas. The canvas keeps its own copy of the font,
 * since text is measured with that copy and drawn with the painter's, and the two must agree. Logo
 * plug-ins get in by way of the LogoDrawer callback.
 */
#include "prices/print/print_project_info.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "core/raster/qt/graphics_dibs.h"
#include "core/runtime/generators.h"

namespace quorix {

namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TPainterInfoCanvas::TPainterInfoCanvas(QPainter& painter) : _painter(painter) {
  _painter.setPen(QPen(Qt::black, 1));
}

// Builds a fresh font, so an earlier setBold is lost and has to be repeated after this call. A
// negative height is the character size itself, and zero leaves the font's default size.
void TPainterInfoCanvas::setFont(const std::string& name, std::int32_t height) {
  _font = QFont(QString::fromStdString(name));
  if (height < 0) {
    _font.setPixelSize(std::max(1, -height));
  } else if (height > 0) {
    // A positive height is the whole cell, the internal leading included.
    QFont probe = _font;
    probe.setPixelSize(height);
    const QFontMetrics metrics(probe, _painter.device());
    const double cell = metrics.ascent() + metrics.descent();
    // Scales the size down by the ratio of the wanted height to the measured cell: for height 20
    // and a measured cell of 25, 20 * 20 / 25 gives 16 pixels.
    _font.setPixelSize(std::max(1, static_cast<int>(std::lround(height * height / std::max(1.0, cell)))));
  }
  _painter.setFont(_font);
}

void TPainterInfoCanvas::setBold(bool bold) {
  _font.setBold(bold);
  _painter.setFont(_font);
}

std::int32_t TPainterInfoCanvas::textWidth(std::string_view text) {
  return QFontMetrics(_font, _painter.device()).horizontalAdvance(Text(text));
}

void TPainterInfoCanvas::fillRect(const TRect& rect) {
  _painter.fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), Qt::white);
}

void TPainterInfoCanvas::line(TPoint from, TPoint to) {
  _painter.drawLine(from.X, from.Y, to.X, to.Y);
}

// Here y is the top of the text; drawText wants the baseline, so the ascent is added. The white
// fill covers the extent of the text within the clip, not the whole clip rectangle.
void TPainterInfoCanvas::textRect(const TRect& clip, std::int32_t x, std::int32_t y, std::string_view text) {
  const QRect area(clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top);
  _painter.save();
  _painter.setClipRect(area, Qt::IntersectClip);
  const QFontMetrics metrics(_font, _painter.device());
  const QString s = Text(text);
  _painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()).intersected(area), Qt::white);
  _painter.setPen(Qt::black);
  _painter.drawText(x, y + metrics.ascent(), s);
  _painter.restore();
}

void TPainterInfoCanvas::stretchDIB(const TRect& rect, const TDIB& dib) {
  DrawDIB(_painter, rect.Left, rect.Top, TStretchMode::smHalftone, TRasterOperation::roSrcCopy, &dib,
          rect.Bottom - rect.Top, rect.Right - rect.Left);
}

void TPainterInfoCanvas::saveState() {
  _painter.save();
}

void TPainterInfoCanvas::restoreState() {
  _painter.restore();
  // The painter's restore brings back the font it had at the save, while _font still holds the
  // latest one. Setting it again keeps drawing in step with textWidth.
  _painter.setFont(_font);
}

void CPrintPageRenderer::preparePage(IPrintPageInfo*, IInterface*) {}

void CPrintPageRenderer::renderPage(IPrintPageInfo* page, QPainter& painter, const TRect& target) {
  const TRect used = page->getUsedArea();
  const std::int32_t w = std::max(used.Right - used.Left, 0);
  const std::int32_t h = std::max(used.Bottom - used.Top, 0);
  const std::int32_t resolution = page->getResolutionX();
  // An empty area has no mapping; nothing drawn into it shows.
  if (w > 0 && h > 0) {
    // Lets the same drawing code serve paper and screen: a used area 4600 wide shown on a target
    // 460 wide puts ten units on one pixel, while in print the target is the used area itself and
    // the scale is 1.
    painter.setWindow(0, 0, w, h);
    painter.setViewport(target.Left, target.Top, target.Right - target.Left, target.Bottom - target.Top);
  }
  painter.setClipping(false);
  const TRect area{0, 0, w, h};
  for (const IPtr<IPrintInfoHook>& hook : CPlugins<IPrintInfoHook>::plugins())
    if (!hook->drawInfo(painter, area, resolution)) return;
  TPainterInfoCanvas canvas(painter);
  _projectInfo->draw(canvas, 0, 0, w, h, resolution);
}

IPtr<IPrintPageRenderer> CreatePrintPageRenderer(TProjectInfoBase* projectInfo) {
  return IPtr<IPrintPageRenderer>(make<CPrintPageRenderer>(projectInfo));
}

void InstallLogoPlugins() {
  // The plug-in is looked up at each call, so one registered after installation is still found.
  // Answering false means no plug-in drew or measured, either because there is none or because the
  // canvas has no painter to lend.
  LogoDrawer = [](IInfoCanvas& canvas, TRect& rect, std::int32_t resolution, bool measureOnly) {
    auto* painterCanvas = dynamic_cast<TPainterInfoCanvas*>(&canvas);
    if (!painterCanvas) return false;
    const IPtr<ILogoPlugin> plugin = CPlugins<ILogoPlugin>::getPlugin();
    if (!plugin) return false;
    plugin->drawLogo(painterCanvas->painter(), rect, resolution, measureOnly);
    return true;
  };
}

}  // namespace quorix
