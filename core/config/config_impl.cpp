/*
 * Moves a configuration's values between the bound variables and an INI file or a registry key.
 * The INI class forwards its calls to the file object it owns, so both stores are handled alike. A
 * load or save derives a path or key from the name, opens the store and hands it to one routine,
 * which walks the configuration with a reader or a writer. Saving to a file reads the existing
 * contents first and redirects the object to the path to be written before the walk.
 */
#include "core/config/config_impl.h"

#include <filesystem>

#include "core/base/save_file.h"
#include "core/config/config_processor_impl.h"
#include "platform/program_files.h"

namespace quorix {

void CCustomINI::writeInteger(const std::string& section, const std::string& key, std::int32_t value) {
  _iniFile->writeInteger(section, key, value);
}

void CCustomINI::writeBool(const std::string& section, const std::string& key, bool value) {
  _iniFile->writeBool(section, key, value);
}

void CCustomINI::writeFloat(const std::string& section, const std::string& key, double value) {
  _iniFile->writeFloat(section, key, value);
}

void CCustomINI::writeString(const std::string& section, const std::string& key, const std::string& value) {
  _iniFile->writeString(section, key, value);
}

void CCustomINI::writeDateTime(const std::string& section, const std::string& key, TDateTime value) {
  _iniFile->writeDateTime(section, key, value);
}

std::int32_t CCustomINI::readInteger(const std::string& section, const std::string& key, std::int32_t def) {
  return _iniFile->readInteger(section, key, def);
}

bool CCustomINI::readBool(const std::string& section, const std::string& key, bool def) {
  return _iniFile->readBool(section, key, def);
}

double CCustomINI::readFloat(const std::string& section, const std::string& key, double def) {
  return _iniFile->readFloat(section, key, def);
}

std::string CCustomINI::readString(const std::string& section, const std::string& key,
                                   const std::string& def) {
  return _iniFile->readString(section, key, def);
}

TDateTime CCustomINI::readDateTime(const std::string& section, const std::string& key, TDateTime def) {
  return _iniFile->readDateTime(section, key, def);
}

std::vector<std::string> CCustomINI::readSection(const std::string& section) {
  return _iniFile->readSection(section);
}

std::vector<std::string> CCustomINI::readSectionValues(const std::string& section) {
  return _iniFile->readSectionValues(section);
}

std::vector<std::string> CCustomINI::readSections() {
  return _iniFile->readSections();
}

void CCustomINI::eraseSection(const std::string& section) {
  _iniFile->eraseSection(section);
}

void CCustomINI::updateFile() {
  _iniFile->updateFile();
}

IPtr<IINI> CreateFileINI(const std::string& fileName) {
  return make<CCustomINI>(std::make_unique<TMemIniFile>(fileName));
}

IPtr<IINI> CreateRegistryINI(HKEY root, const std::string& keyPath) {
  return make<CCustomINI>(std::make_unique<TRegistryIniFile>(root, keyPath));
}

namespace {

void Process(IConfiguration* configuration, IINI* ini, bool reading) {
  if (reading) {
    // The temporary reader lives until the end of this statement, so it outlasts the walk that
    // uses its raw pointer.
    configuration->process(CreateINIReader(ini).get());
  } else {
    const IPtr<CINIWriter> writer = CreateINIWriter(ini);
    configuration->process(writer.get());
    // Runs after the last entry has been visited. The walk drops an exception thrown for one
    // entry, but this call is outside it, so a failure here reaches whoever asked for the save.
    writer->complete();
  }
}

}  // namespace

std::string GetConfigurationKey(const std::string& name) {
  return "Software\\Orvek\\" + (name.empty() ? platform::ProgramName() : name);
}

void LoadConfigurationFromRegistry(IConfiguration* configuration, const std::string& name) {
  // The user's values win: they are read last.
  Process(configuration, CreateRegistryINI(HKEY_LOCAL_MACHINE, GetConfigurationKey(name)).get(), true);
  Process(configuration, CreateRegistryINI(HKEY_CURRENT_USER, GetConfigurationKey(name)).get(), true);
}

void SaveConfigurationToRegistry(IConfiguration* configuration, const std::string& name) {
  Process(configuration, CreateRegistryINI(HKEY_CURRENT_USER, GetConfigurationKey(name)).get(), false);
}

void DeleteConfigurationFromRegistry(const std::string& name) {
  // The system's store is read only; only the user's values go.
  DeleteRegistryKey(HKEY_LOCAL_MACHINE, GetConfigurationKey(name));
  DeleteRegistryKey(HKEY_CURRENT_USER, GetConfigurationKey(name));
}

// A given name is returned unchanged for reading and writing alike. Only an empty name can give
// two different paths: a program named "Tool" looks for "Tool.ini" in the place for reading or the
// place for writing.
std::string GetConfigurationINIPath(const std::string& name, bool forReading) {
  if (!name.empty()) return name;
  const std::string file = platform::ProgramName() + ".ini";
  return forReading ? platform::BesideProgramForReading(file) : platform::BesideProgramForWriting(file);
}

// Leftovers are looked for at the writing path, because a save puts its file there, while the
// values come from the reading path.
void LoadConfigurationFromINI(IConfiguration* configuration, const std::string& name) {
  // Read at start-up: what a save of the file killed in an earlier run left beside it goes now.
  RemoveStaleTemporaries(GetConfigurationINIPath(name, false));
  Process(configuration, CreateFileINI(GetConfigurationINIPath(name, true)).get(), true);
}

void SaveConfigurationToINI(IConfiguration* configuration, const std::string& name) {
  SaveConfigurationToINI(configuration, GetConfigurationINIPath(name, true),
                         GetConfigurationINIPath(name, false));
}

void SaveConfigurationToINI(IConfiguration* configuration, const std::string& readFrom,
                            const std::string& writeTo) {
  // Start from what the file holds, so that entries nobody bound survive the save.
  auto file = std::make_unique<TMemIniFile>(readFrom);
  // The constructor has already read the old entries, so the new name affects only where they are
  // written. This must come before the move below, which leaves file empty.
  file->setFileName(writeTo);
  const IPtr<IINI> ini = make<CCustomINI>(std::move(file));
  Process(configuration, ini.get(), false);
}

void DeleteConfigurationINI(const std::string& name) {
  std::error_code ec;
  // With the error_code overload a file that is missing or cannot be removed raises nothing, and
  // the result is dropped. Only the copy that a load would read is removed.
  std::filesystem::remove(GetConfigurationINIPath(name, true), ec);
}

}  // namespace quorix
