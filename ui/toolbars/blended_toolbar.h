// A framework toolbar with the shell's soft look: a three-band gradient behind its buttons, and
// the buttons of actions from an action list with images drawing those images centred, blended by
// the list, instead of their icons.
#pragma once

#include <QColor>
#include <QToolBar>
#include <array>

class QToolButton;

namespace quorix {

enum class TToolbarDrawingStyle { dsNormal, dsGradient };

struct TGradientBand {
  int top, bottom;  // rows, the bottom exclusive
  QColor from, to;  // top to bottom
};
// The three bands over the rows top..bottom (exclusive) of a bar of the colour.
std::array<TGradientBand, 3> ToolbarGradient(const QColor& color, int top, int bottom);

class TBlendedToolbar : public QToolBar {
 public:
  explicit TBlendedToolbar(QWidget* parent = nullptr);

  TToolbarDrawingStyle drawingStyle() const { return _drawingStyle; }
  void setDrawingStyle(TToolbarDrawingStyle style);

 protected:
  void actionEvent(QActionEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Draws the button of an action with an image list; false leaves it to the button.
  bool paintButton(QToolButton* button);

  TToolbarDrawingStyle _drawingStyle = TToolbarDrawingStyle::dsNormal;
};

}  // namespace quorix
