// The property panel of one light: the light's frames stacked top down, as high as all of them,
// shown to the light list as one light frame. Loading and saving go to every frame in order; a
// change in any frame is announced as a change of the panel.
#pragma once

#include <QWidget>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "editor/lights/lights_interfaces.h"

namespace quorix {

class TCompositeFrame final : public QWidget,
                              public Implements<TSafeUncountedObject, ILightFrame, ILightFrameListener> {
 public:
  explicit TCompositeFrame(QWidget* owner);
  ~TCompositeFrame() override;

  // Names the frame, makes it the panel's lowest child and listens to it; the panel grows by the
  // frame's height.
  void add(QWidget* frame);
  const std::vector<QWidget*>& frames() const { return _frames; }

  void frameChanged(IInterface* frame) override;
  void loadFrom(IInterface* light) override;
  void saveTo(IInterface* light) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeFrames();

  std::vector<QWidget*> _frames;
};

}  // namespace quorix
