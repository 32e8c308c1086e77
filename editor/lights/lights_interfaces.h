// The contract between the lights panel, its property frames and the lights they edit, and the
// registry of the factories that choose a light's frames. A factory is a static descriptor: it
// answers whether it handles a light and makes its frame for an owner. The panel of a light is
// the stack of one frame from every factory that handles it, in registration order.
#pragma once

#include <string>
#include <vector>

#include "core/base/interfaces.h"

class QWidget;

namespace quorix {

struct ILightProxy;
class TCompositeFrame;

struct ILightFrame : virtual IInterface {
  static constexpr TGUID iid = "{6492AABD-0A63-4BA0-839A-871EF546AE97}"_guid;
  // Both first query the light for the interface the frame edits and do nothing without it.
  virtual void loadFrom(IInterface* light) = 0;
  virtual void saveTo(IInterface* light) = 0;
};

// What every frame a factory makes implements; served by the frame's own showing and hiding.
struct ILightFrameView : virtual ILightFrame {
  static constexpr TGUID iid = "{BFA5C2B2-4061-464D-B428-4B99A23C6E71}"_guid;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// A frame never writes its light itself: it announces a change and its listener saves it.
struct ILightFrameListener : virtual IInterface {
  static constexpr TGUID iid = "{7C55FCB4-9E91-4BE6-A242-20A431F06FD0}"_guid;
  virtual void frameChanged(IInterface* frame) = 0;
};

// A factory without instances: both operations must be given.
struct TLightFrameFactory {
  bool (*can_handle)(ILightProxy* light);
  // A new frame owned by owner; the widget must implement ILightFrame.
  QWidget* (*frame_class)(QWidget* owner);
};
using TLightFrameFactoryClass = const TLightFrameFactory*;

class TLightFrameRegistry {
 public:
  // Appends the factory; a factory registered twice is asked twice. Raises for a factory that
  // lacks one of its operations.
  static void register_factory(TLightFrameFactoryClass factory);
  // The registry list itself, in registration order.
  static std::vector<TLightFrameFactoryClass>& get_factories();
};

// Registers the system's factories in their order: the sun, the spot, the colour and the
// reflections frame. Start-up calls it once, before the main window exists.
void RegisterLightFrames();

// The panel of one frame per factory that handles the light, owned by the caller; none when no
// factory handles it. The caller loads it.
TCompositeFrame* create_light_frames(ILightProxy* light);
bool can_create_light_frames(ILightProxy* light);
// Tells every ILightFrameListener connected to the frame, or listening to all frames.
void notify_frame_changed(IInterface* frame);
// "_" and the 32 hexadecimal digits of a new GUID: frame names that never clash.
std::string make_unique_name();

}  // namespace quorix
