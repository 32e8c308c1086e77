/*
 * Keeps a set of drawing settings and tells listeners when a setter changes them. The setters
 * check enumeration values first, then compare with what is stored, and only a real difference is
 * stored and passed to notify. The single-switch setters reach the same path through setFlag and
 * setFlags.
 */
#include "render/data/renderer_settings.h"

#include "core/base/events.h"
#include "core/base/exceptions.h"

namespace quorix {

namespace {

// last itself is allowed; an unsigned value needs no lower check.
void CheckRange(unsigned value, unsigned last) {
  if (value > last) throw ERangeError();
}

void CheckSettings(const TRenderSettingsRec& settings) {
  CheckRange(settings.rsQuality, rqTextures);
  CheckRange(settings.rsAxes, raScene);
  CheckRange(settings.rsDetails, simplify_boxes);
}

}  // namespace

// The cast yields the same IRenderSettings address that notify uses as the event source, so the
// entries match.
CRenderSettings::~CRenderSettings() {
  // No event table may keep the address of settings that are gone.
  DisconnectEventSource(static_cast<IRenderSettings*>(this));
}

void CRenderSettings::setSettings(const TRenderSettingsRec& settings) {
  CheckSettings(settings);
  if (settings == _settings) return;
  _settings = settings;
  notify();
}

void CRenderSettings::setQuality(TRenderQuality quality) {
  CheckRange(quality, rqTextures);
  if (quality == _settings.rsQuality) return;
  _settings.rsQuality = quality;
  notify();
}

void CRenderSettings::setFlags(TRenderFlags flags) {
  if (flags == _settings.rsFlags) return;
  _settings.rsFlags = flags;
  notify();
}

void CRenderSettings::setAxes(TRenderAxes axes) {
  CheckRange(axes, raScene);
  if (axes == _settings.rsAxes) return;
  _settings.rsAxes = axes;
  notify();
}

void CRenderSettings::setDetails(TRenderSimplify details) {
  CheckRange(details, simplify_boxes);
  if (details == _settings.rsDetails) return;
  _settings.rsDetails = details;
  notify();
}

void CRenderSettings::setFlag(TRenderFlag flag, bool value) {
  // Works on a copy, so setFlags can still compare with the stored flags and stay silent when
  // nothing changed.
  TRenderFlags flags = _settings.rsFlags;
  if (value) {
    flags.include(flag);
  } else {
    flags.exclude(flag);
  }
  setFlags(flags);
}

void CRenderSettings::clearShadowMap() {
  // Written straight to the field, because setFlags would call notify.
  _settings.rsFlags.exclude(renderShadowMap);
  platform::PostToMainForm(ShadowMapFailedMessage(), 0, 0);
}

void CRenderSettings::notify() {
  // The setters store before they call this, so a listener that reads the settings sees the new
  // value.
  IRenderSettings* self = this;
  for (const IPtr<IRenderSettingsListener>& target : EventTargets<IRenderSettingsListener>(self)) {
    target->renderSettingsChanged(self);
  }
}

platform::TWindowMessage ShadowMapFailedMessage() {
  static const platform::TWindowMessage message = platform::RegisterWindowMessage(ShadowMapFailedMessageName);
  return message;
}

TRenderSettingsRec init_render_settings_rec(TRenderQuality quality, TRenderFlags flags) {
  TRenderSettingsRec settings;
  settings.rsQuality = quality;
  settings.rsFlags = flags;
  settings.rsAxes = raNone;
  settings.rsDetails = simplify_all;
  return settings;
}

IPtr<IRenderSettings> new_render_settings() {
  return make<CRenderSettings>();
}

}  // namespace quorix
