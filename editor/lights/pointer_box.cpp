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

void TPointerScrollbox::mousePressEvent(QMouseEvent* event) {
  TPersistantScrollbox::mousePressEvent(event);
  if (onMouseDown) RunGuarded([&] { onMouseDown(event); });
}

void TPointerScrollbox::mouseMoveEvent(QMouseEvent* event) {
  TPersistantScrollbox::mouseMoveEvent(event);
  if (onMouseMove) RunGuarded([&] { onMouseMove(event); });
}

void TPointerScrollbox::mouseReleaseEvent(QMouseEvent* event) {
  TPersistantScrollbox::mouseReleaseEvent(event);
  if (onMouseUp) RunGuarded([&] { onMouseUp(event); });
}

void TPointerScrollbox::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) {
    RunGuarded([&] { onKeyDown(event); });
    return;
  }
  TPersistantScrollbox::keyPressEvent(event);
}

}  // namespace quorix
