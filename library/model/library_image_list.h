// The pictures of a library list: square or rectangular cells of one size, each a QImage with
// alpha, indexed from 0.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <vector>

namespace quorix {

class TLibraryImageList {
 public:
  TLibraryImageList(std::int32_t width, std::int32_t height) : _width(width), _height(height) {}

  std::int32_t getWidth() const { return _width; }
  std::int32_t getHeight() const { return _height; }
  std::int32_t getCount() const { return static_cast<std::int32_t>(_images.size()); }
  // The picture at the index; a null image outside the list.
  QImage getImage(std::int32_t index) const;

  // Empties the list and gives it the new cell size.
  void setSize(std::int32_t width, std::int32_t height);
  void clear() { _images.clear(); }
  // Adds the picture, drawn to the cell size, with the pixels of the colour made transparent;
  // answers its index.
  std::int32_t addMasked(const QImage& image, const QColor& transparent);
  // Adds the picture with the mask's black pixels shown and its white ones transparent.
  std::int32_t add(const QImage& image, const QImage& mask);
  // Adds the picture, drawn to the cell size, with its own alpha.
  std::int32_t append(const QImage& image);
  // Replaces the picture at the index (nothing outside the list).
  void replace(std::int32_t index, const QImage& image);

 private:
  QImage fitted(const QImage& image) const;

  std::int32_t _width;
  std::int32_t _height;
  std::vector<QImage> _images;
};

}  // namespace quorix
