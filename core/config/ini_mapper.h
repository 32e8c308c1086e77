// An IINI that stores into another under other names: every read and write asks a mapper for the
// section and the key to use. The nested-section mapper puts a whole configuration into one
// section of another file: (section S, key K) becomes the key S.K of its master section.
#pragma once

#include <string>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"

namespace quorix {

class CINIMapping final : public Implements<TSafeInterfacedObject, IINI> {
 public:
  CINIMapping(IINI* ini, IINIMapper* mapper) : _ini(ini), _mapper(mapper) {}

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
  // A mapping cannot list or erase: these give nothing and do nothing.
  std::vector<std::string> readSection(const std::string& section) override;
  std::vector<std::string> readSectionValues(const std::string& section) override;
  std::vector<std::string> readSections() override;
  void eraseSection(const std::string& section) override;
  void updateFile() override { _ini->updateFile(); }

 private:
  IPtr<IINI> _ini;
  IPtr<IINIMapper> _mapper;
};

class CNestedSectionMapper final : public Implements<TSafeInterfacedObject, IINIMapper> {
 public:
  explicit CNestedSectionMapper(std::string masterSection) : fMasterSection(std::move(masterSection)) {}

  std::string mapSection(const std::string&, const std::string&) override { return fMasterSection; }
  std::string mapKey(const std::string& section, const std::string& key) override {
    return section + "." + key;
  }

 private:
  std::string fMasterSection;
};

IPtr<IINI> CreateINIMapping(IINI* ini, IINIMapper* mapper);
IPtr<IINIMapper> CreateNestedSectionMapper(const std::string& masterSection);

}  // namespace quorix
