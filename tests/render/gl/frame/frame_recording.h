// Doubles that write down what a frame tells them: its render and progress events, and a per-pixel
// lighting that draws with a plain surface renderer.
#pragma once

#include <QtGui/qopengl.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/interfaced_objects.h"
#include "render/data/renderer_intf.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/shading/gl_perpixel.h"

namespace quorix::frame_test {

// Render events share one list, so their order can be compared, while progress is kept as numbers.
// The sender is ignored: events of any renderer are taken while the listener is registered.
class TFrameListener final : public Implements<TSafeInterfacedObject, IRenderEvents, IProgressEvents> {
 public:
  void frameUpdated(IInterface*) override { events.push_back("updated"); }
  void frameStarted(IInterface*) override { events.push_back("started"); }
  void frameFinished(IInterface*) override { events.push_back("finished"); }
  void setTotal(IInterface*, std::int32_t count) override { total = count; }
  void step(IInterface*) override { ++steps; }

  std::vector<std::string> events;
  // Stays -1 until a total is announced, which tells a missing announcement from a total of zero.
  std::int32_t total = -1;
  std::int32_t steps = 0;
};

// Listens while it lives.
struct TListening {
  IPtr<TFrameListener> listener = make<TFrameListener>();
  TListening() {
    // Each interface is registered on its own, and the casts pick the pointer belonging to that
    // interface. The destructor has to pass the same pairs.
    AddEventListener(IRenderEvents::iid, static_cast<IRenderEvents*>(listener.get()));
    AddEventListener(IProgressEvents::iid, static_cast<IProgressEvents*>(listener.get()));
  }
  ~TListening() {
    RemoveEventListener(IRenderEvents::iid, static_cast<IRenderEvents*>(listener.get()));
    RemoveEventListener(IProgressEvents::iid, static_cast<IProgressEvents*>(listener.get()));
  }
  // A copy would share the listener, and its destructor would unregister it while the original is
  // still listening.
  TListening(const TListening&) = delete;
  TListening& operator=(const TListening&) = delete;
  TFrameListener* operator->() const { return listener.get(); }
};

// The calls go into one list in the order they come, so tests can check nesting and pairing across
// frame, light, pass and shading. The switch callbacks are left out, so yields add no entries
// between the calls.
class TRecordingLighting final : public Implements<TSafeInterfacedObject, IPerPixelLighting> {
 public:
  void beforeSwitch() override {}
  void afterSwitch() override {}
  void preprocess(const TEffectTuple&, const TEffectTuple&, IDisplayList*, bool reraise, IYield*,
                  IYield*) override {
    // The clear colour is read back from GL, so a context must be current here. Red alone is
    // enough to tell a grey start (0.5) from a black one (0).
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    clearColors.push_back(clear[0]);
    calls.push_back(reraise ? "preprocess reraise" : "preprocess");
  }
  void postprocess(const TEffectTuple&, const TEffectTuple&, IDisplayList*, bool, IYield*,
                   const TViewInfo&) override {
    calls.push_back("postprocess");
  }
  void beginShading(const TRenderSettingsRec&, const TEffectTuple&, const TEffectTripple&,
                    const TEffectTuple&, const TEffectTuple&, bool, bool mirror) override {
    // A mirror's shading has its own text: a search for exactly "beginShading" misses it, a search
    // by prefix finds both.
    calls.push_back(mirror ? "beginShading mirror" : "beginShading");
  }
  void endShading() override {
    // Noted before the throw, so a test can see that the end was reached even when it fails.
    calls.push_back("endShading");
    if (failEndShading) throw std::runtime_error("shading failed");
  }
  void suspendShading() override { calls.push_back("suspend"); }
  void resumeShading() override { calls.push_back("resume"); }
  void beginFrame(std::int32_t width, std::int32_t height) override {
    calls.push_back("beginFrame " + std::to_string(width) + "x" + std::to_string(height));
  }
  void endFrame() override { calls.push_back("endFrame"); }
  void beginLight() override { calls.push_back("beginLight"); }
  void endLight() override { calls.push_back("endLight"); }
  void beginPass(const TLightRec&, const TVector_4&, const TVector_4&, std::int32_t passCount,
                 std::int32_t passIndex) override {
    // The index comes first and starts at zero, the reverse of the parameter order: the last of
    // five passes reads "beginPass 4/5".
    calls.push_back("beginPass " + std::to_string(passIndex) + "/" + std::to_string(passCount));
  }
  void endPass() override { calls.push_back("endPass"); }
  void beginReflection(const TMatrix_4x4&, const TVector_4&) override { calls.push_back("beginReflection"); }
  void endReflection() override { calls.push_back("endReflection"); }
  IPtr<IGeometryRenderer> createRenderer(const TRenderSettingsRec& settings) override {
    calls.push_back("createRenderer");
    // A real renderer is returned, so frames drawn through this double still draw their geometry.
    return MakeSurfaceRenderer(settings, false, 0.6f);
  }

  std::vector<std::string> calls;
  std::vector<float> clearColors;  // red of the clear colour of each pass
  bool failEndShading = false;
};

}  // namespace quorix::frame_test
