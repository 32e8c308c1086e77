// The property frame of the sun: the hemisphere that places it by azimuth and elevation.
#pragma once

#include <QWidget>

#include "core/base/interfaced_objects.h"
#include "editor/lights/lights_frames_hemisphere.h"
#include "editor/lights/lights_interfaces.h"

namespace quorix {

class TSunlightFrame final : public QWidget, public Implements<TSafeUncountedObject, ILightFrameView> {
 public:
  explicit TSunlightFrame(QWidget* owner);

  void loadFrom(IInterface* light) override;
  // Writes both angles in one change; a change that came from another frame of the panel writes
  // the light's own angles back.
  void saveTo(IInterface* light) override;
  void Show() override { show(); }
  void Hide() override { hide(); }

  THemisphereFrame* frame_hemisphere;

 private:
  void changed();
};

// The first factory: lights that answer ISunLight.
struct TSunlightFrameFactory {
  static bool can_handle(ILightProxy* light);
  static QWidget* frame_class(QWidget* owner);
  // Appends the factory to the light frame registry.
  static void register_class();
};

}  // namespace quorix
