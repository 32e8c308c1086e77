/*
 * Composes images off screen and keeps the results as pixmaps. doDraw chooses the kind and the
 * background, DrawBlendedImage looks for the result in a cache shared by the lists, and on a miss
 * RenderBlended builds it by layering halo and image on the plain background.
 */
#include "ui/toolbars/blended_image_list.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <map>
#include <tuple>

#include "core/raster/qt/graphics_dibs.h"

namespace quorix {

namespace {

// A bitmap of w x h holding the background with the image drawn over it (what a copy of the
// destination with the image drawn transparently onto it holds).
TDIBHolder ImageOverBackground(const TCustomImageList& images, int index, const QImage& background,
                               QPoint at) {
  TDIBHolder dib = CreateDIB(images.width(), images.height(), 3);
  TDIBCanvas canvas(*dib);
  canvas.painter().drawImage(QPoint(0, 0), background, QRect(at, QSize(images.width(), images.height())));
  canvas.painter().drawImage(0, 0, images.image(index));
  return dib;
}

void BlendOnto(QImage& target, QPoint at, const TDIB& dib, int alpha) {
  QPainter painter(&target);
  painter.setOpacity(alpha / 255.0);
  painter.drawImage(at, DIBToBitmap(&dib));
}

// The drawn image over its background, one pixel larger than the image for the halo.
QImage RenderBlended(const TCustomImageList& images, int index, TColor tint, TBlendKind kind,
                     const QColor& background) {
  const TBlendKindConstants& k = BlendKinds[static_cast<int>(kind)];
  // The halo lands one pixel right and down, so a 16 x 16 image needs 17 x 17.
  QImage result(images.width() + 1, images.height() + 1, QImage::Format_RGB32);
  result.fill(background);
  TDIBHolder halo = ImageOverBackground(images, index, result, {0, 0});
  BoxBlurDIB(*halo);
  BoxBlurDIB(*halo);
  TintDIB(*halo, *halo, tint, 0);
  BlendOnto(result, {1, 1}, *halo, k.haloAlpha);
  // Composed anew over the result with the halo in it: at opacity 255 this copy replaces what lies
  // below, and one made over the bare background would wipe out the halo.
  TDIBHolder image = ImageOverBackground(images, index, result, {0, 0});
  TintDIB(*image, *image, tint, k.tintWeight);
  BlendOnto(result, {0, 0}, *image, k.imageAlpha);
  return result;
}

using TCacheKey = std::tuple<std::uint64_t, int, int, TColor, QRgb>;
std::map<TCacheKey, QPixmap>& Cache() {
  static std::map<TCacheKey, QPixmap> cache;
  return cache;
}
constexpr std::size_t MaxCachedImages = 1024;

}  // namespace

// Working in place carries colour onwards: a row of 0, 90, 0, 0 becomes 0, 30, 10, 0, since the
// third pixel averages in the 30 just written. A fourth byte per pixel stays as it is.
void BoxBlurDIB(TDIB& dib) {
  const int bpp = dib.dibByteCount;
  if (dib.isEmpty() || bpp < 3) return;
  for (std::int32_t y = 0; y < dib.dibHeight; ++y) {
    std::uint8_t* row = dib.scanLine(y);
    for (std::int32_t x = 1; x + 1 < dib.dibWidth; ++x) {
      for (int c = 0; c < 3; ++c) {
        std::uint8_t* p = row + x * bpp + c;
        *p = static_cast<std::uint8_t>((p[-bpp] + p[0] + p[bpp]) / 3);
      }
    }
  }
  for (std::int32_t x = 0; x < dib.dibWidth; ++x) {
    for (std::int32_t y = 0; y < dib.dibHeight; ++y) {
      for (int c = 0; c < 3; ++c) {
        // The count follows the pixels that exist: a column of 90, 0 gives 90 / 2 = 45, then 45 /
        // 2 = 22, rounded down.
        int sum = dib.scanLine(y)[x * bpp + c], count = 1;
        if (y > 0) sum += dib.scanLine(y - 1)[x * bpp + c], ++count;
        if (y + 1 < dib.dibHeight) sum += dib.scanLine(y + 1)[x * bpp + c], ++count;
        dib.scanLine(y)[x * bpp + c] = static_cast<std::uint8_t>(sum / count);
      }
    }
  }
}

void DrawBlendedImage(const TCustomImageList& images, int index, QPainter& painter, int x, int y, TColor tint,
                      TBlendKind kind, const QColor& background) {
  if (index < 0 || index >= images.count()) return;
  // The list itself is not in the key; its revision alone has to tell lists and their states
  // apart.
  const TCacheKey key{images.revision(), index, static_cast<int>(kind), tint, background.rgb()};
  auto& cache = Cache();
  auto found = cache.find(key);
  if (found == cache.end()) {
    // Everything goes at once when the limit is reached, and images still in use are rendered
    // again when next drawn.
    if (cache.size() >= MaxCachedImages) cache.clear();
    found =
        cache.emplace(key, QPixmap::fromImage(RenderBlended(images, index, tint, kind, background))).first;
  }
  // The pixmap is opaque, so it also paints the background over its whole rectangle, one pixel
  // beyond the image's size.
  painter.drawPixmap(x, y, found->second);
}

std::size_t BlendedImageCacheSize() {
  return Cache().size();
}

void TBlendedImageList::doDraw(int index, QPainter& painter, int x, int y, TDrawingStyle style,
                               bool enabled) const {
  const TBlendKind kind = !enabled                          ? TBlendKind::bkDisabled
                          : style == TDrawingStyle::dsFocus ? TBlendKind::bkHot
                                                            : TBlendKind::bkNormal;
  QColor background = QApplication::palette().color(QPalette::Button);
  if (const auto* widget = dynamic_cast<const QWidget*>(painter.device()))
    background = widget->palette().color(widget->backgroundRole());
  DrawBlendedImage(*this, index, painter, x, y, clWhite, kind, background);
}

}  // namespace quorix
