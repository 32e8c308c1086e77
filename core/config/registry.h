// The settings store that stands in for the registry. It has two scopes, the system's (read only)
// and the user's. The key Software\<maker>\<name> and everything below it live in the INI file
// <maker>/<name>.ini of the scope's folder (platform/registry_folders.h): the values of the key
// itself in the section <name>, those of a subkey in the section named by its path below the key
// ("desktop\toolbars"). Key names, like value names, are compared ignoring case.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/config/debug_switches.h"
#include "core/config/ini_files.h"

namespace quorix {

// The two scopes of the store.
enum class HKEY : std::uint8_t { LocalMachine, CurrentUser };
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;

class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

// One key of the store as an INI: its sections are the key's subkeys (the section "" is the key
// itself), their entries the values. Reads see the store as it was when the object was made, with
// the object's own changes; updateFile stores the changes into the file as it is then, so two
// objects over one store do not undo each other's work. Writing into the system's scope raises
// ERegistryException.
class TRegistryIniFile final : public TCustomIniFile {
 public:
  // Raises ERegistryException when keyPath names no key of the store: it must be
  // Software\<maker>\<name>, optionally followed by subkeys, none of them empty, "." or "..", or
  // holding "/". A store file that exists but cannot be read raises EFOpenError.
  TRegistryIniFile(HKEY root, const std::string& keyPath);
  // Stores changes still pending; a failure then is dropped (call updateFile to see it).
  ~TRegistryIniFile() override;

  std::string readString(const std::string& section, const std::string& key, const std::string& def) override;
  void writeString(const std::string& section, const std::string& key, const std::string& value) override;
  std::vector<std::string> readSection(const std::string& section) override;
  std::vector<std::string> readSections() override;
  std::vector<std::string> readSectionValues(const std::string& section) override;
  void eraseSection(const std::string& section) override;
  void deleteKey(const std::string& section, const std::string& key) override;
  bool valueExists(const std::string& section, const std::string& key) override;
  // Raises EFCreateError when the user's store cannot be written.
  void updateFile() override;

  HKEY getRoot() const noexcept { return _root; }
  // The store's file.
  const std::string& getFileName() const noexcept { return _fileName; }

 private:
  struct TChange {
    enum { write, deleteKey, eraseKey } kind;
    std::string section;  // in the file
    std::string key;
    std::string value;
  };

  // The file section holding the values of the subkey `section` of this key.
  std::string fileSection(const std::string& section) const;
  void checkWritable(const std::string& key) const;
  static void apply(TMemIniFile& ini, const TChange& change);

  HKEY _root;
  std::string _fileName;
  std::string _name;                  // the store's name: the section of its own values
  std::vector<std::string> _subkeys;  // the path of this key below the store's key
  std::unique_ptr<TMemIniFile> _view;
  std::vector<TChange> _changes;
};

// The value `name` of the key, when the key and the value exist.
std::optional<std::string> ReadRegistryValue(HKEY root, const std::string& keyPath, const std::string& name);
// Deletes the key with its subkeys and values; false when the scope is the system's (which is
// read only) or the key names nothing that could be deleted.
bool DeleteRegistryKey(HKEY root, const std::string& keyPath);

// The debug switches' reader over the store: a value is an integer text (decimal, or hexadecimal
// after "0x"), anything else counts as missing, and a store that cannot be read as empty.
IPtr<IDebugValueReader> CreateRegistryDebugValueReader();

}  // namespace quorix
