/*
 * Checks the lights and effects handed to plug-ins, which are collected from the project's light
 * tree. Each test changes the project through tree nodes, parts or the main window double,
 * collects again, and compares the kind, order and values of the resulting objects. Collecting
 * again matters because a light object holds the values from the moment it was made and does not
 * follow later changes.
 */
#include "scene/lights/pimp_structure_lights.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lights_fixture.h"
#include "support/near.h"

namespace quorix {
namespace {

using namespace lights_test;

// Drains the iterator into a vector, so that tests can check the count and reach items by index.
template <class T>
std::vector<IPtr<T>> Items(const IPtr<IIterator<T>>& iterator) {
  std::vector<IPtr<T>> items;
  for (const IPtr<T>& item : iterator) items.push_back(item);
  return items;
}

// The tolerance is far tighter than single precision. Expected values that come from float
// settings must be written as floats: 0.4f widened is about 6e-9 away from 0.4 and would fail
// against it.
void ExpectNear(const float3& actual, const float3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
  EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

using PluginLights = LightsTest;

TEST_F(PluginLights, WithoutLightingPartsTheCameraLightThenTheSun) {
  const auto lights = Items(collectPluginLights(project.project));
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_TRUE(Supports(lights[0].get(), INCameraLight::iid));
  EXPECT_FALSE(Supports(lights[0].get(), INDirectionalLight::iid));
  EXPECT_TRUE(Supports(lights[1].get(), INSunLight::iid));
  ExpectNear(lights[0]->getColor(), {0.4f, 0.4f, 0.4f});
  ExpectNear(lights[1]->getColor(), {0.8f, 0.8f, 0.8f});
  // From the defaults of azimuth 135 and elevation 45: x is -sin 135 times cos 45, or -0.5; y is
  // -sin 45, about -0.707; z is cos 135 times cos 45, or -0.5.
  const float3 d = query<INDirectionalLight>(lights[1].get())->getDirection();
  ExpectNear(d, {-0.5, -std::sqrt(0.5), -0.5});
}

// The vector is the way the light travels, so a sun straight overhead points down the negative y
// axis. Index 1 is the sun, as the camera light comes first.
TEST_F(PluginLights, TheSunTravelsAlongItsAzimuthAndElevation) {
  const IPtr<ISunLight> sun = node<ISunLight>("sun");
  sun->setDirection(0, 0);
  ExpectNear(query<INDirectionalLight>(Items(collectPluginLights(project.project))[1].get())->getDirection(),
             {0, 0, 1});
  sun->setElevation(90);
  ExpectNear(query<INDirectionalLight>(Items(collectPluginLights(project.project))[1].get())->getDirection(),
             {0, -1, 0});
}

TEST_F(PluginLights, ASpotLightOfAPlainPartAndItsTwinFromThePart) {
  TBoxPart* lamp = lightingPart();
  lamp->size = MakeVector(10000, 20000, 30000);
  // The size is assigned directly to a field, so the cached box has to be dropped by hand.
  lamp->invalidateBox();
  const auto lights = Items(collectPluginLights(project.project));
  ASSERT_EQ(lights.size(), 3u);
  const IPtr<INSpotLight> spot = query<INSpotLight>(lights[2].get());
  ASSERT_NE(spot, nullptr);
  ExpectNear(spot->getColor(), {0.75, 0.75, 0.75});
  ExpectNear(spot->getDirection(), {0, 0, -1});
  // The position is half of each side, scaled down by 10000: 20000 / 2 / 10000 gives 1.
  ExpectNear(spot->getPosition(), {0.5, 1, 1.5});
  EXPECT_EQ(spot->getAngles(), (float2{90, 80}));
  EXPECT_EQ(spot->getTexture(), nullptr) << "the built-in default texture";
  float3x3 identity;
  MakeIdentityFloat3x3(identity);
  EXPECT_EQ(spot->getMatrix(), identity);

  RegisterPartPluginLight();
  const IPtr<INSpotLight> own = query<INSpotLight>(query<INPart>(lamp->getNEntity())->getNLight().get());
  // The factory is a global; clearing it keeps the registration from reaching later tests, and the
  // light already fetched stays usable.
  PartLightFactory = nullptr;
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->getColor(), spot->getColor());
  EXPECT_EQ(own->getDirection(), spot->getDirection());
  EXPECT_EQ(own->getPosition(), spot->getPosition());
  EXPECT_EQ(own->getAngles(), spot->getAngles());
  EXPECT_EQ(own->getMatrix(), spot->getMatrix());
  EXPECT_EQ(GetPartPluginLight(part()), nullptr);
}

// A light that is switched off is still collected, only with a black colour, so the count stays at
// three. The object taken earlier keeps its 0.75.
TEST_F(PluginLights, SwitchedOffLightsComeBlackAndObjectsAreSnapshots) {
  lightingPart()->setMaterialName(glowing());
  const auto before = Items(collectPluginLights(project.project));
  node<ILight>("lights")->setUse(false);
  const auto after = Items(collectPluginLights(project.project));
  ASSERT_EQ(after.size(), 3u);
  for (const IPtr<INLight>& light : after) EXPECT_EQ(light->getColor(), (float3{0, 0, 0}));
  ExpectNear(before[2]->getColor(), {0.75, 0.75, 0.75});
  EXPECT_NE(query<INSpotLight>(before[2].get())->getTexture(), nullptr) << "the part's own texture";
}

TEST_F(PluginLights, APartTurnedToNothingIsLeftOutOfTheCollectionAndRaisesAlone) {
  TBoxPart* flat = lightingPart();
  // All axes are zero, which flattens the part to a point and leaves its matrix without an
  // inverse.
  TMatrix_4x4 m{};
  m[3][3] = 1;
  flat->setMatrix(m);
  flat->invalidateBox();
  lightingPart();
  // One unusable part must not cost the plug-in the other lights, so the collection skips it,
  // whereas asking for that part alone passes the error on.
  const auto lights = Items(collectPluginLights(project.project));
  ASSERT_EQ(lights.size(), 3u) << "camera, sun and the sound spot";
  EXPECT_TRUE(Supports(lights[2].get(), INSpotLight::iid));
  EXPECT_THROW(GetPartPluginLight(flat), EZeroDivide);
}

using PluginEffects = LightsTest;

TEST_F(PluginEffects, DefaultEffectsAndStrengthsInTreeOrder) {
  // Glow and ssao are off by default, which leaves only normal maps.
  const auto plain = Items(collectPluginEffects(project.project));
  ASSERT_EQ(plain.size(), 1u) << "no main window: no anti-aliasing, no reflections";
  EXPECT_TRUE(Supports(plain[0].get(), INEffectNormalmaps::iid));
  EXPECT_DOUBLE_EQ(plain[0]->getStrength(), 1);

  lightingPart();
  room->setMaterialName(wallFloor, glowing());
  TMainWindowDouble window;
  window.antialias = true;
  window.reflections = true;
  const auto effects = Items(collectPluginEffects(project.project));
  const struct {
    TGUID iid;
    double strength;
  } expected[] = {{INEffectAA::iid, 0.25f},
                  {INEffectNormalmaps::iid, 1},
                  {INEffectReflection::iid, 0.5f},
                  {INEffectBloom::iid, 0.5f},
                  {INEffectEmissive::iid, 1}};
  ASSERT_EQ(effects.size(), std::size(expected));
  for (std::size_t i = 0; i < effects.size(); ++i) {
    EXPECT_TRUE(Supports(effects[i].get(), expected[i].iid)) << i;
    EXPECT_TRUE(Supports(effects[i].get(), INEffect::iid)) << i;
    EXPECT_DOUBLE_EQ(effects[i]->getStrength(), expected[i].strength) << i;
  }
  // One effect goes and another comes, so the count stays at five; glow now leads, because it
  // precedes normal maps in the tree.
  window.antialias = false;
  node<ILight>("glow")->setUse(true);
  const auto changed = Items(collectPluginEffects(project.project));
  ASSERT_EQ(changed.size(), 5u);
  EXPECT_TRUE(Supports(changed[0].get(), INEffectGlow::iid));
  EXPECT_DOUBLE_EQ(changed[0]->getStrength(), 0.15f);
}

}  // namespace
}  // namespace quorix
