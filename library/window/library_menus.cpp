/*
 * Fills the library popup each time it opens. Both helpers take over the popup's open handler on
 * construction, remove their previous entries and add fresh ones when it runs, then call the
 * handler they replaced; their destructors put that handler back. A chosen entry goes to the
 * plug-in that named it or sets the sort column. Since each helper gives back what it found, the
 * last one made must be destroyed first.
 */
#include "library/window/library_menus.h"

#include "core/runtime/generators.h"

namespace quorix {

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {
  // OnPopup is read at each opening, not bound here, so a helper can replace it later; an empty
  // one is skipped.
  connect(this, &QMenu::aboutToShow, this, [this] {
    if (OnPopup) OnPopup();
  });
}

// --- CPluginsMenu ---

CPluginsMenu::CPluginsMenu(ILibraryPluginsMenuHost* host) : _host(host) {
  TPopupMenu* menu = _host->getPopupMenu();
  _on_popup = std::move(menu->OnPopup);
  menu->OnPopup = [this] { popup(); };
}

CPluginsMenu::~CPluginsMenu() {
  clearItems();
  _host->getPopupMenu()->OnPopup = std::move(_on_popup);
}

void CPluginsMenu::clearItems() {
  for (TPluginsMenuRec& rec : _items) delete rec.pmMenuItem;
  _items.clear();
}

void CPluginsMenu::popup() {
  clearItems();
  const IPtr<IInterface> item = _host->getItem();
  const IPtr<IInterface> folder = _host->getFolder();
  QMenu* target = _host->getMenuItem();
  int position = 0;
  for (const IPtr<ILibraryPlugin>& plugin : CPlugins<ILibraryPlugin>::plugins()) {
    // A plug-in is asked for index 0, 1, 2 and on until it answers false, so one that answers true
    // twice gets two entries.
    for (std::int32_t index = 0;; ++index) {
      std::string caption;
      bool checked = false;
      try {
        if (!plugin->getMenuItem(item.get(), folder.get(), index, caption, checked)) break;
      } catch (...) {
        // A plug-in that fails ends its own entries; the next one is still asked.
        break;
      }
      auto* action = new QAction(QString::fromStdString(caption), target);
      action->setSeparator(caption == "-");
      action->setCheckable(checked);
      action->setChecked(checked);
      QObject::connect(action, &QAction::triggered, action, [this, action] { click(action); });
      const QList<QAction*> actions = target->actions();
      // With two entries made, position is 2 and the third goes before the action now third, which
      // keeps plug-in order above the popup's fixed entries.
      target->insertAction(position < actions.size() ? actions[position] : nullptr, action);
      ++position;
      _items.push_back({action, plugin, index});
    }
  }
  if (_on_popup) _on_popup();
}

void CPluginsMenu::click(QAction* action) {
  for (const TPluginsMenuRec& rec : _items) {
    if (rec.pmMenuItem != action) continue;
    try {
      // The selection is asked for at the click, while the plug-in gets back the index under which
      // it named the entry.
      rec.pmPlugIn->executeMenuItem(_host->getItem().get(), _host->getFolder().get(), rec.pmIndex);
    } catch (...) {
      // A plug-in's failure stays with the plug-in.
    }
    return;
  }
}

// --- CSortMenu ---

CSortMenu::CSortMenu(ILibrarySortMenuHost* host) : fHost(host) {
  TPopupMenu* menu = fHost->getPopupMenu();
  fOldOnPopup = std::move(menu->OnPopup);
  menu->OnPopup = [this] { popup(); };
}

CSortMenu::~CSortMenu() {
  clearItems();
  fHost->getPopupMenu()->OnPopup = std::move(fOldOnPopup);
}

void CSortMenu::clearItems() {
  for (QAction* action : fMenuItems) delete action;
  fMenuItems.clear();
}

void CSortMenu::popup() {
  clearItems();
  ILibrarySortTarget* target = fHost->getSortTarget();
  QMenu* menu = fHost->getMenuItem();
  const std::int32_t sortColumn = target->getSortColumn();
  for (std::int32_t index = 0; index < target->getColumnCount(); ++index) {
    auto* action = menu->addAction(QString::fromStdString(target->getColumnCaption(index)));
    action->setCheckable(true);
    action->setChecked(index == sortColumn);
    QObject::connect(action, &QAction::triggered, action,
                     [this, index] { fHost->getSortTarget()->setSortColumn(index); });
    fMenuItems.push_back(action);
  }
  if (fOldOnPopup) fOldOnPopup();
}

IPtr<IInterface> CreateLibraryPluginsMenu(ILibraryPluginsMenuHost* host) {
  return make<CPluginsMenu>(host);
}

IPtr<IInterface> CreateLibrarySortMenu(ILibrarySortMenuHost* host) {
  return make<CSortMenu>(host);
}

}  // namespace quorix
