// The recent-files list: its order and capacity, its store section, its menu items and captions.
#include "app/mainwindow/mru.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <map>

#include "core/config/paths.h"

namespace quorix {
namespace {

// A store in memory that counts its write-outs.
class TMemoryINI final : public Implements<TSafeInterfacedObject, IINI> {
 public:
  // Values by section and then by key, open to the tests so that they can plant damaged data and
  // compare a whole section at once.
  std::map<std::string, std::map<std::string, std::string>> sections;
  int updates = 0;

  void writeInteger(const std::string& s, const std::string& k, std::int32_t v) override {
    writeString(s, k, std::to_string(v));
  }
  void writeBool(const std::string& s, const std::string& k, bool v) override {
    writeString(s, k, v ? "1" : "0");
  }
  void writeFloat(const std::string& s, const std::string& k, double v) override {
    writeString(s, k, std::to_string(v));
  }
  void writeString(const std::string& s, const std::string& k, const std::string& v) override {
    // The other writers, except the one for dates, end here as text.
    sections[s][k] = v;
  }
  void writeDateTime(const std::string&, const std::string&, TDateTime) override {}
  // The typed reads return the default even after a write. Only readString looks at the stored
  // values.
  std::int32_t readInteger(const std::string&, const std::string&, std::int32_t def) override { return def; }
  bool readBool(const std::string&, const std::string&, bool def) override { return def; }
  double readFloat(const std::string&, const std::string&, double def) override { return def; }
  std::string readString(const std::string& s, const std::string& k, const std::string& def) override {
    const auto section = sections.find(s);
    // Uses find and not the index operator, so that reading never creates an empty section or key.
    if (section == sections.end()) return def;
    const auto value = section->second.find(k);
    return value == section->second.end() ? def : value->second;
  }
  TDateTime readDateTime(const std::string&, const std::string&, TDateTime def) override { return def; }
  std::vector<std::string> readSection(const std::string&) override { return {}; }
  std::vector<std::string> readSectionValues(const std::string&) override { return {}; }
  std::vector<std::string> readSections() override { return {}; }
  void eraseSection(const std::string& s) override { sections.erase(s); }
  void updateFile() override { ++updates; }
};

const TRecentFilesHooks& NoHooks() {
  // Static, because a reference is returned and has to stay valid after the call. The hooks are
  // left empty, so names pass unchanged.
  static const TRecentFilesHooks hooks;
  return hooks;
}

const TRecentFilesHooks& FolderHooks() {
  // The first hook expands a stored name on load, the second collapses it on save. They are
  // matched by position, so swapping them would store full paths.
  static const TRecentFilesHooks hooks{[](const std::string& p) { return expand_path_variables(p); },
                                       [](const std::string& p) { return collapse_path_variables(p); }};
  return hooks;
}

// The section is "MRU." followed by the name given to the list's constructor.
constexpr const char* kSection = "MRU.FileOpenMRU";

std::vector<std::string> Names(std::initializer_list<const char*> names) {
  return {names.begin(), names.end()};
}

TEST(MRUTest, AddKeepsOneEntryPerFileNewestFirstAndAtMostFive) {
  CMRU mru("FileOpenMRU", nullptr, &NoHooks);
  mru.add("/p/Kitchen.qpr");
  mru.add("/p/hall.qpr");
  // The same file in another case replaces the old entry: it moves to the front and takes the new
  // spelling.
  mru.add("/p/KITCHEN.QPR");
  EXPECT_EQ(mru.items(), Names({"/p/KITCHEN.QPR", "/p/hall.qpr"}));
  // Cyrillic letters fold as well.
  mru.add("/p/Кухня.qpr");
  mru.add("/p/кухня.qpr");
  EXPECT_EQ(mru.items().size(), 3u);
  // Three names are in the list, so four more make seven and the two oldest, KITCHEN.QPR and
  // hall.qpr, drop out.
  for (const char* name : {"/p/a", "/p/b", "/p/c", "/p/d"}) mru.add(name);
  EXPECT_EQ(mru.items(), Names({"/p/d", "/p/c", "/p/b", "/p/a", "/p/кухня.qpr"}));
  // Empty names are ignored by both add and remove. Removal ignores case as well, so "/P/B" takes
  // out "/p/b".
  mru.add("");
  mru.remove("/P/B");
  mru.remove("");
  EXPECT_EQ(mru.items(), Names({"/p/d", "/p/c", "/p/a", "/p/кухня.qpr"}));
  // Relative names are made absolute, against the current folder.
  mru.add("x/../y.qpr");
  EXPECT_EQ(mru.items().front(), (std::filesystem::current_path() / "y.qpr").string());
}

TEST(MRUTest, LoadReadsTheHighestKeyFirstAndSaveFillsEveryKey) {
  const IPtr<TMemoryINI> store = make<TMemoryINI>();
  // Only key 3 is there. The missing keys must not leave empty entries in the list.
  store->sections[kSection] = {{"MRU 3", "/p/only.qpr"}};
  CMRU mru("FileOpenMRU", nullptr, &NoHooks);
  mru.load(store.get());
  EXPECT_EQ(mru.items(), Names({"/p/only.qpr"}));

  store->sections[kSection] = {{"MRU 0", "/p/newest"}, {"MRU 1", "/p/older"}, {"MRU 4", "/p/oldest"}};
  CMRU loaded("FileOpenMRU", nullptr, &NoHooks);
  loaded.load(store.get());
  // Key 0 ends up in front and key 4 last. Loading from the highest key down gives this order,
  // since each added name goes to the front.
  EXPECT_EQ(loaded.items(), Names({"/p/newest", "/p/older", "/p/oldest"}));

  CMRU two("FileOpenMRU", nullptr, &NoHooks);
  two.add("/p/b");
  two.add("/p/a");
  // This key must be gone after the save, which shows that the section is replaced and not merged.
  store->sections[kSection]["stale"] = "x";
  two.save(store.get());
  // All five keys are written, with empty text for the unused ones, so no older name survives
  // behind a shorter list.
  const std::map<std::string, std::string> expected{
      {"MRU 0", "/p/a"}, {"MRU 1", "/p/b"}, {"MRU 2", ""}, {"MRU 3", ""}, {"MRU 4", ""}};
  EXPECT_EQ(store->sections[kSection], expected);
  EXPECT_EQ(store->updates, 1);
}

TEST(MRUTest, TheHooksCollapseAndExpandTheFolders) {
  // The folder is a global, so it is kept here and put back at the end for the other tests.
  const std::string projects = ProjectsFolder;
  ProjectsFolder = "/home/u/Projects/";
  const IPtr<TMemoryINI> store = make<TMemoryINI>();
  store->sections[kSection] = {{"MRU 0", "%Projects%flat.qpr"}};
  CMRU mru("FileOpenMRU", nullptr, &FolderHooks);
  mru.load(store.get());
  EXPECT_EQ(mru.items(), Names({"/home/u/Projects/flat.qpr"}));
  mru.save(store.get());
  // Saving turns the full path back into the variable, so the stored name still works after the
  // folder moves.
  EXPECT_EQ(store->sections[kSection]["MRU 0"], "%Projects%flat.qpr");
  ProjectsFolder = projects;
}

TEST(MRUTest, ADamagedSectionGivesAtMostFiveNames) {
  const IPtr<TMemoryINI> store = make<TMemoryINI>();
  auto& section = store->sections[kSection];
  // Of the thousand keys only 0 to 4 count. The next lines spoil 0 with a name of over ten million
  // characters, 1 with a line break and 2 with a relative path, so 3 and 4 remain. Key 5 does not
  // move up to fill a gap.
  for (int key = 0; key < 1000; ++key) section["MRU " + std::to_string(key)] = "/p/" + std::to_string(key);
  section["MRU 0"] = "/p/" + std::string(10 << 20, 'x');
  section["MRU 1"] = "/p/with\ncontrol";
  // A relative name is dropped on load, although add makes one absolute.
  section["MRU 2"] = "relative/name";
  CMRU mru("FileOpenMRU", nullptr, &NoHooks);
  mru.load(store.get());
  EXPECT_EQ(mru.items(), Names({"/p/3", "/p/4"}));
}

TEST(MRUTest, CaptionsCutLeadingFoldersAndKeepTheFileWhole) {
  // Each folder name carries the length reached so far, so no two are alike and the kept tail can
  // only match the innermost folders.
  std::string deep;
  while (deep.size() < 180) deep += "/folder" + std::to_string(deep.size());
  const std::string name = deep + "/project-file.qpr";
  // At least 180 characters of folders and 17 of file name, so the caption has to be cut.
  ASSERT_GE(name.size(), 195u);
  const std::string caption = ShortenMRUName(name);
  EXPECT_LE(caption.size(), CMRU::CaptionLimit);
  EXPECT_TRUE(caption.starts_with("/.../")) << caption;
  EXPECT_TRUE(caption.ends_with("/project-file.qpr")) << caption;
  // The folders that stay are the innermost ones.
  EXPECT_TRUE(name.ends_with(caption.substr(4))) << caption;

  const std::string longFile(200, 'f');
  // When the file name leaves no room for folders, they all go, along with the dots, and the name
  // itself stays uncut.
  EXPECT_EQ(ShortenMRUName("/a/b/" + longFile), longFile);
  EXPECT_EQ(ShortenMRUName("/a/b/short.qpr"), "/a/b/short.qpr");
  // The full name has 10 characters. The result has exactly 9, which works only because the
  // leading slash goes too.
  EXPECT_EQ(ShortenMRUName("/a/b/c.qpr", 9), ".../c.qpr");
}

TEST(MRUTest, TheMenuShowsNumberedItemsAboveTheAnchorAndOpensThePickedOne) {
  QMenu menu;
  QAction* first = menu.addAction("Открыть");
  QAction* anchor = menu.addSeparator();
  QAction* exit = menu.addAction("Выход");
  std::vector<std::string> opened;
  CMRU mru(
      "FileOpenMRU", [&](IMRU*, const std::string& name) { opened.push_back(name); }, &NoHooks);
  // Binding puts five items in front of the anchor at once, even for an empty list: three actions
  // become eight and the anchor moves to index 6.
  mru.setMenuItem(anchor);
  const QList<QAction*> items = menu.actions();
  ASSERT_EQ(items.size(), 8);
  EXPECT_EQ(items.front(), first);
  EXPECT_EQ(items[6], anchor);
  EXPECT_EQ(items[7], exit);
  for (int slot = 0; slot < 5; ++slot)
    EXPECT_EQ(items[1 + slot], mru.menuItems()[static_cast<std::size_t>(slot)]);

  for (int i = 0; i < 2; ++i) mru.add("/p/" + std::to_string(i) + ".qpr");
  // Sent by hand in place of opening the menu, since the captions are brought up to date when the
  // menu is about to show.
  emit menu.aboutToShow();
  EXPECT_EQ(items[1]->text(), "&1 /p/1.qpr");
  EXPECT_EQ(items[2]->text(), "&2 /p/0.qpr");
  EXPECT_TRUE(items[2]->isVisible());
  // Slots without a file stay in the menu but are hidden.
  EXPECT_FALSE(items[3]->isVisible());
  items[2]->trigger();
  EXPECT_EQ(opened, Names({"/p/0.qpr"}));

  // Rebinding moves the items; unbinding takes them away.
  QMenu other;
  QAction* otherAnchor = other.addSeparator();
  mru.setMenuItem(otherAnchor);
  // The five items have left the old menu, 8-5 = 3, and joined the new one, 1+5 = 6.
  EXPECT_EQ(menu.actions().size(), 3);
  EXPECT_EQ(other.actions().size(), 6);
  mru.setMenuItem(nullptr);
  EXPECT_EQ(other.actions().size(), 1);
}

}  // namespace
}  // namespace quorix
