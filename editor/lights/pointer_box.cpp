#include "editor/lights/pointer_box.h"

#include "ui/widgets/handler_guard.h"

namespace quorix {

TPointerScrollbox::TPointerScrollbox(QWidget* parent, int width, int height) : TPersistantScrollbox(parent) {
  setBorderStyle(TBorderStyle::bsNone);
  setFixedSize(width, height);
  // The picture is the box's own size from the start, so drawing before the first show lands whole.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  setPicture({std::move(image), TGraphicKind::gkBitmap});
}

// The box takes the pointer events it hands on, so that a press makes it the drag's grabber and
// nothing reaches the window below (the light list's rows).
void TPointerScrollbox::mousePressEvent(QMouseEvent* event) {
  if (!onMouseDown) return TPersistantScrollbox::mousePressEvent(event);
  event->accept();
  RunGuarded([&] { onMouseDown(event); });
}

void TPointerScrollbox::mouseMoveEvent(QMouseEvent* event) {
  if (!onMouseMove) return TPersistantScrollbox::mouseMoveEvent(event);
  event->accept();
  RunGuarded([&] { onMouseMove(event); });
}

void TPointerScrollbox::mouseReleaseEvent(QMouseEvent* event) {
  if (!onMouseUp) return TPersistantScrollbox::mouseReleaseEvent(event);
  event->accept();
  RunGuarded([&] { onMouseUp(event); });
}

void TPointerScrollbox::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) {
    RunGuarded([&] { onKeyDown(event); });
    return;
  }
  TPersistantScrollbox::keyPressEvent(event);
}

}  // namespace quorix
