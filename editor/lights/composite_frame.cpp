#include "editor/lights/composite_frame.h"

#include <QPainter>

#include "core/base/events.h"

namespace quorix {

namespace {

IInterface* FrameSource(QWidget* frame) {
  return dynamic_cast<ILightFrame*>(frame);
}

}  // namespace

TCompositeFrame::TCompositeFrame(QWidget* owner) : QWidget(owner) {
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(0);
}

TCompositeFrame::~TCompositeFrame() {
  for (QWidget* frame : _frames)
    DisconnectEvents(FrameSource(frame), static_cast<ILightFrameListener*>(this));
}

void TCompositeFrame::add(QWidget* frame) {
  frame->setObjectName(QString::fromStdString(make_unique_name()));
  frame->setParent(this);
  frame->show();
  frame->adjustSize();
  _frames.push_back(frame);
  ConnectEvents(FrameSource(frame), static_cast<ILightFrameListener*>(this),
                "light frame -> composite frame");
  setFixedHeight(height() + frame->height());
  placeFrames();
}

void TCompositeFrame::frameChanged(IInterface*) {
  notify_frame_changed(static_cast<ILightFrame*>(this));
}

void TCompositeFrame::loadFrom(IInterface* light) {
  for (QWidget* frame : _frames) {
    if (auto* lightFrame = dynamic_cast<ILightFrame*>(frame)) lightFrame->loadFrom(light);
  }
}

void TCompositeFrame::saveTo(IInterface* light) {
  for (QWidget* frame : _frames) {
    if (auto* lightFrame = dynamic_cast<ILightFrame*>(frame)) lightFrame->saveTo(light);
  }
}

// The panel paints its own background, also where an item view hosts it, so the row colour the
// light list gives it shows; its palette reaches every control inside.
void TCompositeFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
}

void TCompositeFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFrames();
}

// Each frame keeps its height and spans the panel's width, below the frames added before it.
void TCompositeFrame::placeFrames() {
  int top = 0;
  for (QWidget* frame : _frames) {
    frame->setGeometry(0, top, width(), frame->height());
    top += frame->height();
  }
}

}  // namespace quorix
