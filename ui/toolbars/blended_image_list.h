// The soft look of the shell's images: drawn over a faint blurred halo, lightened when idle, at
// full strength when hot and faded when disabled. An image list of this kind draws every image so,
// and with it every toolbar button that takes its images from the list.
#pragma once

#include <QColor>
#include <QPainter>
#include <cstdint>

#include "core/raster/graphics_colors.h"
#include "core/raster/graphics_dibs.h"
#include "ui/toolbars/image_list.h"

namespace quorix {

enum class TBlendKind { bkNormal, bkHot, bkDisabled };

struct TBlendKindConstants {
  int haloAlpha;   // of 255, the halo's constant opacity
  int tintWeight;  // 255 keeps the image's colours, 0 turns them into the tint by brightness
  int imageAlpha;  // of 255
};
// Normal, hot, disabled.
inline constexpr TBlendKindConstants BlendKinds[3] = {{80, 180, 255}, {80, 255, 255}, {60, 0, 40}};

// Blurs the colour bytes in place: each row left to right, each pixel the mean of itself and its
// neighbours (the left one already blurred; the first and last stay), then each column top to
// bottom the same with the pixels that exist.
void BoxBlurDIB(TDIB& dib);

// Draws the image of the list at (x, y) over a destination of the uniform background colour: its
// halo, blurred and tinted, one pixel right and down, then the image tinted by the kind's weight.
// The drawn result is cached per image, kind, tint and background.
void DrawBlendedImage(const TCustomImageList& images, int index, QPainter& painter, int x, int y, TColor tint,
                      TBlendKind kind, const QColor& background);

// The number of drawn images held.
std::size_t BlendedImageCacheSize();

class TBlendedImageList : public TCustomImageList {
 public:
  using TCustomImageList::TCustomImageList;

 protected:
  // Disabled, hot in the focus style, normal otherwise; over the background of the widget painted.
  void doDraw(int index, QPainter& painter, int x, int y, TDrawingStyle style, bool enabled) const override;
};

}  // namespace quorix
