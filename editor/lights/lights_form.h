// The docked lights window: nothing but the light list, filling it.
#pragma once

#include "editor/lights/light_list_frame.h"
#include "ui/docking/papi_forms_docker.h"

namespace quorix {

class TLightsForm final : public TDockableForm {
 public:
  static constexpr const char* Caption = "Освещение";
  static constexpr QSize DesignClientSize{503, 754};

  // Docks itself into a docker of the application and shows itself.
  explicit TLightsForm(IApplication* application);

  TLightListFrame* LightListFrame;
};

}  // namespace quorix
