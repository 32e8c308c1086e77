// The intensity slider the light list draws into a tree cell: a bar whose left part shows one
// value and a thumb showing another. The geometry routines serve the list's hit tests too, so
// drawing and mouse handling agree to the pixel. Fill and position outside 0..1 (a hand-edited
// project) are drawn clamped.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>

#include "core/base/interfaced_objects.h"
#include "core/raster/graphics_colors.h"

class QPainter;

namespace quorix {

enum TDrawSliderState { sliderNormal, sliderDown, sliderHot };

struct TDrawSliderRec {
  QPainter* dsCanvas = nullptr;
  QRect dsBounds;
  float dsFill = 0;
  float dsPosition = 0;
  TColor dsLeftColor = clBlack;
  TColor dsRightColor = clBlack;
  TColor dsFrameColor = clBlack;
  TColor dsBackroundColor = clBlack;  // behind the slider when drawn buffered
  TDrawSliderState dsState = sliderNormal;
  bool dsFocused = false;  // taller bar, gradient fill
  std::uint8_t dsOpacity = 255;
  bool dsFlat = false;  // a flat thumb
};

// dsBounds shrunk by 6 at the sides, by 4 (focused) or 3 at the top and bottom.
QRect GetSliderBarRect(const TDrawSliderRec& rec);
// Two thirds of the track's height wide, centred on the position along the track (the bounds
// shrunk by 8 at the sides).
QRect GetSliderThumbRect(const TDrawSliderRec& rec);
// The value under the point along the track, 0..1; dsPosition when the track is empty.
float GetSliderValue(const TDrawSliderRec& rec, QPoint point);

struct ISliderDrawer : virtual IInterface {
  static constexpr TGUID iid = "{23DB2D26-4F9B-48D2-BB7A-8D0A1D9DFEE5}"_guid;
  // Direct draws onto the canvas; otherwise into a buffer over the background colour, which is
  // then blended onto the canvas at dsOpacity.
  virtual void draw(const TDrawSliderRec& rec, bool direct) = 0;
};

// Both images live from one call to the next and are only resized.
class CSliderDrawer final : public Implements<TSafeInterfacedObject, ISliderDrawer> {
 public:
  void draw(const TDrawSliderRec& rec, bool direct) override;

 private:
  void fillPart(QPainter& canvas, const QRect& part, TColor color);
  void drawGradient(QPainter& canvas, const QRect& part);
  void drawThumb(QPainter& canvas);

  TDrawSliderRec fInfo;
  QImage fRectBitmap;
  QImage fDrawBitmap;
};

IPtr<ISliderDrawer> CreateSliderDrawer();

}  // namespace quorix
