/*
 * Checks the tree of lights and effects built from a project, and the settings its nodes read and
 * write. Most tests ask the fixture for a node by name, which builds a new tree each time, so a
 * value set through one node and read through another has passed through the property sets of the
 * project or the part, or through the main window's switches. The tests follow the shape and
 * numbering of the tree, the stored texts and their defaults, the values combined down the groups,
 * and what remains once a part or a tree is gone.
 */
#include "scene/lights/figures_lights.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/events.h"
#include "core/stream/versions.h"
#include "lights_fixture.h"

namespace quorix {
namespace {

using namespace lights_test;

using TNodeIds = std::vector<std::pair<std::string, std::uint32_t>>;

// Keeps the order of the list, so one comparison checks both the order of the flattened tree and
// the ids.
TNodeIds NamesAndIds(IList<ILightProxy>* nodes) {
  TNodeIds result;
  for (const IPtr<ILightProxy>& n : *nodes) result.emplace_back(n->getName(), n->getId());
  return result;
}

// Counts the listeners registered on the entity for its events, passing over null entries. The
// lifetime tests use it to see whether light nodes still hang on a project or part.
std::size_t GuardCount(TEntity* entity) {
  std::size_t count = 0;
  for (const IPtr<IEntityEvents>& guard : EventTargets<IEntityEvents>(entity)) count += guard ? 1 : 0;
  return count;
}

using LightTree = LightsTest;

// List order and id order differ on purpose. The list goes depth first, each group before its
// children, while ids follow creation: both tops, then the branch under lights (3 to 5), and the
// single effects last (6 to 10). Making nodes in another order would change the ids even if the
// tree looked the same.
TEST_F(LightTree, APlainProjectGivesTheFixedTreeNumberedInOrderOfMaking) {
  const IPtr<IList<ILightProxy>> tops = GetLightTree(project.project);
  ASSERT_EQ(tops->getCount(), 2);
  EXPECT_EQ(NamesAndIds(FlattenLightTree(tops.get()).get()), (TNodeIds{{"effects", 1},
                                                                       {"antyaliasing", 6},
                                                                       {"glow", 7},
                                                                       {"normalmaps", 8},
                                                                       {"ssao", 9},
                                                                       {"reflections", 10},
                                                                       {"lights", 2},
                                                                       {"global", 3},
                                                                       {"camera", 4},
                                                                       {"sun", 5}}));
  const IPtr<ILightProxy> effects = tops->getItem(0);
  EXPECT_EQ(effects->getCaption(), "Эффекты");
  EXPECT_FALSE(Supports(effects.get(), ILight::iid)) << "the effects group has no use of its own";
  EXPECT_EQ(effects->getParent(), nullptr);
  EXPECT_TRUE(Supports(tops->getItem(1).get(), ILightGroup::iid));
  EXPECT_TRUE(Supports(tops->getItem(1).get(), ILight::iid));
  const IPtr<ILightProxy> sun = node("sun");
  EXPECT_EQ(sun->getCaption(), "Солнечный");
  EXPECT_EQ(sun->getParent()->getName(), "global");
  // A leaf still hands out an enumerator; it is simply at its end from the start.
  EXPECT_FALSE(sun->getEnumerator()->moveNext());
  EXPECT_FALSE(Supports(node("glow").get(), IColoredLight::iid));
  EXPECT_TRUE(Supports(node("reflections").get(), IEffect::iid));
}

// Optional nodes take numbers from the same counter: spots gets 6 and emissive 7, so the first
// single effect moves from 6 to 8. Only the spotlight stands outside the count, as its id is the
// identity of its part. Ids of fixed nodes therefore depend on what the project holds.
TEST_F(LightTree, ALightingPartAndAGlowingWallAddSpotsCoronasAndTheEmissiveEffect) {
  room->setMaterialName(wallCeil, glowing());
  TBoxPart* lamp = lightingPart();
  const IPtr<IList<ILightProxy>> first = FlattenLightTree(GetLightTree(project.project).get());
  EXPECT_EQ(NamesAndIds(first.get()), (TNodeIds{{"effects", 1},
                                                {"antyaliasing", 8},
                                                {"glow", 9},
                                                {"normalmaps", 10},
                                                {"ssao", 11},
                                                {"reflections", 12},
                                                {"coronas", 13},
                                                {"lights", 2},
                                                {"global", 3},
                                                {"camera", 4},
                                                {"sun", 5},
                                                {"emissive", 7},
                                                {"spots", 6},
                                                {"spotlight", lamp->getIdentity()}}));
  const IPtr<IEntityLight> spot = query<IEntityLight>(first->getLast().get());
  EXPECT_EQ(spot->getEntity(), lamp);
  EXPECT_EQ(spot->getCaption(), "Галоген");
  EXPECT_EQ(node("spotlight")->getId(), spot->getId()) << "a rebuilt tree gives the spot the same id";
}

// The nesting of parts in groups does not show in the tree: a lamp two groups deep still has spots
// as its parent. The search for glowing surfaces covers parts that are not lights, so the emissive
// node appears as soon as the plain part gets its material.
TEST_F(LightTree, NestedLightingPartsSitUnderTheSpotsGroupAndAnyGlowingPartCounts) {
  TGroup* outer = group();
  TGroup* inner = group(outer);
  TBoxPart* lamp = lightingPart(inner);
  TBoxPart* plain = part(outer);
  EXPECT_EQ(node("emissive"), nullptr);
  plain->setMaterialName(glowing());
  const IPtr<ILightProxy> spot = node("spotlight");
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->getParent()->getName(), "spots");
  EXPECT_EQ(query<IEntityLight>(spot.get())->getEntity(), lamp);
  EXPECT_NE(node("emissive"), nullptr) << "the glowing part is no light but still glows";
}

// The selection may be the lamp or a group around it, but it must lead to exactly one lighting
// part. With the pair selected there are two candidates and the result is null; with only the
// first of them selected it is found again.
TEST_F(LightTree, TheSelectedSpotIsThatOfTheOnlyLightingPartInsideTheSelection) {
  TGroup* pair = group();
  TBoxPart* a = lightingPart(pair);
  lightingPart(pair);
  TBoxPart* single = lightingPart();
  EXPECT_EQ(buildLightTree(project.project).selected, nullptr) << "nothing selected";
  single->setSelected(true);
  const TLightTree one = buildLightTree(project.project);
  ASSERT_NE(one.selected, nullptr);
  EXPECT_EQ(query<IEntityLight>(one.selected.get())->getEntity(), single);
  single->setSelected(false);
  pair->setSelected(true);
  EXPECT_EQ(buildLightTree(project.project).selected, nullptr) << "a group holding two";
  pair->setSelected(false);
  a->setSelected(true);
  EXPECT_NE(buildLightTree(project.project).selected, nullptr);
}

using LightSettings = LightsTest;

// No key has been written here, so each value read is the default built into its node. Changing
// one of them changes how projects without that key look.
TEST_F(LightSettings, AFreshProjectReadsTheDefaults) {
  lightingPart();
  const IPtr<ISpotLight> spot = node<ISpotLight>("spotlight");
  EXPECT_TRUE(spot->getUse());
  EXPECT_FLOAT_EQ(spot->getIntensity(), 0.75f);
  EXPECT_EQ(spot->getColor(), (TSingleRGB{1, 1, 1}));
  // Stored projects and the renderer, which reads the two swapped, rely on this inverted cone.
  EXPECT_EQ(spot->getInnerAngle(), 90);
  EXPECT_EQ(spot->getOuterAngle(), 80);
  const IPtr<ISunLight> sun = node<ISunLight>("sun");
  EXPECT_EQ(sun->getAzimuth(), 135);
  EXPECT_EQ(sun->getElevation(), 45);
  EXPECT_FLOAT_EQ(sun->getIntensity(), 0.8f);
  EXPECT_FLOAT_EQ(node<ILight>("camera")->getIntensity(), 0.4f);
  EXPECT_FALSE(node<ILight>("glow")->getUse());
  EXPECT_FALSE(node<ILight>("ssao")->getUse());
  EXPECT_TRUE(node<ILight>("normalmaps")->getUse());
  EXPECT_EQ(node<IReflectionEffect>("reflections")->getEnvironment(), "");
  EXPECT_EQ(node("sun")->getFlags(), 0u);
}

// Spot settings land in the properties of the part, sun and reflection settings in those of the
// project. Only intensity is limited to 0 to 1: 1.7 is stored as "1" and -0.2 reads back as 0,
// while an angle of 200 and a green of 2 pass through as given.
TEST_F(LightSettings, WritesGoToTheEntityKeysIntensityClampedTheRestUnchanged) {
  TBoxPart* lamp = lightingPart();
  const IPtr<ISpotLight> spot = node<ISpotLight>("spotlight");
  spot->setIntensity(1.7f);
  EXPECT_EQ(lamp->getProperties()->getValue(".lighting.spotlight.intensity"), "1");
  spot->setIntensity(-0.2f);
  EXPECT_EQ(spot->getIntensity(), 0);
  spot->setInnerAngle(200);
  EXPECT_EQ(lamp->getProperties()->getValue(".lighting.spotlight.innerAngle"), "200");
  spot->setUse(false);
  EXPECT_EQ(lamp->getProperties()->getValue(".lighting.spotlight.use"), "0");
  spot->setColor({0.5f, 2, 0});
  EXPECT_EQ(spot->getColor(), (TSingleRGB{0.5f, 2, 0}));
  EXPECT_EQ(lamp->getProperties()->getValue(".lighting.spotlight.color.green"), "2");
  node<ISunLight>("sun")->setUse(true);
  // True is written as "-1" and false as "0", so a reader must accept more than "1" as true.
  EXPECT_EQ(project->getProperties()->getValue(".lighting.sun.use"), "-1");
  node<IReflectionEffect>("reflections")->setEnvironment("sky.env");
  EXPECT_EQ(project->getProperties()->getValue(".lighting.reflections.environment"), "sky.env");
}

// A text that cannot be read falls back to the default of that node, not to a common false or
// zero.
TEST_F(LightSettings, StoredTextsThatDoNotParseGiveTheDefault) {
  IPropertySet* properties = project->getProperties();
  const struct {
    const char* key;
    const char* text;
    const char* node;
    bool use;
  } uses[] = {
      {".lighting.glow.use", "1", "glow", true},          {".lighting.glow.use", "TRUE", "glow", true},
      {".lighting.glow.use", "tRuE", "glow", true},       {".lighting.glow.use", "2.5", "glow", true},
      {".lighting.glow.use", "yes", "glow", false},       {".lighting.camera.use", "yes", "camera", true},
      {".lighting.camera.use", "False", "camera", false}, {".lighting.camera.use", "0", "camera", false},
  };
  // The word "yes" is tried on two nodes because their defaults differ: glow stays off and camera
  // stays on. Numbers other than zero count as true, as "2.5" shows, and true and false are read
  // in any case.
  for (const auto& c : uses) {
    properties->setValue(c.key, c.text);
    EXPECT_EQ(node<ILight>(c.node)->getUse(), c.use) << c.key << " = " << c.text;
  }
  // The text 1e300 is a valid number but too large for a single precision float, so it is refused
  // like plain garbage.
  for (const char* text : {"abc", "1E5000", "1e300", "NAN"}) {
    properties->setValue(".lighting.sun.intensity", text);
    EXPECT_FLOAT_EQ(node<ILight>("sun")->getIntensity(), 0.8f) << text;
  }
  // Angles are whole numbers; 12.5 is not rounded but gives the default of 135.
  properties->setValue(".lighting.sun.azimuth", "12.5");
  EXPECT_EQ(node<ISunLight>("sun")->getAzimuth(), 135);
  properties->setValue(".lighting.sun.color.red", "1e300");
  EXPECT_EQ(node<IColoredLight>("sun")->getColor(), (TSingleRGB{1, 1, 1}));
  // Flags are unsigned, so a negative text is refused and not wrapped to 4294967295.
  properties->setValue("__.lighting.sun.flags", "-1");
  EXPECT_EQ(node("sun")->getFlags(), 0u);
}

TEST_F(LightSettings, OneTreeReadsAChangeMadeThroughAnother) {
  const IPtr<IList<ILightProxy>> a = GetLightTree(project.project);
  const IPtr<IList<ILightProxy>> b = GetLightTree(project.project);
  // The sun is the last node only because this project has neither lighting parts nor glowing
  // surfaces.
  const IPtr<ISunLight> sunA = query<ISunLight>(FlattenLightTree(a.get())->getLast().get());
  const IPtr<ISunLight> sunB = query<ISunLight>(FlattenLightTree(b.get())->getLast().get());
  ASSERT_NE(sunA, sunB);
  const int changes = project->changes;
  // Setting the angles one by one could notify the project twice; the joint setter has to report
  // them as a single change.
  sunA->setDirection(10, 20);
  EXPECT_EQ(project->changes, changes + 1) << "one change for both angles";
  EXPECT_EQ(sunB->getAzimuth(), 10);
  EXPECT_EQ(sunB->getElevation(), 20);
}

TEST_F(LightSettings, TheFlagsKeyGoesIntoUndoSnapshotsNotIntoProjectFiles) {
  // The largest 32-bit value shows that the flags are written and parsed without a sign.
  node("sun")->setFlags(4294967295u);
  EXPECT_EQ(project->getProperties()->getValue("__.lighting.sun.flags"), "4294967295");
  EXPECT_EQ(node("sun")->getFlags(), 4294967295u);
  // An ordinary key is set as well, so the check on the project form can tell a left-out flags key
  // from a set that was not written at all.
  node<ISunLight>("sun")->setAzimuth(1);
  const auto stored = [&](std::uint32_t flags) {
    TMemoryStream stream;
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
    writer->setFlags(flags);
    writer->writeHeader();
    query<IStreamable>(project->getProperties())->write(*writer);
    const auto bytes = stream.getBytes();
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(stored(0).find("flags"), std::string::npos);
  EXPECT_NE(stored(0).find(".lighting.sun.azimuth"), std::string::npos);
  EXPECT_NE(stored(UndoSnapshotFlag).find("__.lighting.sun.flags"), std::string::npos);
}

// The node outlives its part. After the part is freed, reads give the defaults, 0.75 and not the
// 0.2 stored before, and writes are dropped without an error.
TEST_F(LightSettings, ASpotOfADeletedPartAnswersNilAndTheDefaultsAndKeepsNothing) {
  TBoxPart* lamp = lightingPart();
  const IPtr<ISpotLight> spot = node<ISpotLight>("spotlight");
  spot->setIntensity(0.2f);
  lamp->free();
  EXPECT_EQ(spot->getEntity(), nullptr);
  EXPECT_FLOAT_EQ(spot->getIntensity(), 0.75f);
  spot->setIntensity(0.1f);
  spot->setInnerAngle(5);
  EXPECT_FLOAT_EQ(spot->getIntensity(), 0.75f);
  EXPECT_EQ(spot->getInnerAngle(), 90);
}

TEST_F(LightSettings, EffectiveValuesMultiplyDownTheLightGroupsAndStopAtOneOff) {
  lightingPart();
  const IPtr<ILight> lights = node<ILight>("lights");
  lights->setIntensity(0.5f);
  const IPtr<ILight> spot = node<ILight>("spotlight");
  EXPECT_FLOAT_EQ(spot->getEffectiveIntensity(), 0.375f);
  EXPECT_TRUE(spot->getEffectiveUse());
  const IPtr<ILight> normalMaps = node<ILight>("normalmaps");
  const IPtr<ILight> glow = node<ILight>("glow");
  glow->setIntensity(0.6f);
  // Normal maps keep their full 1 although a neighbouring effect was changed, since the effects
  // top is no light and adds no factor.
  EXPECT_FLOAT_EQ(normalMaps->getEffectiveIntensity(), 1) << "the effects group does not count";
  EXPECT_EQ(glow->getEffectiveIntensity(), 0) << "off";
  node<ILight>("spots")->setUse(false);
  EXPECT_EQ(spot->getEffectiveIntensity(), 0);
  EXPECT_FALSE(spot->getEffectiveUse());
  EXPECT_TRUE(spot->getUse()) << "its own setting stays";
  // The sun sits under global, so switching off spots does not reach it.
  EXPECT_TRUE(node<ILight>("sun")->getEffectiveUse());
  lights->setUse(false);
  for (const char* name : {"camera", "sun", "spotlight"}) {
    EXPECT_EQ(node<ILight>(name)->getEffectiveIntensity(), 0) << name;
  }
  EXPECT_TRUE(normalMaps->getEffectiveUse()) << "effects are not lights";
}

// The on and off state of these two effects lives in the main window, not in the project. Without
// a window they read as off and a write is lost; the project key stays empty, and a window
// installed later still shows anti-aliasing off.
TEST_F(LightSettings, AntiAliasingAndReflectionsFollowTheMainWindow) {
  const IPtr<ILight> aa = node<ILight>("antyaliasing");
  const IPtr<ILight> reflections = node<ILight>("reflections");
  EXPECT_FALSE(aa->getUse());
  aa->setUse(true);
  reflections->setUse(true);
  EXPECT_FALSE(aa->getUse()) << "nothing to switch without a main window";
  EXPECT_EQ(project->getProperties()->getValue(".lighting.antyaliasing.use"), "");
  TMainWindowDouble window;
  window.reflections = true;
  EXPECT_FALSE(aa->getUse());
  EXPECT_TRUE(reflections->getUse());
  EXPECT_FLOAT_EQ(reflections->getEffectiveIntensity(), 0.5f);
  aa->setUse(true);
  EXPECT_TRUE(window.antialias);
  reflections->setUse(false);
  EXPECT_FALSE(window.reflections);
}

using LightNodeLifetime = LightsTest;

TEST_F(LightNodeLifetime, ANodeHeldAfterItsTopsWentStillWorks) {
  TBoxPart* lamp = lightingPart();
  // The list from nodes() is a temporary, so the whole tree except this spot is released at the
  // end of the statement. The fixture's node() would keep the tree alive and spoil the test.
  IPtr<ILight> spot = query<ILight>(find(nodes().get(), "spotlight").get());
  // A child does not keep its group alive; the parent link turns null, and the effective value is
  // then the node's own.
  EXPECT_EQ(spot->getParent(), nullptr) << "its groups went with the tree";
  EXPECT_FLOAT_EQ(spot->getEffectiveIntensity(), 0.75f);
  spot->setIntensity(0.5f);
  EXPECT_FLOAT_EQ(spot->getEffectiveIntensity(), 0.5f);
  EXPECT_EQ(GuardCount(lamp), 1u);
  spot = nullptr;
  EXPECT_EQ(GuardCount(lamp), 0u);
}

TEST_F(LightNodeLifetime, ADroppedTreeLeavesNoGuard) {
  TBoxPart* lamp = lightingPart();
  {
    // The inner block ends the life of both trees before the last two checks. The ten fixed nodes
    // and the spots group already account for more than ten guards on the project.
    const TLightTree tree = buildLightTree(project.project);
    EXPECT_GT(GuardCount(project.project), 10u);
    EXPECT_EQ(GuardCount(lamp), 1u);
    const IPtr<ILightGroup> small = GetPartLightTree(lamp);
    // The small tree has its own spot node for the same part, hence a second guard.
    EXPECT_EQ(GuardCount(lamp), 2u);
  }
  EXPECT_EQ(GuardCount(project.project), 0u);
  EXPECT_EQ(GuardCount(lamp), 0u);
}

// The groups of a part tree are unnumbered, with id 0, but still read the project's settings, so
// the spot gets the same 0.5 times 0.75 as in the full tree.
TEST_F(LightTree, APartTreeReadsTheProjectGroupsAndIsNilForAnOrdinaryPart) {
  TBoxPart* lamp = lightingPart();
  EXPECT_EQ(GetPartLightTree(part()), nullptr);
  node<ILight>("lights")->setIntensity(0.5f);
  const IPtr<ILightGroup> small = GetPartLightTree(lamp);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->getName(), "lights");
  EXPECT_EQ(small->getId(), 0u);
  // Flattening takes a list of tops, so the single group is wrapped in one.
  const IPtr<IList<ILightProxy>> tops = make<CInterfaceList<ILightProxy>>();
  tops->add(small);
  const IPtr<IList<ILightProxy>> all = FlattenLightTree(tops.get());
  EXPECT_EQ(NamesAndIds(all.get()),
            (TNodeIds{{"lights", 0}, {"spots", 0}, {"spotlight", lamp->getIdentity()}}));
  EXPECT_FLOAT_EQ(query<ILight>(all->getLast().get())->getEffectiveIntensity(), 0.375f);
}

}  // namespace
}  // namespace quorix
