// The preview of a material in the property dialogs: the texture's image, mirrored and turned as
// it lies on the surface, fitted to the box with its aspect kept.
#pragma once

#include <QFrame>
#include <QRect>
#include <cstdint>

#include "core/base/interfaces.h"

class QPainter;

namespace quorix {

struct ITexture;

// The rectangle filled with the painter's brush; with a texture, its image in the rectangle less 8
// pixels, mirrored when flip, turned by quarter turns, fitted to the image's aspect and centred.
void paintTexturePreview(QPainter& canvas, const QRect& rect, ITexture* texture, std::int32_t turns,
                         bool flip);
// The area the image takes in rect: the rectangle less 8 pixels fitted to width x height.
QRect TexturePreviewArea(const QRect& rect, int width, int height);

// A box that shows the preview of its texture.
class TTexturePreviewBox : public QFrame {
 public:
  explicit TTexturePreviewBox(QWidget* parent = nullptr);

  ITexture* getTexture() const { return _texture.get(); }
  void setTexture(ITexture* texture);
  void setTurns(std::int32_t turns);
  void setFlip(bool flip);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IPtr<ITexture> _texture;
  std::int32_t _turns = 0;
  bool _flip = false;
};

}  // namespace quorix
