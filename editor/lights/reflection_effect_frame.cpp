/*
 * Wraps an environment picker as a light property frame. A pick runs changed, which notifies the
 * frame's listeners; loadFrom and saveTo carry the map between the picker and a light that answers
 * IReflectionEffect. The factory offers the frame for just those lights.
 */
#include "editor/lights/reflection_effect_frame.h"

#include <QVBoxLayout>

#include "scene/lights/figures_lights.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

TReflectionEffectFrame::TReflectionEffectFrame(QWidget* owner)
    : QWidget(owner), EnvironmentFrame(new TEnvironmentFrame(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(EnvironmentFrame);
  resize(TEnvironmentFrame::DesignWidth, DesignHeight);
  setFixedHeight(DesignHeight);
  EnvironmentFrame->set_on_change([this](QObject*) { changed(); });
}

void TReflectionEffectFrame::changed() {
  RunGuarded([this] { notify_frame_changed(static_cast<ILightFrame*>(this)); });
}

void TReflectionEffectFrame::loadFrom(IInterface* light) {
  if (const IPtr<IReflectionEffect> effect = query<IReflectionEffect>(light))
    EnvironmentFrame->set_environment(effect->getEnvironment());
}

void TReflectionEffectFrame::saveTo(IInterface* light) {
  const IPtr<IReflectionEffect> effect = query<IReflectionEffect>(light);
  // With nothing selected the light is left untouched, so saving cannot overwrite its map with an
  // empty choice.
  if (effect && EnvironmentFrame->hasSelection()) effect->setEnvironment(EnvironmentFrame->environment());
}

bool TReflectionEffectFrameFactory::can_handle(ILightProxy* light) {
  return Supports(light, IReflectionEffect::iid);
}

QWidget* TReflectionEffectFrameFactory::frame_class(QWidget* owner) {
  return new TReflectionEffectFrame(owner);
}

void TReflectionEffectFrameFactory::register_class() {
  // Static because the registry stores this address and reads it long after the function has
  // returned.
  static const TLightFrameFactory factory{&can_handle, &frame_class};
  TLightFrameRegistry::register_factory(&factory);
}

}  // namespace quorix
