// The axis chooser of the move and rotate windows: x, y and z, each with a swatch in the axis colour
// the scene draws, or silver while the scene draws each element's own axes.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QStringList>
#include <string_view>

namespace quorix {

inline constexpr std::string_view SAxisX = "Ось X (влево-вправо)";
inline constexpr std::string_view SAxisY = "Ось Y (вверх-вниз)";
inline constexpr std::string_view SAxisZ = "Ось Z (вперёд-назад)";

inline constexpr int AxesItemHeight = 15;

// The inner fill of item 0..2's swatch.
QColor AxisSwatchColor(int item, bool colored);

class TAxesComboBox : public QComboBox {
 public:
  // Loaded: the three axes, y chosen.
  explicit TAxesComboBox(QWidget* parent = nullptr);

  bool colored() const { return _colored; }
  void setColored(bool value);

  // Wide enough for the swatch before the longest text.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class TSwatchDelegate;
  bool _colored = true;
};

}  // namespace quorix
