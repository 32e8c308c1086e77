// The system's light frames in the lights panel: which lights get which frames, and the frames at
// work in the light list of a real project.
#include <gtest/gtest.h>

#include <QTest>
#include <iostream>
#include <memory>

#include "editor/lights/colored_light_frame.h"
#include "editor/lights/composite_frame.h"
#include "editor/lights/light_frame_fixture.h"
#include "editor/lights/light_list_frame.h"
#include "editor/lights/reflection_effect_frame.h"
#include "editor/lights/spotlight_frame.h"
#include "editor/lights/sunlight_frame.h"
#include "support/grab_for_review.h"

namespace quorix {
namespace {

class LightFramesTest : public testing::LightFrameTest {
 protected:
  LightFramesTest() {
    // The registry is global: clearing it first keeps the number and order of factories
    // independent of what ran before.
    TLightFrameRegistry::get_factories().clear();
    RegisterLightFrames();
  }
  ~LightFramesTest() override { TLightFrameRegistry::get_factories().clear(); }

  // The class of each frame of the light's panel, top down, as names.
  std::vector<std::string> frameKinds(std::string_view light) {
    const IPtr<ILightProxy> node = lightNamed<ILightProxy>(light);
    // The panel has no parent, so the pointer owns it; it is null for a light without frames.
    const std::unique_ptr<TCompositeFrame> panel(create_light_frames(node.get()));
    std::vector<std::string> kinds;
    if (!panel) return kinds;
    int top = 0;
    for (QWidget* frame : panel->frames()) {
      // Each frame has to start at or below the end of the one above it, so none overlap.
      EXPECT_GE(frame->y(), top);
      top = frame->y() + frame->height();
      kinds.push_back(dynamic_cast<TSunlightFrame*>(frame)           ? "sun"
                      : dynamic_cast<TSpotlightFrame*>(frame)        ? "spot"
                      : dynamic_cast<TColoredLightFrame*>(frame)     ? "colour"
                      : dynamic_cast<TReflectionEffectFrame*>(frame) ? "environment"
                                                                     : "other");
      EXPECT_NE(dynamic_cast<ILightFrameView*>(frame), nullptr);
    }
    // `top` is now the end of the last frame, and the panel must not reach beyond it.
    EXPECT_EQ(panel->height(), top);
    return kinds;
  }

  // Searches depth first, from the root if no node is given, and returns null if the name is not
  // there. A node may have no light, hence the check before its name is read.
  TLightNode* find(TLightListFrame& list, std::string_view name, TLightNode* from = nullptr) const {
    from = from ? from : &list.model()->root();
    if (from->light && from->light->getName() == name) return from;
    for (const auto& child : from->children) {
      if (TLightNode* found = find(list, name, child.get())) return found;
    }
    return nullptr;
  }
};

// A light gets a frame from each factory that handles it, so the sun has two. The last two lights
// have none, but they do exist: `lightNamed` reports a failure for a name missing from the tree.
TEST_F(LightFramesTest, EachLightGetsTheFramesOfTheFactoriesInTheirOrder) {
  addLamp();
  using Kinds = std::vector<std::string>;
  EXPECT_EQ(TLightFrameRegistry::get_factories().size(), 4u);
  EXPECT_EQ(frameKinds(SunLightName), (Kinds{"sun", "colour"}));
  EXPECT_EQ(frameKinds(SpotLightName), (Kinds{"spot", "colour"}));
  EXPECT_EQ(frameKinds(CameraLightName), (Kinds{"colour"}));
  EXPECT_EQ(frameKinds(ReflectionsEffectName), (Kinds{"environment"}));
  EXPECT_EQ(frameKinds(LightsGroupName), Kinds{});
  EXPECT_EQ(frameKinds("glow"), Kinds{});
}

class LightFramesInTheListTest : public LightFramesTest {
 protected:
  LightFramesInTheListTest() {
    // The base constructor has registered the factories by now, so the list can build its panels
    // from them.
    list = std::make_unique<TLightListFrame>(nullptr);
    list->resize(480, 720);
    list->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    lamp = addLamp();
    // Brings the list up to date with the lamp, which was added after the list was made.
    editor->update(true, true);
  }
  // The list goes while the editor and the registered factories are still there.
  ~LightFramesInTheListTest() override { list.reset(); }

  // Gives the topmost frame of the class. The node must already have its panel, so callers expand
  // it first.
  template <class F>
  F* frameOf(TLightNode* node) {
    for (QWidget* frame : node->panel->frames()) {
      if (auto* found = dynamic_cast<F*>(frame)) return found;
    }
    ADD_FAILURE() << "no such frame";
    return nullptr;
  }

  TFlatShape* lamp;
  std::unique_ptr<TLightListFrame> list;
};

TEST_F(LightFramesInTheListTest, TheSunsPanelHoldsTheSunFrameOverTheColourFrame) {
  const IPtr<ISunLight> sun = lightNamed<ISunLight>(SunLightName);
  sun->setDirection(250, 20);
  editor->update(true, true);
  TLightNode* node = find(*list, SunLightName);
  list->expand_frames(node, true);
  ASSERT_NE(node->panel, nullptr);
  auto* sunFrame = frameOf<TSunlightFrame>(node);
  auto* colourFrame = frameOf<TColoredLightFrame>(node);
  ASSERT_TRUE(sunFrame && colourFrame);
  EXPECT_LT(sunFrame->y(), colourFrame->y());
  EXPECT_EQ(sunFrame->frame_hemisphere->spin_azimuth->getValue(), 250);
  // Neither setting the direction on the light nor filling the panel counts as an edit; the slider
  // below does.
  EXPECT_FALSE(container()->getUndoBuffer()->getModified());
  // An edit goes into the light at once and comes back rounded as stored.
  sunFrame->frame_hemisphere->trackbar_elevation->setValue(70);
  // The light fetched before the edit shows the new elevation, and the azimuth keeps its 250.
  EXPECT_EQ(sun->getElevation(), 70);
  EXPECT_EQ(sun->getAzimuth(), 250);
  EXPECT_TRUE(container()->getUndoBuffer()->getModified());
  std::cout << testing::GrabForReview(*list, "light_frames_sun") << "\n";

  // A drag on the disc, as the window system delivers it: the disc keeps the pointer to the end.
  QWidget* disc = sunFrame->frame_hemisphere->scrollbox_hemisphere->viewport();
  // The point (50, 30) lies straight above (50, 50) and gives azimuth 0; the drag ends at (90,
  // 50), to the right of it, and gives 90.
  QTest::mousePress(disc, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
  EXPECT_EQ(sun->getAzimuth(), 0);
  QTest::mouseMove(disc, QPoint(90, 50));
  QTest::mouseRelease(disc, Qt::LeftButton, Qt::NoModifier, QPoint(90, 50));
  EXPECT_EQ(sun->getAzimuth(), 90);
  EXPECT_EQ(sun->getElevation(), 13);
  // The edits must not have rebuilt the panel, or the frames used above would be gone in the
  // middle of a drag.
  EXPECT_EQ(find(*list, SunLightName)->panel, node->panel);
}

TEST_F(LightFramesInTheListTest, ASpotsColourChangeReTintsItsPreviewAtOnce) {
  TLightNode* node = find(*list, SpotLightName);
  ASSERT_NE(node, nullptr);
  list->expand_frames(node, true);
  ASSERT_NE(node->panel, nullptr);
  // Looked up again, so the test does not depend on the node surviving the expansion.
  node = find(*list, SpotLightName);
  auto* spotFrame = frameOf<TSpotlightFrame>(node);
  auto* colourFrame = frameOf<TColoredLightFrame>(node);
  ASSERT_TRUE(spotFrame && colourFrame);
  // The light starts out white; this is the value the change below is measured against.
  EXPECT_EQ(spotFrame->SpotAngleFrame->preview().pixelColor(50, 50), QColor(255, 255, 255));
  colourFrame->frame_color->trackbar_blue->setValue(0);
  // Fetched from a newly built tree, so the colour read here comes from the project and not from
  // the frame.
  const IPtr<ISpotLight> spot = lightNamed<ISpotLight>(SpotLightName);
  EXPECT_EQ(spot->getColor(), (TSingleRGB{1, 1, 0}));
  // The colour was set in one frame and has to reach its neighbour: without blue, (1, 1, 0) shows
  // as the pixel (255, 255, 0).
  EXPECT_EQ(spotFrame->SpotAngleFrame->color(), (TSingleRGB{1, 1, 0}));
  EXPECT_EQ(spotFrame->SpotAngleFrame->preview().pixelColor(50, 50), QColor(255, 255, 0));
  std::cout << testing::GrabForReview(*list, "light_frames_spot") << "\n";
}

}  // namespace
}  // namespace quorix
