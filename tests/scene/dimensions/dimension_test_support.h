// Shared pieces of the dimension tests: a root with an event recorder, entities in a project, and
// the recording doubles of the renderers' label list and line strips.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/stream/versions.h"
#include "scene/dimensions/dimension_output.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "support/scene_doubles.h"

namespace quorix::dimensions_test {

inline void EnsureRegistered() {
  static const bool registered = [] {
    RegisterVersionClasses();
    RegisterDimensionFactories();
    return true;
  }();
  (void)registered;
}

// Records what the root and the layer list tell.
class TRecorder final : public Implements<TSafeInterfacedObject, IDimensionsEvents, IDimensionLayersEvents> {
 public:
  void dimensionsChanged(INDimensions*, TNUpdateFlags flags) override { root.push_back(flags); }
  void layersChanged(INDimensionLayers*, TNUpdateFlags flags) override { layers.push_back(flags); }

  std::vector<TNUpdateFlags> root;
  std::vector<TNUpdateFlags> layers;
};

// A root, as the project container holds it, with its events recorded.
struct TRoot {
  TRoot() {
    EnsureRegistered();
    ClearDimensionSelection();
    ConnectEvents(root, recorder.get());
    ConnectEvents(root->layers(), recorder.get());
  }
  ~TRoot() {
    DisconnectEventTarget(recorder.get());
    ClearDimensionSelection();
  }
  TRoot(const TRoot&) = delete;
  TRoot& operator=(const TRoot&) = delete;

  CDimensionView& view(TNViewOrientation orientation) const { return *root->view(orientation); }
  CDimensionView& plan() const { return view(voPlan); }
  CDimensionLayers& layers() const { return *root->layers(); }
  // What the root told since the last call.
  std::vector<TNUpdateFlags> told() { return std::exchange(recorder->root, {}); }

  CDimensions* root = make<CDimensions>(nullptr);
  IPtr<IInterface> hold = root->getIdentity();
  IPtr<TRecorder> recorder = make<TRecorder>();
};

// A block of the project, box in metres.
inline scene_test::TBlock* AddBlock(scene_test::TProjectHolder& project, double x0, double y0, double z0,
                                    double x1, double y1, double z1) {
  return project->add(
      make<scene_test::TBlock>(scene_test::Box(x0 * 1e4, y0 * 1e4, z0 * 1e4, x1 * 1e4, y1 * 1e4, z1 * 1e4)));
}

// A freestyle dimension from a to b on the line.
inline CDimension* AddFree(CDimensionLine& line, double a, double b) {
  CDimension* d = line.addDimension();
  d->start()->do_tie(a);
  d->stop()->do_tie(b);
  return d;
}

// The renderers' strips and labels, recorded.
class TStrips final : public IPolylineStrips {
 public:
  struct TStrip final : IPolylineStrip {
    TSingleRGBA color;
    std::int32_t width = 0;
    bool antialias = false;
    std::vector<TLine> lines;
    TLine& next() override { return lines.emplace_back(); }
    void rollback() override { lines.pop_back(); }
  };

  IPolylineStrip& nextPolyline(const TSingleRGBA& color, std::int32_t width, bool antialias) override {
    TStrip& strip = strips.emplace_back();
    strip.color = color;
    strip.width = width;
    strip.antialias = antialias;
    return strip;
  }

  std::deque<TStrip> strips;  // strips handed out stay where they are
};

}  // namespace quorix::dimensions_test
