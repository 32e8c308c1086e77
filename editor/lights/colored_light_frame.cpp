/*
 * Shows a light's colour in a colour picker, writes it back, and registers the factory that makes
 * this frame for lights answering IColoredLight. A change in the picker is only announced to the
 * listeners; the light itself changes when saveTo is called.
 */
#include "editor/lights/colored_light_frame.h"

#include <QVBoxLayout>

#include "scene/lights/figures_lights.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

TColoredLightFrame::TColoredLightFrame(QWidget* owner) : QWidget(owner), frame_color(new TColorFrame2(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_color);
  resize(TColorFrame2::DesignWidth, TColorFrame2::DesignHeight);
  setFixedHeight(TColorFrame2::DesignHeight);
  frame_color->set_on_chnage([this](QObject*) { changed(); });
}

void TColoredLightFrame::changed() {
  RunGuarded([this] { notify_frame_changed(static_cast<ILightFrame*>(this)); });
}

void TColoredLightFrame::loadFrom(IInterface* light) {
  // A light without the interface leaves the picker as it was.
  if (const IPtr<IColoredLight> colored = query<IColoredLight>(light))
    frame_color->set_rgb(colored->getColor());
}

void TColoredLightFrame::saveTo(IInterface* light) {
  if (const IPtr<IColoredLight> colored = query<IColoredLight>(light)) colored->setColor(frame_color->rgb());
}

bool TColoredLightFrameFactory::can_handle(ILightProxy* light) {
  return Supports(light, IColoredLight::iid);
}

QWidget* TColoredLightFrameFactory::frame_class(QWidget* owner) {
  return new TColoredLightFrame(owner);
}

void TColoredLightFrameFactory::register_class() {
  // Static, because the registry receives its address, which has to stay valid after this call.
  static const TLightFrameFactory factory{&can_handle, &frame_class};
  TLightFrameRegistry::register_factory(&factory);
}

}  // namespace quorix
