/*
 * Puts the hemisphere control inside a light property frame and carries a sun's azimuth and
 * elevation between the two. Loading copies the light's angles into the hemisphere, an edit there
 * reports the frame as changed, and saving writes the angles to the light; the factory at the end
 * offers the frame for lights that support ISunLight.
 */
#include "editor/lights/sunlight_frame.h"

#include <QVBoxLayout>

#include "scene/lights/figures_lights.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

TSunlightFrame::TSunlightFrame(QWidget* owner)
    : QWidget(owner), frame_hemisphere(new THemisphereFrame(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_hemisphere);
  resize(THemisphereFrame::DesignWidth, THemisphereFrame::DesignHeight);
  setFixedHeight(THemisphereFrame::DesignHeight);
  frame_hemisphere->set_on_chnage([this](QObject*) { changed(); });
}

void TSunlightFrame::changed() {
  RunGuarded([this] { notify_frame_changed(static_cast<ILightFrame*>(this)); });
}

void TSunlightFrame::loadFrom(IInterface* light) {
  const IPtr<ISunLight> sun = query<ISunLight>(light);
  if (!sun) return;
  frame_hemisphere->set_data({sun->getAzimuth(), sun->getElevation()});
}

void TSunlightFrame::saveTo(IInterface* light) {
  const IPtr<ISunLight> sun = query<ISunLight>(light);
  if (!sun) return;
  // Starts from the light's own angles, so a coordinate that get_data leaves alone goes back
  // unchanged.
  TPoint value{sun->getAzimuth(), sun->getElevation()};
  frame_hemisphere->get_data(value);
  sun->setDirection(value.X, value.Y);
}

bool TSunlightFrameFactory::can_handle(ILightProxy* light) {
  return Supports(light, ISunLight::iid);
}

QWidget* TSunlightFrameFactory::frame_class(QWidget* owner) {
  return new TSunlightFrame(owner);
}

void TSunlightFrameFactory::register_class() {
  static const TLightFrameFactory factory{&can_handle, &frame_class};
  TLightFrameRegistry::register_factory(&factory);
}

}  // namespace quorix
