/*
 * Checks how registered factories turn a light into a panel of frames. The registry is one shared
 * list, so the fixture empties it before and after each test. A test registers its factories,
 * makes a light that answers chosen interfaces and asks for the panel. Every factory that accepts
 * the light adds a frame, and the caller owns the panel it gets.
 */
#include "editor/lights/lights_interfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "editor/lights/composite_frame.h"
#include "support/light_frame_doubles.h"

namespace quorix {
namespace {

using testing::TAnsweringLight;

class LightFrameRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { TLightFrameRegistry::get_factories().clear(); }
  void TearDown() override { TLightFrameRegistry::get_factories().clear(); }

  // The light answers just the interfaces listed here; an empty list makes one that no
  // interface-based factory accepts.
  static IPtr<ILightProxy> Light(std::vector<TGUID> answers) {
    return IPtr<ILightProxy>(make<TAnsweringLight>(std::move(answers)));
  }
};

TEST_F(LightFrameRegistryTest, FramesFollowTheRegistrationOrderWhateverTheLightsInterfaceOrder) {
  TLightFrameRegistry::register_factory(&testing::SpotTestFactory);
  TLightFrameRegistry::register_factory(&testing::ColorTestFactory);
  // The same two interfaces in both orders, so a panel that followed the light's order would fail
  // one of the rounds.
  for (const auto& answers : {std::vector<TGUID>{ISpotLight::iid, IColoredLight::iid},
                              std::vector<TGUID>{IColoredLight::iid, ISpotLight::iid}}) {
    const IPtr<ILightProxy> light = Light(answers);
    ASSERT_TRUE(can_create_light_frames(light.get()));
    std::unique_ptr<TCompositeFrame> panel(create_light_frames(light.get()));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->frames().size(), 2u);
    EXPECT_NE(dynamic_cast<testing::TSpotTestFrame*>(panel->frames()[0]), nullptr);
    EXPECT_NE(dynamic_cast<testing::TColorTestFrame*>(panel->frames()[1]), nullptr);
    // The order has to show on screen too: the first factory's frame sits above the second's.
    EXPECT_LT(panel->frames()[0]->y(), panel->frames()[1]->y());
  }
}

TEST_F(LightFrameRegistryTest, AnUnhandledLightOrAnEmptyRegistryGivesNoPanel) {
  const IPtr<ILightProxy> spot = Light({ISpotLight::iid});
  EXPECT_FALSE(can_create_light_frames(spot.get()));
  // No match is an ordinary outcome: the answer is null, not an empty panel and not an exception.
  EXPECT_EQ(create_light_frames(spot.get()), nullptr);

  TLightFrameRegistry::register_factory(&testing::SpotTestFactory);
  const IPtr<ILightProxy> group = Light({});
  EXPECT_FALSE(can_create_light_frames(group.get()));
  EXPECT_EQ(create_light_frames(group.get()), nullptr);
}

TEST_F(LightFrameRegistryTest, AFactoryRegisteredTwiceGivesTwoFramesNamedApart) {
  TLightFrameRegistry::register_factory(&testing::ColorTestFactory);
  // The registry does not weed out duplicates. The two frames come from the same factory, so they
  // need generated names to differ within one panel.
  TLightFrameRegistry::register_factory(&testing::ColorTestFactory);
  const IPtr<ILightProxy> light = Light({IColoredLight::iid});
  std::unique_ptr<TCompositeFrame> panel(create_light_frames(light.get()));
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->frames().size(), 2u);
  EXPECT_NE(panel->frames()[0]->objectName(), panel->frames()[1]->objectName());
}

TEST_F(LightFrameRegistryTest, AFactoryWithoutItsOperationsIsRefused) {
  // Static, because the registry is handed a pointer and not a copy made here.
  static const TLightFrameFactory abstract{nullptr, nullptr};
  EXPECT_THROW(TLightFrameRegistry::register_factory(&abstract), EAbstractError);
  // The refusal comes before the factory is stored, so a caught error leaves the registry as it
  // was.
  EXPECT_TRUE(TLightFrameRegistry::get_factories().empty());
}

TEST_F(LightFrameRegistryTest, AFactoryMakingNoLightFrameRaisesAnInvalidCast) {
  // Accepts any light but makes a bare widget. Registration cannot notice that, so the error comes
  // only when a panel is created.
  static const TLightFrameFactory plain{[](ILightProxy*) { return true; },
                                        [](QWidget* owner) { return new QWidget(owner); }};
  TLightFrameRegistry::register_factory(&plain);
  const IPtr<ILightProxy> light = Light({});
  EXPECT_THROW(create_light_frames(light.get()), EInvalidCast);
}

TEST(LightFrameNames, AreAnUnderscoreAnd32HexDigitsAndNeverRepeat) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const std::string name = make_unique_name();
    ASSERT_EQ(name.size(), 33u);
    EXPECT_EQ(name[0], '_');
    // The search starts at 1 to skip the underscore; npos means that no other character was found.
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEFabcdef", 1), std::string::npos) << name;
    names.insert(name);
  }
  // A set drops repeats, so 50 entries mean 50 different names.
  EXPECT_EQ(names.size(), 50u);
}

}  // namespace
}  // namespace quorix
