// The property frame of a spot light: its two cone angles over the preview of its pool of light.
//
// The light part stores the cone the other way round from the frame: the frame's outer angle goes
// to the key "innerAngle" and its inner angle to "outerAngle", in loading and saving alike. The
// renderer reads the keys so and stored projects hold them so; the defaults (90 under
// "innerAngle", 80 under "outerAngle") make the frame's outer angle the larger one.
#pragma once

#include <QWidget>

#include "core/base/interfaced_objects.h"
#include "editor/lights/lights_interfaces.h"
#include "editor/lights/spot_angle_frame.h"

namespace quorix {

class TSpotlightFrame final : public QWidget, public Implements<TSafeUncountedObject, ILightFrameView> {
 public:
  explicit TSpotlightFrame(QWidget* owner);

  // Loading announces a change when the angles move.
  void loadFrom(IInterface* light) override;
  void saveTo(IInterface* light) override;
  void Show() override { show(); }
  void Hide() override { hide(); }

  TSpotAngleFrame* SpotAngleFrame;

 private:
  void changed();
};

// The second factory: lights that answer ISpotLight.
struct TSpotLightFrameFactory {
  static bool can_handle(ILightProxy* light);
  static QWidget* frame_class(QWidget* owner);
  // Appends the factory to the light frame registry.
  static void register_class();
};

}  // namespace quorix
