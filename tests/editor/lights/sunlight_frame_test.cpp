/*
 * Runs the sun's frame against a real sun light: load its direction, move a control, save. What
 * matters is which angles a save writes: those changed in the frame since the last load or save,
 * with the light's own current value for the rest. The listener shows that a load is silent and
 * that a moved control is announced.
 */
#include "editor/lights/sunlight_frame.h"

#include <gtest/gtest.h>

#include "core/base/events.h"
#include "editor/lights/light_frame_fixture.h"

namespace quorix {
namespace {

using testing::TFrameListener;

class SunlightFrameTest : public testing::LightFrameTest {
 protected:
  SunlightFrameTest() {
    sun = lightNamed<ISunLight>(SunLightName);
    // Connecting goes through the ILightFrame interface, and the destructor disconnects through
    // the same one.
    ConnectEvents(static_cast<ILightFrame*>(&frame), &listener);
  }
  ~SunlightFrameTest() override { DisconnectEvents(static_cast<ILightFrame*>(&frame), &listener); }

  IPtr<ISunLight> sun;
  TSunlightFrame frame{nullptr};
  TFrameListener listener;
};

TEST_F(SunlightFrameTest, LoadingShowsTheSunsAnglesAndAnnouncesNothing) {
  // The azimuth comes first and the elevation second.
  sun->setDirection(200, 30);
  frame.loadFrom(sun.get());
  EXPECT_EQ(frame.frame_hemisphere->spin_azimuth->getValue(), 200);
  EXPECT_EQ(frame.frame_hemisphere->trackbar_elevation->value(), 30);
  EXPECT_EQ(listener.changes, 0);
}

// The azimuth written is the light's own, also when it changed behind the frame's back.
TEST_F(SunlightFrameTest, ChangingOnlyTheElevationWritesTheLightsAzimuthUnchanged) {
  sun->setDirection(200, 30);
  frame.loadFrom(sun.get());
  // The frame still shows 200. Writing back what it shows would undo this change, so the save must
  // give 250 together with the new elevation of 60.
  sun->setAzimuth(250);
  frame.frame_hemisphere->trackbar_elevation->setValue(60);
  EXPECT_EQ(listener.changes, 1);
  frame.saveTo(sun.get());
  EXPECT_EQ(sun->getAzimuth(), 250);
  EXPECT_EQ(sun->getElevation(), 60);
  // A save without a change of the frame's own writes the light's angles back.
  sun->setDirection(10, 20);
  // The earlier save used up the pending elevation of 60, so the light keeps 20.
  frame.saveTo(sun.get());
  EXPECT_EQ(sun->getAzimuth(), 10);
  EXPECT_EQ(sun->getElevation(), 20);
}

TEST_F(SunlightFrameTest, TheFactoryTakesOnlyTheSun) {
  EXPECT_TRUE(TSunlightFrameFactory::can_handle(sun.get()));
  EXPECT_FALSE(TSunlightFrameFactory::can_handle(lightNamed<ILightProxy>(CameraLightName).get()));
  const IPtr<ILightProxy> camera = lightNamed<ILightProxy>(CameraLightName);
  frame.saveTo(camera.get());  // no sun: nothing happens
  // The widget is made without a parent, so no Qt parent deletes it and the unique_ptr has to.
  std::unique_ptr<QWidget> made(TSunlightFrameFactory::frame_class(nullptr));
  EXPECT_NE(dynamic_cast<TSunlightFrame*>(made.get()), nullptr);
  EXPECT_EQ(made->height(), THemisphereFrame::DesignHeight);
}

}  // namespace
}  // namespace quorix
