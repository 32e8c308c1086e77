// The INI forms of the configuration and the loading and saving of a configuration: from the
// program's INI file (the files beside the program) or from the settings store, where the
// system's values are read first and the user's over them, and saving goes to the user's only.
#pragma once

#include <memory>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"
#include "core/config/registry.h"

namespace quorix {

// IINI over an INI file held in memory or over a key of the settings store.
class CCustomINI final : public Implements<TSafeInterfacedObject, IINI> {
 public:
  explicit CCustomINI(std::unique_ptr<TCustomIniFile> iniFile) : _iniFile(std::move(iniFile)) {}

  void writeInteger(const std::string& section, const std::string& key, std::int32_t value) override;
  void writeBool(const std::string& section, const std::string& key, bool value) override;
  void writeFloat(const std::string& section, const std::string& key, double value) override;
  void writeString(const std::string& section, const std::string& key, const std::string& value) override;
  void writeDateTime(const std::string& section, const std::string& key, TDateTime value) override;
  std::int32_t readInteger(const std::string& section, const std::string& key, std::int32_t def) override;
  bool readBool(const std::string& section, const std::string& key, bool def) override;
  double readFloat(const std::string& section, const std::string& key, double def) override;
  std::string readString(const std::string& section, const std::string& key, const std::string& def) override;
  TDateTime readDateTime(const std::string& section, const std::string& key, TDateTime def) override;
  std::vector<std::string> readSection(const std::string& section) override;
  std::vector<std::string> readSectionValues(const std::string& section) override;
  std::vector<std::string> readSections() override;
  void eraseSection(const std::string& section) override;
  void updateFile() override;

 private:
  std::unique_ptr<TCustomIniFile> _iniFile;
};

// An INI file read now (as TMemIniFile reads it) and written only by updateFile.
IPtr<IINI> CreateFileINI(const std::string& fileName);
// A key of the settings store (see TRegistryIniFile).
IPtr<IINI> CreateRegistryINI(HKEY root, const std::string& keyPath);

// "Software\Orvek\" followed by name, or by the program's name when name is empty.
std::string GetConfigurationKey(const std::string& name);
void LoadConfigurationFromRegistry(IConfiguration* configuration, const std::string& name);
// Raises when the user's store cannot be written.
void SaveConfigurationToRegistry(IConfiguration* configuration, const std::string& name);
void DeleteConfigurationFromRegistry(const std::string& name);

// The INI file of a configuration: name when given, else the program's name with ".ini" beside
// the program (forReading picks the copy that is read, else the place that is written).
std::string GetConfigurationINIPath(const std::string& name, bool forReading);
void LoadConfigurationFromINI(IConfiguration* configuration, const std::string& name);
// Raises EFCreateError when the file cannot be written.
void SaveConfigurationToINI(IConfiguration* configuration, const std::string& name);
// The same with the file whose other entries are kept read from one path and written to another
// (the copy beside the program that is read, and the place where it is written).
void SaveConfigurationToINI(IConfiguration* configuration, const std::string& readFrom,
                            const std::string& writeTo);
void DeleteConfigurationINI(const std::string& name);

}  // namespace quorix
