#include "render/gl/frame/gl_renderer_internal.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorix {
namespace {

TRenderSettingsRec Settings(TRenderQuality quality, TRenderFlags flags) {
  TRenderSettingsRec settings;
  settings.rsQuality = quality;
  settings.rsFlags = flags;
  return settings;
}

TEST(PassTable, AntialiasStrengthGivesOneToSixteenPassesPerLight) {
  const TRenderSettingsRec shadows = Settings(rqTextures, {renderAntialias, renderShadowMap});
  const TRenderSettingsRec plain = Settings(rqTextures, {renderAntialias});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    TRenderSettingsRec settings;
    float strength;
    std::int32_t passes;
  } cases[] = {
      {shadows, 1, 16},
      {shadows, 0.25f, 5},
      {shadows, 0, 1},  // -0.6 rounds to -1
      {shadows, 0.5f, 9},
      {plain, 0, 16},  // without shadow maps the strength is the full one
      {plain, 0.25f, 16},
      {Settings(rqTextures, {renderShadowMap}), 1, 1},
      // Strengths from project data out of range or no number at all.
      {shadows, 5, 16},
      {shadows, -3, 1},
      {shadows, nan, 1},
      {shadows, inf, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AntialiasPasses(c.settings, FrameAntialiasStrength(c.settings, c.strength)), c.passes)
        << "strength " << c.strength << " flags " << c.settings.rsFlags.bits;
  }
}

TEST(PassTable, LightsHaveTheirOwnPassesOnlyWithShadowMapsAndNotInWireframe) {
  EXPECT_EQ(LightPasses(Settings(rqTextures, {renderShadowMap}), 3), 3);
  EXPECT_EQ(LightPasses(Settings(rqWhite, {renderShadowMap}), 2), 2);
  EXPECT_EQ(LightPasses(Settings(rqWireframe, {renderShadowMap}), 3), 1);
  EXPECT_EQ(LightPasses(Settings(rqTextures, {renderShaded}), 3), 1);
}

TEST(PassTable, TheScreenAveragesEachLightsPassesAndAddsTheLightsDone) {
  // Four antialiasing passes for each of two lights.
  const std::int32_t shown[] = {ShownPasses(4, 0, 0), ShownPasses(4, 0, 3), ShownPasses(4, 1, 0),
                                ShownPasses(4, 1, 3)};
  EXPECT_EQ(shown[0], 1);
  EXPECT_EQ(shown[1], 4);
  EXPECT_EQ(shown[2], 4);
  EXPECT_EQ(shown[3], 4);
  // One step per geometry pass: the scene, each mirror and the transparent part.
  EXPECT_EQ(ProgressTotal(3, 8), 40);
  EXPECT_EQ(ProgressTotal(0, 1), 2);
}

TEST(PassTable, EffectStrengthsAreHeldToTheUnitRange) {
  EXPECT_EQ(ClampEffectStrength(0.3f), 0.3f);
  EXPECT_EQ(ClampEffectStrength(1.5f), 1.0f);
  EXPECT_EQ(ClampEffectStrength(-0.5f), 0.0f);
  EXPECT_EQ(ClampEffectStrength(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(ClampEffectStrength(-std::numeric_limits<float>::infinity()), 0.0f);
}

}  // namespace
}  // namespace quorix
