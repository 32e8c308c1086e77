// The property frame of the reflections: the environment map they reflect.
#pragma once

#include <QWidget>

#include "core/base/interfaced_objects.h"
#include "editor/lights/environment_frame.h"
#include "editor/lights/lights_interfaces.h"

namespace quorix {

class TReflectionEffectFrame final : public QWidget,
                                     public Implements<TSafeUncountedObject, ILightFrameView> {
 public:
  static constexpr int DesignHeight = 58;

  explicit TReflectionEffectFrame(QWidget* owner);

  void loadFrom(IInterface* light) override;
  // A stored map that the folder no longer holds stays stored until the user picks another.
  void saveTo(IInterface* light) override;
  void Show() override { show(); }
  void Hide() override { hide(); }

  TEnvironmentFrame* EnvironmentFrame;

 private:
  void changed();
};

// The fourth factory: lights that answer IReflectionEffect.
struct TReflectionEffectFrameFactory {
  static bool can_handle(ILightProxy* light);
  static QWidget* frame_class(QWidget* owner);
  // Appends the factory to the light frame registry.
  static void register_class();
};

}  // namespace quorix
