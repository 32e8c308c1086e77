// A picture box of the light frames that hands its pointer and key events to the frame that owns
// it: the sun's disc, the hue bar and the colour field are drawn by their frames and answer the
// mouse through them.
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <functional>

#include "ui/forms/clr_sbox.h"

namespace quorix {

class TPointerScrollbox final : public TPersistantScrollbox {
 public:
  using TMouseHandler = std::function<void(QMouseEvent* event)>;
  using TKeyHandler = std::function<void(QKeyEvent* event)>;

  // A box of a fixed size without border: its surface covers it, so event positions are pixels of
  // its picture.
  TPointerScrollbox(QWidget* parent, int width, int height);

  TMouseHandler onMouseDown, onMouseMove, onMouseUp;
  TKeyHandler onKeyDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorix
