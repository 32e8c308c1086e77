// The parts of the library window's popup menu that are rebuilt each time it opens: entries of
// library plug-ins at its top and one entry per list column in its sort submenu. Each helper
// installs itself as the popup's open handler and calls the handler it found there, so helpers and
// the window's own handler run in a chain, the last made first.
#pragma once

#include <QMenu>
#include <functional>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/runtime/papi_plugins.h"
#include "library/list/library_list_frame.h"

namespace quorix {

// A popup menu with one open handler, which runs before the menu shows.
class TPopupMenu : public QMenu {
 public:
  explicit TPopupMenu(QWidget* parent = nullptr);
  std::function<void()> OnPopup;
};

struct ILibraryMenuHost : virtual IInterface {
  static constexpr TGUID iid = "{123CC08F-821C-48E4-A304-622C0858CA1F}"_guid;
  virtual TPopupMenu* getPopupMenu() = 0;
  // The menu that receives the entries.
  virtual QMenu* getMenuItem() = 0;
};

struct ILibraryPluginsMenuHost : virtual ILibraryMenuHost {
  static constexpr TGUID iid = "{4C7BF0B7-4BE9-4ADF-82A3-78CE789F44DA}"_guid;
  // The selected item's automation object, nil when none.
  virtual IPtr<IInterface> getItem() = 0;
  // The shown folder's directory-item object.
  virtual IPtr<IInterface> getFolder() = 0;
};

// An identifier of its own: the sort host is no plain menu host.
struct ILibrarySortMenuHost : virtual ILibraryMenuHost {
  static constexpr TGUID iid = "{D0F460E5-C143-43F5-BBA4-7543C2571F5F}"_guid;
  virtual ILibrarySortTarget* getSortTarget() = 0;
};

struct TPluginsMenuRec {
  QAction* pmMenuItem = nullptr;
  IPtr<ILibraryPlugin> pmPlugIn;
  std::int32_t pmIndex = 0;
};

class CPluginsMenu : public TSafeInterfacedObject {
 public:
  explicit CPluginsMenu(ILibraryPluginsMenuHost* host);
  ~CPluginsMenu() override;
  std::size_t entryCount() const { return _items.size(); }

 private:
  void popup();
  void clearItems();
  void click(QAction* action);

  IPtr<ILibraryPluginsMenuHost> _host;
  std::vector<TPluginsMenuRec> _items;
  std::function<void()> _on_popup;
};

class CSortMenu : public TSafeInterfacedObject {
 public:
  explicit CSortMenu(ILibrarySortMenuHost* host);
  ~CSortMenu() override;

 private:
  void popup();
  void clearItems();

  IPtr<ILibrarySortMenuHost> fHost;
  std::function<void()> fOldOnPopup;
  std::vector<QAction*> fMenuItems;
};

IPtr<IInterface> CreateLibraryPluginsMenu(ILibraryPluginsMenuHost* host);
IPtr<IInterface> CreateLibrarySortMenu(ILibrarySortMenuHost* host);

}  // namespace quorix
