/*
 * Checks the two helpers that fill a library popup as it opens: one puts plug-in entries at the
 * top, the other fills a sort submenu with column captions. Both are given a host object that
 * supplies the menus and, for sorting, the target. The test calls OnPopup itself, compares the
 * resulting texts and check marks, then triggers actions to see the index reach the plug-in or the
 * target.
 */
#include "library/window/library_menus.h"

#include <gtest/gtest.h>

#include "support/test_plugin_host.h"

namespace quorix {
namespace {

// Offers a fixed number of entries, with the second one checked, and records which were executed.
// It can raise instead, to show that one failing plug-in does not stop the others.
class TMenuPlugin final : public Implements<TSafeInterfacedObject, ILibraryPlugin> {
 public:
  TMenuPlugin(std::string name, int entries, bool raise)
      : _name(std::move(name)), _entries(entries), _raise(raise) {}
  HRESULT getName(std::string& name) override {
    name = _name;
    return S_OK;
  }
  bool getMenuItem(IInterface*, IInterface*, std::int32_t index, std::string& caption,
                   bool& checked) override {
    // Counted before the raise, so a failed question is counted too.
    ++asked;
    if (_raise) throw Exception("menu");
    // False tells the caller that there are no more entries, so it can ask with rising indexes
    // without knowing the count.
    if (index >= _entries) return false;
    caption = _name + std::to_string(index);
    checked = index == 1;
    return true;
  }
  void executeMenuItem(IInterface*, IInterface*, std::int32_t index) override { executed.push_back(index); }
  bool activateItem(IInterface*, IInterface*) override { return false; }
  bool beginDrag(IInterface*, IInterface*) override { return false; }
  void selectItem(IInterface*, IInterface*) override {}

  int asked = 0;
  std::vector<int> executed;

 private:
  std::string _name;
  int _entries;
  bool _raise;
};

class TSortTarget final : public Implements<TSafeUncountedObject, ILibrarySortTarget> {
 public:
  std::int32_t getSortColumn() override { return column; }
  std::int32_t getColumnCount() override { return 3; }
  std::string getColumnCaption(std::int32_t index) override { return "col" + std::to_string(index); }
  void setSortColumn(std::int32_t index) override { column = index; }
  std::int32_t column = 1;
};

class THost final : public Implements<TSafeInterfacedObject, ILibraryPluginsMenuHost, ILibrarySortMenuHost> {
 public:
  THost(TPopupMenu& popup, QMenu& sort, TSortTarget& target) : _popup(popup), _sort(sort), _target(target) {}
  TPopupMenu* getPopupMenu() override { return &_popup; }
  // One class plays both host roles: the flag chooses between the popup, for plug-in entries, and
  // the sort submenu.
  QMenu* getMenuItem() override { return sortHost ? &_sort : &_popup; }
  IPtr<IInterface> getItem() override { return nullptr; }
  IPtr<IInterface> getFolder() override { return nullptr; }
  ILibrarySortTarget* getSortTarget() override { return &_target; }
  bool sortHost = false;

 private:
  TPopupMenu& _popup;
  QMenu& _sort;
  TSortTarget& _target;
};

QStringList Texts(const QMenu& menu) {
  QStringList texts;
  for (QAction* action : menu.actions()) texts << action->text();
  return texts;
}

TEST(LibraryMenus, PluginEntriesComeFirstAndTheChainRunsInOrder) {
  const test::THostInstalled installed;
  auto* raising = make<TMenuPlugin>("r", 5, true);
  auto* two = make<TMenuPlugin>("p", 2, false);
  auto* one = make<TMenuPlugin>("q", 1, false);
  for (ILibraryPlugin* plugin : {static_cast<ILibraryPlugin*>(raising), static_cast<ILibraryPlugin*>(two),
                                 static_cast<ILibraryPlugin*>(one)}) {
    installed.host->add(plugin);
  }
  TPopupMenu popup;
  popup.addAction("own");
  std::vector<std::string> calls;
  // Set before the two menu helpers are created, because they hook into the handler they find. The
  // call count below shows that this one still runs.
  popup.OnPopup = [&] { calls.push_back("window"); };
  TSortTarget target;
  QMenu sort;
  auto* pluginHost = make<THost>(popup, sort, target);
  const IPtr<IInterface> pluginsMenu = CreateLibraryPluginsMenu(pluginHost);
  auto* sortHost = make<THost>(popup, sort, target);
  sortHost->sortHost = true;
  const IPtr<IInterface> sortMenu = CreateLibrarySortMenu(sortHost);
  // The second round shows that reopening replaces the entries of the first instead of adding to
  // them.
  for (int round = 0; round < 2; ++round) {
    popup.OnPopup();
    EXPECT_EQ(Texts(popup), (QStringList{"p0", "p1", "q0", "own"}));
    EXPECT_TRUE(popup.actions()[1]->isChecked());
    EXPECT_EQ(Texts(sort), (QStringList{"col0", "col1", "col2"}));
    EXPECT_TRUE(sort.actions()[1]->isChecked());
    EXPECT_FALSE(sort.actions()[0]->isChecked());
  }
  EXPECT_EQ(calls.size(), 2u);
  // Once per round, although this plug-in was made with five entries: the exception ends its turn.
  EXPECT_EQ(raising->asked, 2);
  // Action 1 is p1, so the second plug-in gets its own index 1. Below, the target's column goes
  // from 1 to 2.
  popup.actions()[1]->trigger();
  EXPECT_EQ(two->executed, std::vector<int>{1});
  sort.actions()[2]->trigger();
  EXPECT_EQ(target.column, 2);
}

}  // namespace
}  // namespace quorix
