/*
 * Keeps a list of recently used file names, shows it in a menu and moves it to and from a settings
 * store. Names pass through one normalising step on their way in, so the same file given in two
 * ways takes one place. The menu items are made once per slot when the list is bound and are only
 * refilled when the menu opens, so a change to the list needs no menu work. A click carries a slot
 * number, which is looked up in the list at that moment. Loading goes through the same adding step
 * as a newly opened file, and saving rewrites the whole section.
 */
#include "app/mainwindow/mru.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "core/base/sys_utils.h"

namespace quorix {

namespace {

constexpr std::string_view kCutMarker = ".../";
// A stored text longer than any path, or with control characters, names no file.
constexpr std::size_t kLongestPath = 4096;

std::string SectionOf(const std::string& id) {
  return "MRU." + id;
}

// Slots count from zero: with the default capacity the keys run from "MRU 0", the newest, to "MRU
// 4".
std::string KeyOf(int slot) {
  return "MRU " + std::to_string(slot);
}

// The cast matters where char is signed: bytes of UTF-8 letters would be negative and pass for
// control characters. Empty text is accepted, so load tests for that itself.
bool NamesAFile(std::string_view text) {
  if (text.size() > kLongestPath) return false;
  return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Works on the text alone once the name is absolute: "/a/b/../c" becomes "/a/c", and symbolic
// links are not followed. If the absolute form cannot be had, the name is kept as given.
std::string AbsoluteName(const std::string& fileName) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(fileName, error);
  if (error) return fileName;
  return absolute.lexically_normal().string();
}

std::string WithHook(const std::function<std::string(const std::string&)>& hook, const std::string& text) {
  return hook ? hook(text) : text;
}

// The folder text without its first folder: "/" alone becomes empty; a leading "/" stays, a
// leading cut marker gives way, and the marker stands where the folder was.
std::string CutFirstFolder(std::string folder) {
  if (folder == "/") return {};
  std::string root;
  if (folder.starts_with('/')) {
    root = "/";
    folder.erase(0, 1);
  }
  // An earlier pass left the marker. Dropping it first makes this pass cut a real folder:
  // "/.../ann/" becomes "/.../", not a second marker before "ann/".
  if (folder.starts_with(kCutMarker)) folder.erase(0, kCutMarker.size());
  const std::size_t slash = folder.find('/');
  folder = slash == std::string::npos ? std::string() : std::string(kCutMarker) + folder.substr(slash + 1);
  return root + folder;
}

}  // namespace

// Each pass gives up one more folder until the name fits or no folder is left. With limit 14,
// "/home/ann/plan.x" (16) becomes "/.../ann/plan.x" (15), then "/.../plan.x" (11). Sizes are in
// bytes, so non-ASCII names are cut sooner, and a file part longer than the limit is returned
// whole.
std::string ShortenMRUName(std::string_view fileName, std::size_t limit) {
  const std::size_t slash = fileName.rfind('/');
  std::string folder(slash == std::string_view::npos ? std::string_view() : fileName.substr(0, slash + 1));
  const std::string_view file = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::string rootMarker = "/" + std::string(kCutMarker);
  while (!folder.empty() && folder.size() + file.size() > limit) {
    // With no folder left to cut, the root slash goes first and the marker on the next pass.
    // CutFirstFolder would turn this text into "/", as if the file lay in the root.
    if (folder == rootMarker)
      folder = kCutMarker;
    else
      folder = CutFirstFolder(std::move(folder));
  }
  return folder + std::string(file);
}

CMRU::CMRU(std::string id, TMRUOpenFile onOpenFile, THooksSource hooks)
    : _id(std::move(id)), _onOpenFile(std::move(onOpenFile)), _hooks(hooks) {}

// The menu may outlive the list, and both its signal and the file items call back through this, so
// they must go first.
CMRU::~CMRU() {
  if (_aboutToShow) QObject::disconnect(_aboutToShow);
  freeMenuItems();
}

// An item that was already destroyed with its menu reads as null here, and deleting null does
// nothing.
void CMRU::freeMenuItems() {
  for (const QPointer<QAction>& item : _menuItems) delete item.data();
  _menuItems.clear();
}

// Rebinding first lets go of the old menu, then frees the old items, then builds new ones. The
// first menu among the objects the action was added to is taken. An action that is in no menu
// leaves the list unbound, though getMenuItem still returns it.
void CMRU::setMenuItem(QAction* item) {
  if (_aboutToShow) QObject::disconnect(_aboutToShow);
  _aboutToShow = {};
  _topMenuItem = nullptr;
  _menuItem = item;
  if (item) {
    for (QObject* each : item->associatedObjects()) {
      if (auto* menu = qobject_cast<QMenu*>(each)) {
        _topMenuItem = menu;
        break;
      }
    }
  }
  freeMenuItems();
  if (!_topMenuItem) return;
  _aboutToShow =
      QObject::connect(_topMenuItem, &QMenu::aboutToShow, _topMenuItem, [this] { refreshMenuItems(); });
  for (int slot = 0; slot < _capacity; ++slot) {
    auto* fileItem = new QAction(_topMenuItem);
    fileItem->setVisible(false);
    // The slot is captured, not the name, because the entry in a slot changes while the item
    // stays.
    QObject::connect(fileItem, &QAction::triggered, fileItem,
                     [this, slot] { itemClicked(static_cast<std::size_t>(slot)); });
    // Each item goes directly before the anchor, hence after the earlier ones, so slot 0 ends on
    // top.
    _topMenuItem->insertAction(_menuItem, fileItem);
    _menuItems.emplace_back(fileItem);
  }
}

void CMRU::refreshMenuItems() {
  for (std::size_t slot = 0; slot < _menuItems.size(); ++slot) {
    QAction* item = _menuItems[slot];
    if (!item) continue;
    if (slot < _items.size()) {
      char number[8];
      // The ampersand makes the digit the item's shortcut key: slot 0 gives "&1 ". Hexadecimal
      // keeps the number to one digit up to 15 entries.
      std::snprintf(number, sizeof number, "&%X ", static_cast<unsigned>(slot + 1));
      item->setText(QString::fromStdString(number + ShortenMRUName(_items[slot])));
      item->setVisible(true);
    } else {
      item->setVisible(false);
    }
  }
}

void CMRU::itemClicked(std::size_t slot) {
  if (slot >= _items.size() || !_onOpenFile) return;
  // The handler may change the list: it gets its own copy of the name.
  const std::string fileName = _items[slot];
  _onOpenFile(this, fileName);
}

// The old entry is erased before the insertion, so adding a file again moves it to the top and
// pushes nothing out: five entries become four, then five. Only a new name in a full list drops
// the oldest.
void CMRU::add(const std::string& fileName) {
  if (fileName.empty()) return;
  const std::string name = AbsoluteName(fileName);
  std::erase_if(_items, [&](const std::string& each) { return AnsiSameText(each, name); });
  _items.insert(_items.begin(), name);
  if (_items.size() > static_cast<std::size_t>(_capacity)) _items.resize(static_cast<std::size_t>(_capacity));
}

// Goes through the same normalising as add; otherwise a relative name would never match its stored
// entry.
void CMRU::remove(const std::string& fileName) {
  if (fileName.empty()) return;
  const std::string name = AbsoluteName(fileName);
  std::erase_if(_items, [&](const std::string& each) { return AnsiSameText(each, name); });
}

void CMRU::load(IINI* store) {
  if (!store) return;
  const std::string section = SectionOf(_id);
  const TRecentFilesHooks& hooks = _hooks();
  // Runs from the oldest slot to the newest because add puts each name on top; the other direction
  // would reverse the list. Entries already held are not cleared and end up below the loaded ones.
  for (int slot = _capacity - 1; slot >= 0; --slot) {
    const std::string stored = store->readString(section, KeyOf(slot), "");
    if (stored.empty() || !NamesAFile(stored)) continue;
    const std::string fileName = WithHook(hooks.read, stored);
    // A relative name would resolve against whatever folder the program started in.
    if (!NamesAFile(fileName) || !std::filesystem::path(fileName).is_absolute()) continue;
    add(fileName);
  }
}

void CMRU::save(IINI* store) {
  if (!store) return;
  const std::string section = SectionOf(_id);
  const TRecentFilesHooks& hooks = _hooks();
  // Clears the section first, so no key from an earlier save survives.
  store->eraseSection(section);
  for (int slot = 0; slot < _capacity; ++slot) {
    const std::size_t index = static_cast<std::size_t>(slot);
    const std::string fileName = index < _items.size() ? _items[index] : std::string();
    // Unused slots are written empty, without calling the hook, and load skips them.
    store->writeString(section, KeyOf(slot), fileName.empty() ? fileName : WithHook(hooks.write, fileName));
  }
  store->updateFile();
}

IPtr<IMRU> CreateMRU(const std::string& id, TMRUOpenFile onOpenFile) {
  return make<CMRU>(id, std::move(onOpenFile));
}

}  // namespace quorix
