/*
 * Drawing and painting both lay a QImage over a bitmap's own memory and flip it through the
 * painter's transform, whereas the two conversions copy pixels row by row into storage of their
 * own. The pixel size in bytes picks the QImage format throughout, and a size without one raises
 * EInvalidGraphic.
 */
#include "core/raster/qt/graphics_dibs.h"

#include <cstring>

namespace quorix {
namespace {

QImage::Format WrappedFormat(const TDIB& dib) {
  switch (dib.dibByteCount) {
    case 3:
      return QImage::Format_BGR888;
    case 4:
      return QImage::Format_RGB32;
    default:
      throw EInvalidGraphic("Bitmaps of " + std::to_string(dib.dibByteCount) +
                            " bytes per pixel cannot be drawn");
  }
}

QPainter::CompositionMode CompositionOf(TRasterOperation operation) {
  switch (operation) {
    case TRasterOperation::roSrcPaint:
      return QPainter::RasterOp_SourceOrDestination;
    case TRasterOperation::roSrcAnd:
      return QPainter::RasterOp_SourceAndDestination;
    case TRasterOperation::roSrcInvert:
      return QPainter::RasterOp_SourceXorDestination;
    case TRasterOperation::roNotSrcCopy:
      return QPainter::RasterOp_NotSource;
    case TRasterOperation::roSrcCopy:
      break;
  }
  return QPainter::CompositionMode_Source;
}

// Image row r is bitmap row height - r counted from the top, so y runs upwards.
QTransform Upright(const TDIB& dib) {
  // With dibHeight 10, y maps to 10 - y: image row 0 spans 0 to 1 and lands on 9 to 10, the bottom
  // row.
  return QTransform(1, 0, 0, -1, 0, dib.dibHeight);
}

}  // namespace

void DrawDIB(QPainter& painter, int x, int y, TStretchMode stretchMode, TRasterOperation operation,
             const TDIB* dib, int height, int width) {
  if (dib == nullptr || dib->isEmpty()) return;
  // The format is chosen before painter.save(), so an unsupported pixel size throws with the
  // painter's state untouched.
  const QImage image(static_cast<const uchar*>(dib->dibData), dib->dibWidth, dib->dibHeight, dib->stride(),
                     WrappedFormat(*dib));
  painter.save();
  painter.setCompositionMode(CompositionOf(operation));
  // A mirrored draw counts as stretched too: width -100 differs from a dibWidth of 100.
  const bool stretched = width != dib->dibWidth || height != dib->dibHeight;
  painter.setRenderHint(QPainter::SmoothPixmapTransform,
                        stretched && stretchMode == TStretchMode::smHalftone);
  const QTransform placed(static_cast<double>(width) / dib->dibWidth, 0, 0,
                          static_cast<double>(height) / dib->dibHeight, x, y);
  // The flip applies first, then scaling and offset, then the painter's existing transform. With
  // dibHeight 10, height 20 and y 5, image y 0 becomes 10, then 10 * 2 + 5 = 25, the rectangle's
  // lower edge.
  painter.setTransform(Upright(*dib) * placed, true);
  painter.drawImage(QPointF(0, 0), image);
  painter.restore();
}

// The painter works on _image, which is declared first and so is built before it and destroyed
// after it. The bitmap's memory must outlive both.
TDIBCanvas::TDIBCanvas(TDIB& dib)
    : _image(dib.dibData, dib.dibWidth, dib.dibHeight, dib.stride(), WrappedFormat(dib)), _painter(&_image) {
  _painter.setTransform(Upright(dib));
}

TDIBHolder BitmapToDIB(const QImage& bitmap) {
  if (bitmap.isNull()) return nullptr;
  const bool deep = bitmap.depth() == 32;
  const QImage converted = bitmap.convertToFormat(deep ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  TDIBHolder dib(CreateDIB(converted.width(), converted.height(), deep ? 4 : 3));
  // Only pixel bytes are copied, as row padding may differ: 5 pixels of 3 bytes make 15, while
  // QImage pads its rows to 16.
  const auto bytes =
      static_cast<std::size_t>(converted.width()) * static_cast<std::size_t>(dib->dibByteCount);
  for (int y = 0; y < converted.height(); ++y)
    std::memcpy(dib->scanLine(y), converted.constScanLine(y), bytes);
  return dib;
}

QImage DIBToBitmap(const TDIB* dib) {
  if (dib == nullptr) return {};
  static constexpr QImage::Format kFormats[] = {QImage::Format_Grayscale8, QImage::Format_RGB16,
                                                QImage::Format_BGR888, QImage::Format_ARGB32};
  // Must precede the table lookup, which uses the byte count less one as its index.
  if (dib->dibByteCount < 1 || dib->dibByteCount > 4)
    throw EInvalidGraphic("Bitmaps of " + std::to_string(dib->dibByteCount) +
                          " bytes per pixel have no image form");
  QImage bitmap(dib->dibWidth, dib->dibHeight, kFormats[dib->dibByteCount - 1]);
  const auto bytes = static_cast<std::size_t>(dib->dibWidth) * static_cast<std::size_t>(dib->dibByteCount);
  for (int y = 0; y < dib->dibHeight; ++y) std::memcpy(bitmap.scanLine(y), dib->scanLine(y), bytes);
  return bitmap;
}

}  // namespace quorix
