// The property frame of a coloured light (the sun, the spots, the ambient camera light): the
// colour picker over the light's colour.
#pragma once

#include <QWidget>

#include "core/base/interfaced_objects.h"
#include "editor/lights/lights_frames_color.h"
#include "editor/lights/lights_interfaces.h"

namespace quorix {

class TColoredLightFrame final : public QWidget, public Implements<TSafeUncountedObject, ILightFrameView> {
 public:
  explicit TColoredLightFrame(QWidget* owner);

  void loadFrom(IInterface* light) override;
  void saveTo(IInterface* light) override;
  void Show() override { show(); }
  void Hide() override { hide(); }

  TColorFrame2* frame_color;

 private:
  void changed();
};

// The third factory: lights that answer IColoredLight.
struct TColoredLightFrameFactory {
  static bool can_handle(ILightProxy* light);
  static QWidget* frame_class(QWidget* owner);
  // Appends the factory to the light frame registry.
  static void register_class();
};

}  // namespace quorix
