/*
 * Connects the cone angle editor to a spot light. An angle that moves in SpotAngleFrame runs
 * changed, which notifies the listeners; loadFrom and saveTo copy the angles between the editor
 * and a light that answers ISpotLight. The colour is only loaded, to tint the preview, and is not
 * saved back.
 */
#include "editor/lights/spotlight_frame.h"

#include <QVBoxLayout>

#include "scene/lights/figures_lights.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

TSpotlightFrame::TSpotlightFrame(QWidget* owner) : QWidget(owner), SpotAngleFrame(new TSpotAngleFrame(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SpotAngleFrame);
  resize(TSpotAngleFrame::DesignWidth, TSpotAngleFrame::DesignHeight);
  setFixedHeight(TSpotAngleFrame::DesignHeight);
  SpotAngleFrame->set_onchange([this](QObject*) { changed(); });
}

void TSpotlightFrame::changed() {
  RunGuarded([this] { notify_frame_changed(static_cast<ILightFrame*>(this)); });
}

// The keys are swapped on purpose (see the header): "innerAngle" holds the outer cone.
void TSpotlightFrame::loadFrom(IInterface* light) {
  const IPtr<ISpotLight> spot = query<ISpotLight>(light);
  if (!spot) return;
  // Each setter can announce a change of its own: going from 45 and 45 to outer 90 and inner 80
  // raises two. If the stored inner cone is the wider, set_inner, running last, raises the outer
  // to match.
  SpotAngleFrame->set_outer(spot->getInnerAngle());
  SpotAngleFrame->set_inner(spot->getOuterAngle());
  SpotAngleFrame->set_color(spot->getColor());
}

void TSpotlightFrame::saveTo(IInterface* light) {
  const IPtr<ISpotLight> spot = query<ISpotLight>(light);
  if (!spot) return;
  spot->setInnerAngle(SpotAngleFrame->outer());
  spot->setOuterAngle(SpotAngleFrame->inner());
}

bool TSpotLightFrameFactory::can_handle(ILightProxy* light) {
  return Supports(light, ISpotLight::iid);
}

QWidget* TSpotLightFrameFactory::frame_class(QWidget* owner) {
  return new TSpotlightFrame(owner);
}

void TSpotLightFrameFactory::register_class() {
  // Static, since the registry keeps the pointer.
  static const TLightFrameFactory factory{&can_handle, &frame_class};
  TLightFrameRegistry::register_factory(&factory);
}

}  // namespace quorix
