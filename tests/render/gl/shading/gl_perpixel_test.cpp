/*
 * Checks the parts of the per-pixel lighting that need no OpenGL context: the defines chosen for a
 * program, the shadow map size, the settings read from the configuration and the effect records.
 * Most tests run a table of inputs against exact results. The configuration test writes to
 * process-wide settings and resets them itself, since there is no fixture to do it.
 */
#include "render/gl/shading/gl_perpixel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "scene/materials/renderer_textures.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

TLightRec Light(TLightKind kind, TSingleRGB colour = {1, 1, 1}, TSingleRGB camColour = {1, 1, 1}) {
  TLightRec light;
  light.init(kind);
  light.lightColor = colour;
  light.lightCamColor = camColour;
  return light;
}

// Lists are compared as sequences, so the order counts as well: surface switches first, then the
// light's defines, then mirror and occlusion. A sun or camera colour counts as black when each
// channel is within 1e-4 of zero, negative values included; a single channel of 2e-4 is enough to
// bring def_sun back.
TEST(ShadingDefines, FollowTheSurfaceTheLightAndThePassInOrder) {
  TShadingVariant everything;
  everything.decals = everything.normalmaps = everything.environmentmaps = everything.emissive = true;
  everything.addEmissive = everything.perspective = everything.mirror = everything.occlusion = true;
  TShadingVariant laterLight;
  laterLight.emissive = true;
  TLightRec gobo = Light(lkSpotShadow);
  gobo.lightGobo = NewFileTexture(QUORIX_SOURCE_DIR "/resources/images/NOISE.bmp");
  const struct {
    const char* what;
    TShadingVariant variant;
    TLightRec light;
    TDefineList defines;
  } cases[] = {
      {"a spot without shadow", {}, Light(lkSpot), {}},
      {"a point light", {}, Light(lkPoint), {}},
      {"a shadow-casting spot", {}, Light(lkSpotShadow), {"def_spot"}},
      {"a spot with a gobo", {}, gobo, {"def_spot", "def_gobo"}},
      {"sun and camera light", {}, Light(lkGOD), {"def_god", "def_sun", "def_cam"}},
      {"a sun black within 1e-4", {}, Light(lkGOD, {1e-4f, 0, -1e-4f}), {"def_god", "def_cam"}},
      {"a dim sun", {}, Light(lkGOD, {0, 2e-4f, 0}), {"def_god", "def_sun", "def_cam"}},
      {"no camera light", {}, Light(lkGOD, {1, 1, 1}, {0, 0, 0}), {"def_god", "def_sun"}},
      {"a later light's pass", laterLight, Light(lkSpotShadow), {"def_emissive", "def_spot"}},
      {"every switch",
       everything,
       Light(lkGOD),
       {"def_decals", "def_normalmaps", "def_environmentmaps", "def_emissive", "def_add_emissive",
        "def_perspective", "def_god", "def_sun", "def_cam", "def_mirror", "def_ssao"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShadingDefines("", c.variant, c.light), c.defines) << c.what;
  // Defines from the setting come before the computed ones, and the empty pieces between
  // semicolons are dropped.
  EXPECT_EQ(ShadingDefines("A;;B;", laterLight, Light(lkSpot)), (TDefineList{"A", "B", "def_emissive"}));
}

TEST(ShadingDefines, TheSettingGivesOnlyWhatCannotChangeTheProgramText) {
  testing::TLogCapture log;
  EXPECT_EQ(SettingDefines(""), TDefineList{});
  EXPECT_EQ(SettingDefines(";;"), TDefineList{});
  EXPECT_EQ(SettingDefines("A;;B;"), (TDefineList{"A", "B"}));
  // A piece is kept if it is a name, optionally followed by one number. The others are dropped: a
  // line break would start a new line in the program text, "a b c" has too much after the name,
  // and "1X" does not begin like a name.
  EXPECT_EQ(SettingDefines("LEVEL 2;X\n#version 100;a b c;1X;SCALE 0.5e+1"),
            (TDefineList{"LEVEL 2", "SCALE 0.5e+1"}));
  const std::string text = log.text();
  for (const char* dropped : {"\"X\n#version 100\"", "\"a b c\"", "\"1X\""})
    EXPECT_NE(text.find(dropped), std::string::npos) << dropped << " in " << text;
  // Asked for again on the next pass: not logged again.
  SettingDefines("1X");
  EXPECT_EQ(log.text(), text);
}

TEST(ShadowMapSizes, TheSettingWithinTheDriversLimitsAndNoLimitMeansAtMost4096) {
  // The result is the smallest of the three numbers, with 4096 standing in for a setting of zero
  // or less. So 8192 with a render buffer limit of 2048 gives 2048, and 0 with a texture limit of
  // 2048 gives 2048 too.
  const struct {
    std::int32_t setting, texture, renderBuffer, size;
  } cases[] = {
      {1024, 16384, 16384, 1024}, {8192, 4096, 16384, 4096}, {8192, 16384, 2048, 2048},
      {0, 16384, 16384, 4096},    {-5, 16384, 16384, 4096},  {0, 2048, 16384, 2048},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShadowMapSize(c.setting, c.texture, c.renderBuffer), c.size)
        << c.setting << " " << c.texture << " " << c.renderBuffer;
}

TEST(PerPixelSettings, AreReadFromTheOpenGLSection) {
  testing::TTempFolder temp;
  const std::int32_t size = ShadowMapSizeSetting;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  // Registering ties the settings to their names in the configuration, so it has to come before
  // the file is loaded.
  RegisterPerPixelSettings(configuration.get());
  LoadConfigurationFromINI(configuration.get(),
                           temp.write("quorix.ini", "[opengl]\nshadowmapsize=512\ndefine=A;B 2\n"));
  EXPECT_EQ(ShadowMapSizeSetting, 512);
  // The semicolon stays part of the value and does not start a comment in the file; splitting is
  // left to SettingDefines.
  EXPECT_EQ(ShaderDefineSetting, "A;B 2");
  ShadowMapSizeSetting = size;
  ShaderDefineSetting.clear();
}

TEST(Effects, AnEnvironmentMapIsOnOnlyWithACubeMapNamed) {
  // The flag and a non-empty name are both needed. The strength is passed through as given; 0.5
  // and 0.25 are exact in binary, so plain equality is enough.
  EXPECT_TRUE(MakeEffectTripple(true, "sky", 0.5f).enabled);
  EXPECT_FALSE(MakeEffectTripple(true, "", 0.5f).enabled);
  EXPECT_FALSE(MakeEffectTripple(false, "sky", 0.5f).enabled);
  EXPECT_EQ(MakeEffectTripple(true, "sky", 0.5f).strength, 0.5f);
  const TEffectTuple tuple = MakeEffectTuple(true, 0.25f);
  EXPECT_TRUE(tuple.enabled);
  EXPECT_EQ(tuple.strength, 0.25f);
}

}  // namespace
}  // namespace quorix
