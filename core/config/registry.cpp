/*
 * Keeps registry-style keys in INI files, one file per store, with subkeys as sections named by
 * their path. Opening a key checks its path, finds the file and loads it into a view that answers
 * the reads. A write or deletion is recorded in a list and applied to the view at once, so the
 * object sees its own changes before they are stored. updateFile replays the list on a freshly
 * loaded copy, saves that and makes it the new view. The free functions and the debug reader open
 * a short-lived key object for each call.
 */
#include "core/config/registry.h"

#include <charconv>
#include <filesystem>

#include "core/base/interfaced_objects.h"
#include "core/base/sys_utils.h"
#include "platform/registry_folders.h"

namespace quorix {

namespace fs = std::filesystem;

namespace {

// Empty pieces are dropped, so "desktop\toolbars\" gives two names and an empty path gives none.
// Callers that must refuse empty names have to test the text themselves, as the constructor does.
std::vector<std::string> SplitKeyPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string JoinKeyPath(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return path;
}

// Whether the path `inner` lies at or below `outer` (both split into key names).
bool StartsWithKeys(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
  // Comparing whole names keeps "desktop2" from counting as below "desktop". An empty outer path
  // contains everything.
  if (inner.size() < outer.size()) return false;
  for (std::size_t i = 0; i < outer.size(); ++i) {
    if (!AnsiSameText(inner[i], outer[i])) return false;
  }
  return true;
}

// The entry of folder named name ignoring case (key names ignore case), else name itself.
std::string ExistingName(const std::string& folder, const std::string& name) {
  std::error_code ec;
  // A folder that is missing or cannot be listed sets the error code, which ends the loop and
  // leaves the name as given; that is what a store not yet created needs.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (AnsiSameText(entry, name)) return entry;
  }
  return name;
}

// The maker and store names become parts of a file path, where a "/" or ".." would lead to another
// folder.
bool IsValidKeyName(const std::string& name) {
  return name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

TRegistryIniFile::TRegistryIniFile(HKEY root, const std::string& keyPath) : _root(root) {
  const std::vector<std::string> parts = SplitKeyPath(keyPath);
  // A name left empty between separators, or before the first, names no key.
  const bool emptyName = keyPath.starts_with('\\') || keyPath.find("\\\\") != std::string::npos;
  // The size test has to precede the access to the first name, and the whole check has to precede
  // the building of the file path below.
  bool valid = !emptyName && parts.size() >= 3 && AnsiSameText(parts[0], "Software");
  for (const std::string& part : parts) valid = valid && IsValidKeyName(part);
  if (!valid) throw ERegistryException("Failed to open key '" + keyPath + "'");
  const std::string folder =
      root == HKEY_LOCAL_MACHINE ? platform::MachineRegistryFolder() : platform::UserRegistryFolder();
  // For "Software\Maker\App\desktop" the file is Maker/App.ini, the store's name is App and the
  // subkey path holds "desktop". An existing folder or file that differs only in letter case is
  // reused instead of a second one being created beside it.
  const std::string maker = folder + ExistingName(folder, parts[1]) + "/";
  _fileName = maker + ExistingName(maker, parts[2] + ".ini");
  _name = parts[2];
  _subkeys.assign(parts.begin() + 3, parts.end());
  _view = std::make_unique<TMemIniFile>(_fileName);
}

TRegistryIniFile::~TRegistryIniFile() {
  try {
    updateFile();
  } catch (const std::exception&) {
    // Destruction cannot report; callers that must know call updateFile first.
  }
}

// For a key opened at subkey "desktop", section "toolbars" gives "desktop\toolbars" and section ""
// gives "desktop". Only the store's own key with section "" leaves the path empty and falls back
// to the store's name.
std::string TRegistryIniFile::fileSection(const std::string& section) const {
  std::vector<std::string> path = _subkeys;
  for (std::string& part : SplitKeyPath(section)) path.push_back(std::move(part));
  return path.empty() ? _name : JoinKeyPath(path);
}

// Called before a change is recorded, so a refused one touches neither the list nor the view. A
// key in the system's scope therefore has nothing pending and updateFile leaves its file alone.
void TRegistryIniFile::checkWritable(const std::string& key) const {
  if (_root == HKEY_LOCAL_MACHINE) throw ERegistryException("Failed to set data for '" + key + "'");
}

// Used both for the view and for the reloaded store, so a change has the same effect on each.
void TRegistryIniFile::apply(TMemIniFile& ini, const TChange& change) {
  switch (change.kind) {
    case TChange::write:
      ini.writeString(change.section, change.key, change.value);
      break;
    case TChange::deleteKey:
      ini.deleteKey(change.section, change.key);
      break;
    case TChange::eraseKey: {
      // A key's subkeys are separate sections: erasing "desktop" has to remove "desktop\toolbars"
      // as well.
      const std::vector<std::string> erased = SplitKeyPath(change.section);
      for (const std::string& name : ini.readSections()) {
        if (StartsWithKeys(SplitKeyPath(name), erased)) ini.eraseSection(name);
      }
      break;
    }
  }
}

std::string TRegistryIniFile::readString(const std::string& section, const std::string& key,
                                         const std::string& def) {
  return _view->readString(fileSection(section), key, def);
}

void TRegistryIniFile::writeString(const std::string& section, const std::string& key,
                                   const std::string& value) {
  checkWritable(key);
  // The section is recorded under its name in the file, so the replay in updateFile needs no
  // further mapping.
  _changes.push_back(TChange{TChange::write, fileSection(section), key, value});
  apply(*_view, _changes.back());
}

std::vector<std::string> TRegistryIniFile::readSection(const std::string& section) {
  return _view->readSection(fileSection(section));
}

std::vector<std::string> TRegistryIniFile::readSections() {
  // The subkeys directly below this key, once each, in the order the file first names them.
  std::vector<std::string> names;
  for (const std::string& name : _view->readSections()) {
    const std::vector<std::string> path = SplitKeyPath(name);
    if (_subkeys.empty() && path.size() == 1 && AnsiSameText(path[0], _name)) continue;  // own values
    // Skips this key's own section and those outside it, which also guarantees that the name read
    // next exists.
    if (path.size() <= _subkeys.size() || !StartsWithKeys(path, _subkeys)) continue;
    // Only the next level counts: for the key "desktop", the section "desktop\toolbars\main"
    // yields "toolbars", even if no section "desktop\toolbars" exists.
    const std::string& child = path[_subkeys.size()];
    bool known = false;
    for (const std::string& n : names) known = known || AnsiSameText(n, child);
    if (!known) names.push_back(child);
  }
  return names;
}

std::vector<std::string> TRegistryIniFile::readSectionValues(const std::string& section) {
  return _view->readSectionValues(fileSection(section));
}

void TRegistryIniFile::eraseSection(const std::string& section) {
  checkWritable(section);
  _changes.push_back(TChange{TChange::eraseKey, fileSection(section), {}, {}});
  apply(*_view, _changes.back());
}

void TRegistryIniFile::deleteKey(const std::string& section, const std::string& key) {
  checkWritable(key);
  _changes.push_back(TChange{TChange::deleteKey, fileSection(section), key, {}});
  apply(*_view, _changes.back());
}

bool TRegistryIniFile::valueExists(const std::string& section, const std::string& key) {
  return _view->valueExists(fileSection(section), key);
}

void TRegistryIniFile::updateFile() {
  if (_changes.empty()) return;
  std::error_code ec;
  // A failure here is not reported on its own; saving the file below then has to deal with the
  // missing folder.
  fs::create_directories(fs::path(_fileName).parent_path(), ec);
  // Other writers may have changed the store since it was read: apply this object's changes to
  // the store as it is now.
  auto current = std::make_unique<TMemIniFile>(_fileName);
  // The replay keeps the order of the calls: a write after an erase of the same section survives,
  // one before it does not.
  for (const TChange& change : _changes) apply(*current, change);
  current->updateFile();
  // Cleared only after saving, so if that throws, the changes stay pending and a later call can
  // try again.
  _changes.clear();
  _view = std::move(current);
}

std::optional<std::string> ReadRegistryValue(HKEY root, const std::string& keyPath, const std::string& name) {
  TRegistryIniFile key(root, keyPath);
  // Tested first so that a value holding an empty text is returned as such and not taken for a
  // missing one.
  if (!key.valueExists(std::string(), name)) return std::nullopt;
  return key.readString(std::string(), name, std::string());
}

bool DeleteRegistryKey(HKEY root, const std::string& keyPath) {
  if (root == HKEY_LOCAL_MACHINE) return false;
  TRegistryIniFile key(root, keyPath);
  const std::vector<std::string> parts = SplitKeyPath(keyPath);
  // Three names mean the store itself. Its subkey sections do not start with the store's name, so
  // erasing by path would not reach them; the whole file goes instead. The key object has no
  // pending changes, so its destructor does not write the file again.
  if (parts.size() == 3) {
    std::error_code ec;
    return fs::remove(key.getFileName(), ec);
  }
  // Must be asked before the erase, which empties the view these reads use.
  const bool present = !key.readSections().empty() || !key.readSection(std::string()).empty();
  // The key itself: the values at its path and every subkey below it.
  key.eraseSection(std::string());
  key.updateFile();
  return present;
}

namespace {

class CRegistryDebugValueReader final : public Implements<TSafeInterfacedObject, IDebugValueReader> {
 public:
  std::optional<std::uint32_t> readValue(TRootKey root, const std::string& key,
                                         const std::string& name) override {
    std::optional<std::string> text;
    try {
      text = ReadRegistryValue(root == TRootKey::rkCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, key,
                               name);
    } catch (const std::exception&) {
      return std::nullopt;  // the switches are read at start-up, which nothing here may stop
    }
    if (!text) return std::nullopt;
    // A negative number keeps its bit pattern: -1 becomes 4294967295.
    if (const std::optional<std::int32_t> value = TextToInt(*text)) return static_cast<std::uint32_t>(*value);
    // A value of 32 bits above the signed range, written in decimal.
    std::uint32_t value = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be used up, so "12x" counts as missing instead of being read as 12, and
    // so does a number too large for 32 bits.
    if (result.ec != std::errc() || result.ptr != text->data() + text->size()) return std::nullopt;
    return value;
  }
};

}  // namespace

IPtr<IDebugValueReader> CreateRegistryDebugValueReader() {
  return make<CRegistryDebugValueReader>();
}

}  // namespace quorix
