/*
 * Checks that a render settings object starts out zero, tells a connected listener about real
 * changes, keeps each boolean accessor on its own bit and refuses values outside its enumerations.
 * The fixture gives each test a new settings object and a counting listener joined by
 * ConnectEvents, and the tests read their results from the listener's count and from the stored
 * record. Preparing a starting state can notify as well, so the count is set to zero between
 * preparation and the call under test. Clearing the shadow map takes another path: it leaves the
 * listener alone and posts a message to the main form.
 */
#include "render/data/renderer_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/base/events.h"
#include "core/base/exceptions.h"

namespace quorix {
namespace {

class CountingListener : public Implements<TSafeInterfacedObject, IRenderSettingsListener> {
 public:
  void renderSettingsChanged(IRenderSettings* settings) override {
    ++calls;
    seen = settings;
  }
  int calls = 0;
  IRenderSettings* seen = nullptr;
};

struct SettingsTest : ::testing::Test {
  void SetUp() override {
    settings = new_render_settings();
    listener = make<CountingListener>();
    ConnectEvents(settings.get(), listener.get());
  }
  // Cuts the connection while the fixture still holds both objects; the two pointers are released
  // only after this has returned.
  void TearDown() override { DisconnectEventTarget(listener.get()); }

  IPtr<IRenderSettings> settings;
  IPtr<CountingListener> listener;
};

TEST_F(SettingsTest, NewSettingsAreAllZero) {
  const TRenderSettingsRec rec = settings->getSettings();
  EXPECT_EQ(rec.rsQuality, rqWireframe);
  EXPECT_TRUE(rec.rsFlags.empty());
  EXPECT_EQ(rec.rsAxes, raNone);
  EXPECT_EQ(rec.rsDetails, simplify_all);
}

TEST_F(SettingsTest, SettersNotifyOnlyOnChange) {
  struct Case {
    const char* what;
    std::function<void(IRenderSettings&)> change;
    // The exact number of notifications expected when the change starts from base, so a setter
    // that notifies twice fails as well.
    int calls;
  };
  TRenderSettingsRec base = init_render_settings_rec(rqColors, {renderShaded, renderLines});
  base.rsAxes = raObject;
  TRenderSettingsRec axesOnly = base;
  axesOnly.rsAxes = raScene;
  TRenderSettingsRec detailsOnly = base;
  detailsOnly.rsDetails = simplify_boxes;
  const std::vector<Case> cases = {
      {"equal record", [&](IRenderSettings& s) { s.setSettings(base); }, 0},
      {"only axes differ", [&](IRenderSettings& s) { s.setSettings(axesOnly); }, 1},
      {"only details differ", [&](IRenderSettings& s) { s.setSettings(detailsOnly); }, 1},
      {"shaded already set", [](IRenderSettings& s) { s.setShaded(true); }, 0},
      {"shaded cleared", [](IRenderSettings& s) { s.setShaded(false); }, 1},
      {"lines cleared then set again", [](IRenderSettings& s) { s.setLines(false), s.setLines(true); }, 2},
      {"grid set", [](IRenderSettings& s) { s.setGrid(true); }, 1},
      {"same quality", [](IRenderSettings& s) { s.setQuality(rqColors); }, 0},
      {"other quality", [](IRenderSettings& s) { s.setQuality(rqTextures); }, 1},
      {"same axes", [](IRenderSettings& s) { s.setAxes(raObject); }, 0},
      {"other details", [](IRenderSettings& s) { s.setDetails(simplify_flats); }, 1},
      {"same flag word",
       [](IRenderSettings& s) {
         // Both flags are set in base already, so the comparison has to be by value and no call
         // may follow.
         s.setFlags({renderShaded, renderLines});
       },
       0},
      {"unused bit 14", [](IRenderSettings& s) { s.setFlags(TRenderFlags::fromBits(0x4005)); }, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from base whatever the one before it left behind. Going back can itself be
    // a change, for instance after the grid was set, so the count is cleared after this call and
    // not before it.
    settings->setSettings(base);
    listener->calls = 0;
    c.change(*settings);
    EXPECT_EQ(listener->calls, c.calls) << c.what;
    // seen is not reset between cases and may still hold the pointer from an earlier call, so it
    // says something only where a call is expected.
    if (c.calls > 0) {
      EXPECT_EQ(listener->seen, settings.get()) << c.what;
    }
  }
}

TEST_F(SettingsTest, FlagAccessorsFollowTheirBits) {
  using Getter = bool (IRenderSettings::*)();
  using Setter = void (IRenderSettings::*)(bool);
  const struct {
    TRenderFlag flag;
    Getter get;
    Setter set;
  } flags[] = {
      {renderLines, &IRenderSettings::getLines, &IRenderSettings::setLines},
      {renderTransparent, &IRenderSettings::getTransparent, &IRenderSettings::setTransparent},
      {renderShaded, &IRenderSettings::getShaded, &IRenderSettings::setShaded},
      {renderShadowMap, &IRenderSettings::getShadowMap, &IRenderSettings::setShadowMap},
      {renderAntialias, &IRenderSettings::getAntialias, &IRenderSettings::setAntialias},
      {renderReflections, &IRenderSettings::getReflections, &IRenderSettings::setReflections},
      {renderLabels, &IRenderSettings::getLabels, &IRenderSettings::setLabels},
      {renderDimensions, &IRenderSettings::getDimensions, &IRenderSettings::setDimensions},
      {renderHidden, &IRenderSettings::getHidden, &IRenderSettings::setHidden},
      {renderGrid, &IRenderSettings::getGrid, &IRenderSettings::setGrid},
      {renderBackground, &IRenderSettings::getBackground, &IRenderSettings::setBackground},
  };
  for (const auto& f : flags) {
    // With the word emptied first, the setter must leave exactly one bit. The enumerators are bit
    // positions, not masks, hence the shift.
    settings->setFlags({});
    ((*settings).*f.set)(true);
    EXPECT_EQ(settings->getFlags().bits(), 1u << f.flag);
    EXPECT_TRUE(((*settings).*f.get)());
  }
}

TEST_F(SettingsTest, OutOfRangeValuesRaiseAndStoreNothing) {
  settings->setSettings(init_render_settings_rec(rqWhite, {renderGrid}));
  listener->calls = 0;
  EXPECT_THROW(settings->setQuality(static_cast<TRenderQuality>(4)), ERangeError);
  EXPECT_THROW(settings->setAxes(static_cast<TRenderAxes>(3)), ERangeError);
  EXPECT_THROW(settings->setDetails(static_cast<TRenderSimplify>(7)), ERangeError);
  // The quality here is valid and differs from the stored rqWhite; only the axes are out of range.
  // The comparison below would therefore fail if the record were taken over field by field before
  // the axes were checked.
  TRenderSettingsRec bad = init_render_settings_rec(rqTextures, {});
  bad.rsAxes = static_cast<TRenderAxes>(9);
  EXPECT_THROW(settings->setSettings(bad), ERangeError);
  EXPECT_EQ(settings->getSettings(), init_render_settings_rec(rqWhite, {renderGrid}));
  EXPECT_EQ(listener->calls, 0);
}

TEST_F(SettingsTest, ClearShadowMapDropsOnlyItsFlagAndPostsEveryCall) {
  std::vector<platform::TWindowMessage> posted;
  platform::SetMainFormPoster([&](platform::TWindowMessage message, std::intptr_t w, std::intptr_t l) {
    EXPECT_EQ(w, 0);
    EXPECT_EQ(l, 0);
    posted.push_back(message);
  });
  // Bit 15 and the labels flag stand beside the shadow map flag to show that clearing masks out
  // one bit and does not rebuild the word.
  settings->setFlags(TRenderFlags::fromBits(0x8000).include(renderShadowMap).include(renderLabels));
  listener->calls = 0;

  settings->clearShadowMap();
  settings->clearShadowMap();  // the flag is clear now, but the main window still hears of it

  EXPECT_EQ(settings->getFlags(), TRenderFlags::fromBits(0x8000).include(renderLabels));
  EXPECT_EQ(listener->calls, 0);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0], platform::RegisterWindowMessage(ShadowMapFailedMessageName));
  EXPECT_EQ(posted[1], posted[0]);

  // Without a poster the call must still go through, and the count stays at 2. This also drops the
  // lambda, which refers to the local vector and must not outlive it.
  platform::SetMainFormPoster(nullptr);
  settings->clearShadowMap();
  EXPECT_EQ(posted.size(), 2u);
}

}  // namespace
}  // namespace quorix
