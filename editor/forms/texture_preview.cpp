/*
 * Draws a texture's diffuse image scaled into a box. The widget keeps the texture, turns and flip,
 * and each setter only requests a repaint; paintEvent passes them to paintTexturePreview, which
 * leaves just the background when no image can be had.
 */
#include "editor/forms/texture_preview.h"

#include <QPainter>
#include <QTransform>

#include "core/raster/qt/graphics_dibs.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

// In a 108 x 108 rectangle the limit is 100 x 100; a 200 x 100 image gets 100 x 50, placed 4 from
// the left and 29 from the top. The products are 64-bit so that large images do not overflow.
QRect TexturePreviewArea(const QRect& rect, int width, int height) {
  int w = std::max(rect.width() - 8, 0);
  int h = std::max(rect.height() - 8, 0);
  if (width <= 0 || height <= 0) return {};
  // A wider image gives up height, a taller one width.
  if (std::int64_t(width) * h > std::int64_t(height) * w) {
    h = int(std::int64_t(height) * w / width);
  } else {
    w = int(std::int64_t(width) * h / height);
  }
  return {rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h};
}

void paintTexturePreview(QPainter& canvas, const QRect& rect, ITexture* texture, std::int32_t turns,
                         bool flip) {
  canvas.fillRect(rect, canvas.brush());
  if (!texture) return;
  const IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap);
  if (!image) return;
  const IPtr<IDIB> dib = image->getDIB();
  if (!dib || !dib->getDIB()) return;
  QImage picture = DIBToBitmap(dib->getDIB());
  if (picture.isNull()) return;
  if (flip) picture = picture.mirrored(true, false);
  // Negative turns wrap round: -1 becomes 3, or 270 degrees. Mirroring comes before turning, and
  // the area is fitted afterwards because an odd turn swaps width and height.
  const int quarter = ((turns % 4) + 4) % 4;
  if (quarter != 0) picture = picture.transformed(QTransform().rotate(90.0 * quarter));
  const QRect area = TexturePreviewArea(rect, picture.width(), picture.height());
  if (area.isEmpty()) return;
  const bool smooth = canvas.testRenderHint(QPainter::SmoothPixmapTransform);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
  canvas.drawImage(area, picture);
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

TTexturePreviewBox::TTexturePreviewBox(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setMinimumSize(96, 96);
}

void TTexturePreviewBox::setTexture(ITexture* texture) {
  _texture = texture;
  update();
}

void TTexturePreviewBox::setTurns(std::int32_t turns) {
  _turns = turns;
  update();
}

void TTexturePreviewBox::setFlip(bool flip) {
  _flip = flip;
  update();
}

void TTexturePreviewBox::paintEvent(QPaintEvent* event) {
  {
    // The block ends this painter before QFrame opens its own, as Qt allows one active painter per
    // widget.
    QPainter painter(this);
    painter.setBrush(palette().window());
    paintTexturePreview(painter, contentsRect(), _texture.get(), _turns, _flip);
  }
  QFrame::paintEvent(event);
}

}  // namespace quorix
