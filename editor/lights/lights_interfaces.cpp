/*
 * Keeps the list of light frame factories and builds a light's property panel from it.
 * RegisterLightFrames fills the list through register_factory; create_light_frames and
 * can_create_light_frames then walk it asking can_handle, so registration has to run before either
 * gives a useful answer. The list holds plain pointers, so a factory descriptor must outlive its
 * use here.
 */
#include "editor/lights/lights_interfaces.h"

#include <QWidget>

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "core/base/guid.h"
#include "editor/lights/colored_light_frame.h"
#include "editor/lights/composite_frame.h"
#include "editor/lights/reflection_effect_frame.h"
#include "editor/lights/spotlight_frame.h"
#include "editor/lights/sunlight_frame.h"

namespace quorix {

void TLightFrameRegistry::register_factory(TLightFrameFactoryClass factory) {
  if (!factory || !factory->can_handle || !factory->frame_class) throw EAbstractError();
  get_factories().push_back(factory);
}

std::vector<TLightFrameFactoryClass>& TLightFrameRegistry::get_factories() {
  // A local static is built on the first call, so registration works at whatever point of start-up
  // it runs.
  static std::vector<TLightFrameFactoryClass> factories;
  return factories;
}

void RegisterLightFrames() {
  TSunlightFrameFactory::register_class();
  TSpotLightFrameFactory::register_class();
  TColoredLightFrameFactory::register_class();
  TReflectionEffectFrameFactory::register_class();
}

TCompositeFrame* create_light_frames(ILightProxy* light) {
  std::unique_ptr<TCompositeFrame> panel;
  for (TLightFrameFactoryClass factory : TLightFrameRegistry::get_factories()) {
    if (!factory->can_handle(light)) continue;
    // Made at the first match, so a light that no factory handles gets null, not an empty panel.
    if (!panel) panel = std::make_unique<TCompositeFrame>(nullptr);
    QWidget* frame = factory->frame_class(panel.get());
    if (!dynamic_cast<ILightFrame*>(frame)) {
      // Deleting the frame also takes it out of its parent panel, which the unique_ptr frees as
      // the exception leaves.
      delete frame;
      throw EInvalidCast();
    }
    panel->add(frame);
  }
  return panel.release();
}

bool can_create_light_frames(ILightProxy* light) {
  for (TLightFrameFactoryClass factory : TLightFrameRegistry::get_factories()) {
    if (factory->can_handle(light)) return true;
  }
  return false;
}

void notify_frame_changed(IInterface* frame) {
  for (const IPtr<ILightFrameListener>& listener : EventTargets<ILightFrameListener>(frame)) {
    listener->frameChanged(frame);
  }
}

std::string make_unique_name() {
  std::string name = "_";
  for (char c : GUIDToString(CreateGUID())) {
    if (c != '{' && c != '}' && c != '-') name += c;
  }
  return name;
}

}  // namespace quorix
