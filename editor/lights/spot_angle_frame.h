// The two cone angles of a spot light, each with a track bar and a spin edit, beside a preview of
// the pool of light that such a spot throws on the floor, tinted with the light's colour. The inner
// angle never exceeds the outer one: raising the inner pushes the outer up, lowering the outer
// pulls the inner down.
#pragma once

#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "core/base/update.h"
#include "core/raster/graphics_colors.h"
#include "ui/forms/clr_sbox.h"
#include "ui/widgets/spins.h"

namespace quorix {

// The pool of light of a spot with full cone angles outer and inner (degrees) on a floor below it,
// W x H pixels, framed in the button shadow colour.
QImage DrawSpotPreview(int width, int height, const TSingleRGB& color, std::int32_t outer,
                       std::int32_t inner);

class TSpotAngleFrame final : public QWidget {
 public:
  static constexpr int DesignWidth = 451;
  static constexpr int DesignHeight = 108;
  static constexpr std::int32_t MaxAngle = 160;
  static constexpr const char* InnerAngleCaption = "Внутренняя окружность";
  static constexpr const char* OuterAngleCaption = "Внешняя окружность";

  explicit TSpotAngleFrame(QWidget* parent = nullptr);

  std::int32_t inner() const { return _inner; }
  std::int32_t outer() const { return _outer; }
  // Either raises onchange when an angle moved.
  void set_inner(std::int32_t value);
  void set_outer(std::int32_t value);
  const TSingleRGB& color() const { return _color; }
  // Re-tints the preview; no change event.
  void set_color(const TSingleRGB& value);

  const TNotifyEvent& onchange() const { return _onchange; }
  void set_onchange(TNotifyEvent handler) { _onchange = std::move(handler); }

  // The preview as the box shows it, drawn when it is not cached.
  const QImage& preview();

  QLabel* InnerAngleLabel;
  QLabel* OuterAngleLabel;
  QSlider* InnerTrackBar;
  QSlider* OuterTrackBar;
  TIntSpinEdit* InnerSpin;
  TIntSpinEdit* OuterSpin;
  TClearScrollbox* ClearScrollBox;

 private:
  void setAngles(std::int32_t inner, std::int32_t outer);
  void ScrollBoxPaint();

  TBinaryLock _lock;
  TSingleRGB _color;
  std::optional<QImage> _bitmap;
  TNotifyEvent _onchange;
  std::int32_t _outer = 45;
  std::int32_t _inner = 45;
};

}  // namespace quorix
