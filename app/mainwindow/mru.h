// The recent-files list: up to five full file names, newest first, shown as items just above an
// anchor action of a menu and kept in a section of a settings store.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup/quor_init.h"
#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"

namespace quorix {

struct IMRU : virtual IInterface {
  static constexpr TGUID iid = "{00F03207-354B-4AD0-B0EB-0336B065AD46}"_guid;
  virtual QAction* getMenuItem() = 0;
  // Binds the list to the menu that holds item: the file items stand just above it and are
  // refreshed each time the menu is about to show. nullptr unbinds.
  virtual void setMenuItem(QAction* item) = 0;
  // Puts the file, made absolute, at the top; an empty name does nothing.
  virtual void add(const std::string& fileName) = 0;
  // Takes every entry of the file out, its case ignored.
  virtual void remove(const std::string& fileName) = 0;
  virtual void load(IINI* store) = 0;
  virtual void save(IINI* store) = 0;
};

// Called with the entry the user picked.
using TMRUOpenFile = std::function<void(IMRU* sender, const std::string& fileName)>;

class CMRU final : public Implements<TSafeInterfacedObject, IMRU> {
 public:
  static constexpr int DefaultCapacity = 5;
  // The longest caption text of an entry, its number aside.
  static constexpr std::size_t CaptionLimit = 154;

  // hooks: where the path hooks are read at each load and save (start-up's, unless a test gives its own).
  using THooksSource = const TRecentFilesHooks& (*)();
  CMRU(std::string id, TMRUOpenFile onOpenFile, THooksSource hooks = &RecentFilesHooks);
  ~CMRU() override;

  QAction* getMenuItem() override { return _menuItem; }
  void setMenuItem(QAction* item) override;
  void add(const std::string& fileName) override;
  void remove(const std::string& fileName) override;
  void load(IINI* store) override;
  void save(IINI* store) override;

  const std::vector<std::string>& items() const { return _items; }
  // The file items, one per slot (none while unbound).
  const std::vector<QPointer<QAction>>& menuItems() const { return _menuItems; }
  // Shows the items of the entries, hides the rest: what opening the menu does.
  void refreshMenuItems();

 private:
  void freeMenuItems();
  void itemClicked(std::size_t slot);

  std::string _id;
  std::vector<std::string> _items;
  QPointer<QAction> _menuItem;
  QPointer<QMenu> _topMenuItem;
  std::vector<QPointer<QAction>> _menuItems;
  QMetaObject::Connection _aboutToShow;
  TMRUOpenFile _onOpenFile;
  THooksSource _hooks;
  int _capacity = DefaultCapacity;
};

IPtr<IMRU> CreateMRU(const std::string& id, TMRUOpenFile onOpenFile);

// The file name cut for a menu caption: while it is longer than limit, the leading folders give
// way to ".../"; the file part always stays whole.
std::string ShortenMRUName(std::string_view fileName, std::size_t limit = CMRU::CaptionLimit);

}  // namespace quorix
