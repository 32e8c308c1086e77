/*
 * Turns pictures of different sizes into equal ARGB32 cells. Pictures enter through fitted, so the
 * pixel loops can read each row as 32-bit values. Entries are only appended or replaced in place,
 * so an index holds until the list is emptied.
 */
#include "library/model/library_image_list.h"

#include <QPainter>

namespace quorix {

QImage TLibraryImageList::getImage(std::int32_t index) const {
  if (index < 0 || index >= getCount()) return {};
  return _images[static_cast<std::size_t>(index)];
}

void TLibraryImageList::setSize(std::int32_t width, std::int32_t height) {
  _width = width;
  _height = height;
  _images.clear();
}

// Proportions are not kept: a 64 by 32 picture in a 32 by 32 cell loses half its width only.
QImage TLibraryImageList::fitted(const QImage& image) const {
  QImage cell = image.convertToFormat(QImage::Format_ARGB32);
  if (cell.width() != _width || cell.height() != _height)
    cell = cell.scaled(_width, _height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return cell;
}

std::int32_t TLibraryImageList::addMasked(const QImage& image, const QColor& transparent) {
  QImage cell = fitted(image);
  // Alpha is left out on both sides, so a pixel of the key colour matches whatever its opacity.
  const QRgb key = transparent.rgb() & 0xFFFFFF;
  for (int y = 0; y < cell.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
    for (int x = 0; x < cell.width(); ++x)
      if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
  }
  _images.push_back(std::move(cell));
  return getCount() - 1;
}

std::int32_t TLibraryImageList::add(const QImage& image, const QImage& mask) {
  QImage cell = fitted(image);
  const QImage shape = fitted(mask);
  for (int y = 0; y < cell.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(cell.scanLine(y));
    const auto* maskLine = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
    // Scaling can leave greys in the mask: 127 keeps the pixel, 128 clears it, alpha included.
    for (int x = 0; x < cell.width(); ++x)
      if (qGray(maskLine[x]) >= 128) line[x] = 0;
  }
  _images.push_back(std::move(cell));
  return getCount() - 1;
}

std::int32_t TLibraryImageList::append(const QImage& image) {
  _images.push_back(fitted(image));
  return getCount() - 1;
}

void TLibraryImageList::replace(std::int32_t index, const QImage& image) {
  if (index < 0 || index >= getCount()) return;
  _images[static_cast<std::size_t>(index)] = fitted(image);
}

}  // namespace quorix
