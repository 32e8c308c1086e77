// Where bitmaps meet the toolkit: drawing a TDIB, painting onto one, and the conversions to and
// from QImage. The bitmap's memory is wrapped without copying; as its rows are stored bottom row
// first, the wrapped image stands on its head and is turned back by the painter's transform.
#pragma once

#include <QImage>
#include <QPainter>

#include "core/raster/graphics_dibs.h"

namespace quorix {

// How a bitmap drawn at another size is resampled.
enum class TStretchMode { smColorOnColor, smHalftone };
// How drawn pixels combine with those already there.
enum class TRasterOperation { roSrcCopy, roSrcPaint, roSrcAnd, roSrcInvert, roNotSrcCopy };

// Draws the whole bitmap into the rectangle (x, y, width, height); a negative width or height
// mirrors it. Nil or an empty bitmap draws nothing. The alpha byte of 4-byte bitmaps is ignored.
void DrawDIB(QPainter& painter, int x, int y, TStretchMode stretchMode, TRasterOperation operation,
             const TDIB* dib, int height, int width);

// Paints onto the bitmap's own memory, coordinates running from the top left as on screen: what
// a memory device context with the bitmap selected into it was. 3- and 4-byte bitmaps only.
class TDIBCanvas {
 public:
  explicit TDIBCanvas(TDIB& dib);
  TDIBCanvas(const TDIBCanvas&) = delete;
  TDIBCanvas& operator=(const TDIBCanvas&) = delete;

  QPainter& painter() noexcept { return _painter; }

 private:
  QImage _image;
  QPainter _painter;
};

// A null image gives nullptr; 32-bit images give 4 bytes per pixel (straight alpha), all others are
// converted to 3.
TDIBHolder BitmapToDIB(const QImage& bitmap);
// Nil gives a null image; 1, 2, 3 and 4 bytes per pixel give 8-bit grey, 16-bit, 24-bit and
// 32-bit images.
QImage DIBToBitmap(const TDIB* dib);

}  // namespace quorix
