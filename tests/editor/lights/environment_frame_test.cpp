/*
 * Checks how environment maps are found in a folder, captioned, and matched to stored values, then
 * how the reflections' frame loads and saves them. The fixture points the global folder setting at
 * a temporary folder. Tests write their files before they make a frame, since its combo box is
 * compared with what the folder held by then.
 */
#include "editor/lights/environment_frame.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/config/paths.h"
#include "editor/lights/light_frame_fixture.h"
#include "editor/lights/reflection_effect_frame.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using Captions = std::vector<std::pair<std::string, std::string>>;

// Reduces the maps to pairs, which can be compared as a whole list.
Captions Entries(const std::vector<TEnvironmentMap>& maps) {
  Captions entries;
  for (const TEnvironmentMap& map : maps) entries.emplace_back(map.caption, map.value);
  return entries;
}

class EnvironmentFolderTest : public testing::LightFrameTest {
 protected:
  // The setting is global, so the old value is kept and the destructor puts it back for later
  // tests.
  EnvironmentFolderTest() : saved(EnvironmentsFolder) { EnvironmentsFolder = folder.file("") + "/"; }
  ~EnvironmentFolderTest() override { EnvironmentsFolder = saved; }

  // The content is no real picture; listing goes by the file names.
  void map(const std::string& path) { folder.write(path, "picture"); }

  testing::TTempFolder folder;
  std::string saved;
};

TEST_F(EnvironmentFolderTest, AnEmptyOrMissingFolderListsOnlyNone) {
  const Captions none{{TEnvironmentFrame::NoneCaption, ""}};
  EXPECT_EQ(Entries(ListEnvironmentMaps(EnvironmentsFolder)), none);
  EXPECT_EQ(Entries(ListEnvironmentMaps(folder.file("missing/"))), none);
  EXPECT_EQ(Entries(ListEnvironmentMaps("")), none);
  map("sky.negx");  // not the file that names a map
  TEnvironmentFrame frame;
  EXPECT_EQ(frame.EnvironmentCombo->count(), 1);
  EXPECT_EQ(frame.EnvironmentCombo->itemText(0).toStdString(), TEnvironmentFrame::NoneCaption);
}

// The value is the path without ".posx", and the caption also loses ".environmentmap":
// "studio.environmentmap.posx" gives "studio". A "default" in a subfolder takes the folder's name,
// so "indoor/default.posx" becomes "indoor". The file "sky.negx" adds no second entry.
TEST_F(EnvironmentFolderTest, MapsAreCaptionedByNameAndDefaultsByTheirFolder) {
  map("default.environmentmap.posx");
  map("studio.environmentmap.posx");
  map("indoor/default.posx");
  map("outdoor/default.posx");
  map("outdoor/sky.posx");
  map("outdoor/sky.negx");
  const Captions expected{
      {TEnvironmentFrame::NoneCaption, ""}, {TEnvironmentFrame::DefaultCaption, "default.environmentmap"},
      {"studio", "studio.environmentmap"},  {"indoor", "indoor/default"},
      {"outdoor", "outdoor/default"},       {"sky", "outdoor/sky"}};
  EXPECT_EQ(Entries(ListEnvironmentMaps(EnvironmentsFolder)), expected);
  // The folder setting may lack its final delimiter.
  EXPECT_EQ(Entries(ListEnvironmentMaps(folder.file(""))), expected);

  TEnvironmentFrame frame;
  // The entry for no map plus the five maps.
  ASSERT_EQ(frame.EnvironmentCombo->count(), 6);
  EXPECT_EQ(frame.EnvironmentCombo->itemText(3).toStdString(), "indoor");
}

// Index 0 is the entry for no map, 1 the studio and 2 the sky. Reading gives the listed spelling,
// not the stored one. An empty value and an unknown one both read as empty; only the index, 0 or
// -1, tells them apart.
TEST_F(EnvironmentFolderTest, StoredValuesMatchIgnoringCaseAndEitherDelimiter) {
  map("outdoor/sky.posx");
  map("studio.environmentmap.posx");
  TEnvironmentFrame frame;
  struct TCase {
    const char* stored;
    int index;
    std::string read;
  };
  for (const TCase& t : {TCase{"Outdoor\\Sky", 2, "outdoor/sky"}, TCase{"outdoor/sky", 2, "outdoor/sky"},
                         TCase{"STUDIO.environmentmap", 1, "studio.environmentmap"}, TCase{"", 0, ""},
                         TCase{"gone/away", -1, ""}}) {
    frame.set_environment(t.stored);
    EXPECT_EQ(frame.EnvironmentCombo->currentIndex(), t.index) << t.stored;
    EXPECT_EQ(frame.environment(), t.read) << t.stored;
  }
}

TEST_F(EnvironmentFolderTest, TheReflectionsKeepAStoredMapTheFolderLacksUntilTheUserPicks) {
  map("outdoor/sky.posx");
  const IPtr<IReflectionEffect> reflections = lightNamed<IReflectionEffect>(ReflectionsEffectName);
  reflections->setEnvironment("gone\\away");
  TReflectionEffectFrame frame(nullptr);
  EXPECT_EQ(frame.height(), TReflectionEffectFrame::DesignHeight);
  int changes = 0;
  // Counts what the user changes; loading and saving must leave it at zero.
  frame.EnvironmentFrame->set_on_change([&](QObject*) { ++changes; });
  frame.loadFrom(reflections.get());
  EXPECT_FALSE(frame.EnvironmentFrame->hasSelection());
  // Saving without a selection must not overwrite the stored name, or opening the panel would lose
  // a map that is merely absent from the folder.
  frame.saveTo(reflections.get());
  EXPECT_EQ(reflections->getEnvironment(), "gone\\away");
  EXPECT_EQ(changes, 0);

  frame.show();
  // The key presses below need a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QComboBox* combo = frame.EnvironmentFrame->EnvironmentCombo;
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);  // the user picks the first map
  EXPECT_EQ(changes, 1);
  frame.saveTo(reflections.get());
  // Down moved from no selection to index 0, the entry for no map. This time the empty value is a
  // choice and replaces the stored name.
  EXPECT_EQ(reflections->getEnvironment(), "");
  QTest::keyClick(combo, Qt::Key_Down);
  frame.saveTo(reflections.get());
  EXPECT_EQ(reflections->getEnvironment(), "outdoor/sky");
  EXPECT_TRUE(TReflectionEffectFrameFactory::can_handle(reflections.get()));
  EXPECT_FALSE(TReflectionEffectFrameFactory::can_handle(lightNamed<ILightProxy>(SunLightName).get()));
  testing::GrabForReview(frame, "reflection_effect_frame");
}

}  // namespace
}  // namespace quorix
