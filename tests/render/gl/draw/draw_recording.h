// A geometry renderer that draws nothing and writes down what it is asked, and display-list
// entries built from small buffers, for the tests of the drawing loop and of the mirrors.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "render/gl/draw/renderer_draw_geometry.h"

namespace quorix::testing {

class TRecordingRenderer final : public Implements<TSafeInterfacedObject, IGeometryRenderer, IYieldFrame> {
 public:
  void beforeSwitch() override { calls.push_back("beforeYield"); }
  void afterSwitch() override { calls.push_back("afterYield"); }
  void setInvertFaces(bool) override {}
  void drawBuffer(const TGeometryBuffer& buffer) override {
    const std::string name = names.count(&buffer) ? names.at(&buffer) : "?";
    calls.push_back("draw " + name);
    drawn.push_back(name);
    if (name == failing) throw std::runtime_error("draw failed");
  }
  void beginReflectivityPass(float) override {}
  void beginDraw() override { calls.push_back("beginDraw"); }
  void beginEntry(TDisplayListRec&) override { calls.push_back("beginEntry"); }
  void applyMaterial(const TGeometryMaterial&) override { calls.push_back("applyMaterial"); }
  void endMaterial() override { calls.push_back("endMaterial"); }
  void endEntry() override { calls.push_back("endEntry"); }
  void endDraw() override { calls.push_back("endDraw"); }
  void endReflectivityPass() override {}

  std::map<const TGeometryBuffer*, std::string> names;
  std::string failing;
  std::vector<std::string> calls;
  std::vector<std::string> drawn;
};

inline float4x4 Identity() {
  float4x4 m;
  MakeIdentityFloat4x4(m);
  return m;
}

// A flat quad buffer over the corners, in order.
inline TGeometryBuffer* AddQuad(IGeometryBufferList* buffers, const std::vector<half3>& corners) {
  TGeometryBuffer* buffer = buffers->add(vbQuads, {vbfFlat});
  buffer->_vertices->lock(1);
  for (const half3& p : corners) {
    TvbVertex v;
    v.vbPosition = p;
    buffer->_vertices->add(v);
  }
  buffer->_vertices->unlock();
  return buffer;
}

// The unit square at height z, wound clockwise as seen from below (the side it faces).
inline TGeometryBuffer* AddSquareAt(IGeometryBufferList* buffers, float z) {
  return AddQuad(buffers, {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}});
}

inline TGeometryMaterial MaterialWith(TGeometryMaterialFlags flags) {
  TGeometryMaterial material;
  material.gmFlags = flags;
  return material;
}

}  // namespace quorix::testing
