// A colour picker: a hue bar under a saturation/value field, both with markers; a swatch; red,
// green and blue as spin edits and track bars; and copy and paste of the colour through the
// clipboard. Colours are three single-precision channels in 0..1, held in parallel as hue (degrees),
// saturation and value. The frame announces edits; its owner saves the colour and assigns it back,
// which redraws.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <string>

#include "core/base/update.h"
#include "core/raster/graphics_colors.h"
#include "editor/lights/pointer_box.h"
#include "ui/widgets/spins.h"

namespace quorix {

// ---- Colour arithmetic, in single precision -------------------------------------------------------

// x - 360 * trunc(x / 360).
float fmod360(float x);
// Hue 0..360 (red is 0, not 360); a colour whose channels lie within 1e-4 of each other has hue and
// saturation 0.
TSingleHSV RgbToHsv(const TSingleRGB& rgb);
// Black for a value within 1e-4 of 0 and for a negative hue.
TSingleRGB HsvToRgb(const TSingleHSV& hsv);

// The area a marker moves in: the client of a control.
struct TGrid {
  QWidget* _control = nullptr;

  int width() const { return _control->width(); }
  int height() const { return _control->height(); }
};

// A marker on the hue bar or the field, in pixels of its area; drawn only once it has a position.
struct TMarker {
  QPoint _position;
  TGrid _grid;
  bool _enabled = false;

  // Clamped to 0..W and 0..H.
  void set_position(QPoint p);
  void set_x(int x);
  // (x / W, y / H).
  QPointF relative_position() const;
  // (round(W * u), round(H * v)), not clamped.
  void set_relative(float u, float v);
  // set_x(round(W * u)), clamped.
  void set_relative_x(float u);
  // The picture centred on the position.
  void draw(QPainter& canvas, const QImage& picture) const;
};

class TColorFrame2 final : public QWidget {
 public:
  static constexpr int DesignWidth = 451;
  static constexpr int DesignHeight = 138;
  static constexpr float ChannelStep = 0.003921569f;  // 1 / 255
  static constexpr const char* CopyHint = "Копировать цвет | Копирует выбранный цвет в буфер обмена";
  static constexpr const char* PasteHint = "Вставить цвет | Вставка цвета из буфера обмена";

  explicit TColorFrame2(QWidget* parent = nullptr);

  const TSingleRGB& rgb() const { return _rgb; }
  // Recomputes and redraws, also for the colour shown; a grey or black colour keeps the hue shown
  // before. No change event.
  void set_rgb(const TSingleRGB& value);
  const TSingleHSV& hsv() const { return _hsv; }
  void set_hsv(const TSingleHSV& value);

  const TNotifyEvent& on_chnage() const { return _on_change; }
  void set_on_chnage(TNotifyEvent handler) { _on_change = std::move(handler); }

  const TMarker& hueMarker() const { return _marker_h; }
  const TMarker& fieldMarker() const { return _marker_sv; }

  void button_copy_click();
  // Raises the change event also when the clipboard holds no colour (the colour stays).
  void button_paste_click();

  TPointerScrollbox* image_sv;
  TPointerScrollbox* image_h;
  TPointerScrollbox* image_rgb;
  QLabel* label_red;
  QLabel* label_green;
  QLabel* label_blue;
  QSlider* trackbar_red;
  QSlider* trackbar_green;
  QSlider* trackbar_blue;
  TIntSpinEdit* edit_red;
  TIntSpinEdit* edit_green;
  TIntSpinEdit* edit_blue;
  QToolButton* button_copy;
  QToolButton* button_paste;

 private:
  void image_sv_mouse_down(QMouseEvent* event);
  void image_sv_mouse_move(QMouseEvent* event);
  void image_sv_mouse_up(QMouseEvent* event);
  void image_sv_key_down(QKeyEvent* event);
  void image_h_mouse_down(QMouseEvent* event);
  void image_h_mouse_move(QMouseEvent* event);
  void image_h_mouse_up(QMouseEvent* event);
  void edit_color_change(QObject* sender);
  void trackbar_change(QObject* sender);
  void applyHue(int x);
  void applyField(QPoint point);
  void setFromPicker(const TSingleHSV& value);
  void updateControls();
  void updateChannels();
  void drawAll();
  void raiseChange();

  std::string _clipboard_format;
  TBinaryLock _lock;
  TBinaryLock _hsv_lock;
  QImage _bmp_h;
  QImage _bmp_sv;
  float _last_h = -1;
  TMarker _marker_h;
  TMarker _marker_sv;
  bool _changing_h = false;
  bool _changing_sv = false;
  TNotifyEvent _on_change;
  TSingleRGB _rgb;
  TSingleHSV _hsv;
  QImage _marker;
};

}  // namespace quorix
