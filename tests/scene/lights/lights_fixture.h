// A project with a room and box parts for the light tests, a glowing texture, and a stand-in for
// the main window's two render switches.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/lights/figures_lights.h"
#include "scene/lights/main_window_render.h"
#include "scene/parts/parts_test_support.h"
#include "scene/parts/room_info_impl.h"
#include "support/scene_doubles.h"

namespace quorix::lights_test {

using parts_test::TBoxPart;

// Installed while it lives; records what the switches were set to.
class TMainWindowDouble final : public TMainWindowRender {
 public:
  TMainWindowDouble() { SetMainWindowRender(this); }
  ~TMainWindowDouble() { SetMainWindowRender(nullptr); }
  TMainWindowDouble(const TMainWindowDouble&) = delete;
  TMainWindowDouble& operator=(const TMainWindowDouble&) = delete;

  bool getAntialias() override { return antialias; }
  bool getReflections() override { return reflections; }
  void setAntialias(bool value) override { antialias = value; }
  void setReflections(bool value) override { reflections = value; }

  bool antialias = false;
  bool reflections = false;
};

class LightsTest : public parts_test::PartsTest {
 protected:
  LightsTest() { project->room = room.get(); }

  // A texture whose surface glows.
  std::string glowing(const std::string& name = "glow.bmp") {
    image(name);
    TMaterialInfo info;
    info.miEmission = {0, 0.5f, 0};
    texture(name)->setMaterial(info);
    return name;
  }
  // A part at the top of the project, or inside the group.
  TBoxPart* part(TGroup* group = nullptr) {
    TBoxPart* p = make<TBoxPart>();
    p->setOwner(project.project);
    p->setParent(group ? group : project.project);
    return p;
  }
  TBoxPart* lightingPart(TGroup* group = nullptr) {
    TBoxPart* p = part(group);
    p->setIsLight(true);
    return p;
  }
  TGroup* group(TGroup* parent = nullptr) {
    TGroup* g = make<TGroup>();
    g->setOwner(project.project);
    g->setParent(parent ? parent : project.project);
    return g;
  }

  IPtr<IList<ILightProxy>> nodes() { return FlattenLightTree(GetLightTree(project.project).get()); }
  static IPtr<ILightProxy> find(IList<ILightProxy>* nodes, std::string_view name) {
    for (const IPtr<ILightProxy>& n : *nodes) {
      if (n->getName() == name) return n;
    }
    return nullptr;
  }
  // The first node of that name in a fresh tree, which the test keeps to its end.
  IPtr<ILightProxy> node(std::string_view name) {
    _held.push_back(nodes());
    return find(_held.back().get(), name);
  }
  template <Interface I>
  IPtr<I> node(std::string_view name) {
    return query<I>(node(name).get());
  }

  TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
  scene_test::TProjectHolder project;

 private:
  std::vector<IPtr<IList<ILightProxy>>> _held;
};

}  // namespace quorix::lights_test
