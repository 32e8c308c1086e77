/*
 * Loads a lamp's spot light into the frame, edits the angles there and saves them back. The two
 * angles swap names on the way: the light's inner angle is the frame's outer one and the reverse.
 * The tests read the result from the light or from the lamp's raw properties, and a listener
 * counts what the frame announces.
 */
#include "editor/lights/spotlight_frame.h"

#include <gtest/gtest.h>

#include "core/base/events.h"
#include "editor/lights/light_frame_fixture.h"

namespace quorix {
namespace {

using testing::TFrameListener;

class SpotlightFrameTest : public testing::LightFrameTest {
 protected:
  // Members are initialised in the order they are declared, so the lamp is added before its spot
  // light is looked up. The frame and the listener exist by the time the body connects them.
  SpotlightFrameTest() : lamp(addLamp()), spot(lightNamed<ISpotLight>(SpotLightName)) {
    ConnectEvents(static_cast<ILightFrame*>(&frame), &listener);
  }
  // The body of a destructor runs before the members are destroyed, so both ends of the connection
  // are still alive here.
  ~SpotlightFrameTest() override { DisconnectEvents(static_cast<ILightFrame*>(&frame), &listener); }

  // Reads the property itself and not the light's getters, which pins down the key under which an
  // angle is stored.
  std::string stored(std::string_view setting) const {
    return lamp->getProperties()->getValue(".lighting.spotlight." + std::string(setting));
  }

  TFlatShape* lamp;
  IPtr<ISpotLight> spot;
  TSpotlightFrame frame{nullptr};
  TFrameListener listener;
};

// The part stores the cone the other way round: "innerAngle" holds the frame's outer angle.
TEST_F(SpotlightFrameTest, TheFramesOuterAngleIsStoredUnderInnerAngle) {
  frame.loadFrom(spot.get());
  // The defaults cross over too: the light's default inner angle shows up as the frame's outer.
  EXPECT_EQ(frame.SpotAngleFrame->outer(), DefaultSpotInnerAngle);
  EXPECT_EQ(frame.SpotAngleFrame->inner(), DefaultSpotOuterAngle);
  frame.SpotAngleFrame->set_outer(120);
  frame.SpotAngleFrame->set_inner(30);
  frame.saveTo(spot.get());
  EXPECT_EQ(stored("innerAngle"), "120");
  EXPECT_EQ(stored("outerAngle"), "30");
}

TEST_F(SpotlightFrameTest, AStoredPairWithTheInnerAboveTheOuterLoadsAsTheLargerOne) {
  lamp->getProperties()->setValue(".lighting.spotlight.outerAngle", "100");
  lamp->getProperties()->setValue(".lighting.spotlight.innerAngle", "60");
  frame.loadFrom(spot.get());
  // The stored outerAngle of 100 becomes the frame's inner angle and lifts the outer from 60 to
  // 100. Applying the outer last would have pulled both down to 60.
  EXPECT_EQ(frame.SpotAngleFrame->inner(), 100);
  EXPECT_EQ(frame.SpotAngleFrame->outer(), 100);
}

// Values stored by older versions or by hand load as they are; only typing is limited.
TEST_F(SpotlightFrameTest, StoredAnglesOutsideTheControlsRangeLoadAndSaveUnchanged) {
  // 200 and -10 lie outside the range the controls accept. As -10 is below 200, the rule that the
  // inner angle may not exceed the outer changes nothing here.
  spot->setInnerAngle(200);
  spot->setOuterAngle(-10);
  frame.loadFrom(spot.get());
  EXPECT_EQ(frame.SpotAngleFrame->outer(), 200);
  EXPECT_EQ(frame.SpotAngleFrame->inner(), -10);
  frame.saveTo(spot.get());
  EXPECT_EQ(spot->getInnerAngle(), 200);
  EXPECT_EQ(spot->getOuterAngle(), -10);
}

TEST_F(SpotlightFrameTest, LoadingAnnouncesMovedAnglesAndTintsThePreview) {
  spot->setColor({0, 0, 1});
  frame.loadFrom(spot.get());
  EXPECT_GT(listener.changes, 0);
  EXPECT_EQ(frame.SpotAngleFrame->color(), (TSingleRGB{0, 0, 1}));
  EXPECT_EQ(frame.SpotAngleFrame->preview().pixelColor(50, 50), QColor(0, 0, 255));
  listener.changes = 0;
  frame.loadFrom(spot.get());
  // Loading the same angles again moves nothing, so nothing is announced.
  EXPECT_EQ(listener.changes, 0);
}

TEST_F(SpotlightFrameTest, TheFactoryTakesOnlySpotLights) {
  EXPECT_TRUE(TSpotLightFrameFactory::can_handle(spot.get()));
  const IPtr<ILightProxy> sun = lightNamed<ILightProxy>(SunLightName);
  EXPECT_FALSE(TSpotLightFrameFactory::can_handle(sun.get()));
  // 150 would appear in the lamp's properties if the save wrote to a light of the wrong kind.
  frame.SpotAngleFrame->set_outer(150);
  frame.saveTo(sun.get());  // no spot light: nothing is written
  EXPECT_EQ(stored("innerAngle"), "");
}

}  // namespace
}  // namespace quorix
