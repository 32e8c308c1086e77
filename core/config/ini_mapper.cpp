/*
 * Forwards each typed read and write to another INI, under a section and key chosen by a mapper.
 * The caller's section and key both go to mapSection and to mapKey, so either result may depend on
 * the whole pair. Values and defaults pass through unchanged and the wrapper keeps no copy of
 * them. The two factories build the wrapper and the nested-section mapper that can be given to it.
 */
#include "core/config/ini_mapper.h"

namespace quorix {

void CINIMapping::writeInteger(const std::string& section, const std::string& key, std::int32_t value) {
  _ini->writeInteger(_mapper->mapSection(section, key), _mapper->mapKey(section, key), value);
}

void CINIMapping::writeBool(const std::string& section, const std::string& key, bool value) {
  _ini->writeBool(_mapper->mapSection(section, key), _mapper->mapKey(section, key), value);
}

void CINIMapping::writeFloat(const std::string& section, const std::string& key, double value) {
  _ini->writeFloat(_mapper->mapSection(section, key), _mapper->mapKey(section, key), value);
}

void CINIMapping::writeString(const std::string& section, const std::string& key, const std::string& value) {
  _ini->writeString(_mapper->mapSection(section, key), _mapper->mapKey(section, key), value);
}

void CINIMapping::writeDateTime(const std::string& section, const std::string& key, TDateTime value) {
  _ini->writeDateTime(_mapper->mapSection(section, key), _mapper->mapKey(section, key), value);
}

// With the mapper from CreateNestedSectionMapper("Main"), reading key Width of section Desktop
// asks the wrapped INI for key Desktop.Width of section Main.
std::int32_t CINIMapping::readInteger(const std::string& section, const std::string& key, std::int32_t def) {
  return _ini->readInteger(_mapper->mapSection(section, key), _mapper->mapKey(section, key), def);
}

bool CINIMapping::readBool(const std::string& section, const std::string& key, bool def) {
  return _ini->readBool(_mapper->mapSection(section, key), _mapper->mapKey(section, key), def);
}

double CINIMapping::readFloat(const std::string& section, const std::string& key, double def) {
  return _ini->readFloat(_mapper->mapSection(section, key), _mapper->mapKey(section, key), def);
}

std::string CINIMapping::readString(const std::string& section, const std::string& key,
                                    const std::string& def) {
  return _ini->readString(_mapper->mapSection(section, key), _mapper->mapKey(section, key), def);
}

TDateTime CINIMapping::readDateTime(const std::string& section, const std::string& key, TDateTime def) {
  return _ini->readDateTime(_mapper->mapSection(section, key), _mapper->mapKey(section, key), def);
}

// The mapper turns the caller's names into stored ones and offers no way back, so stored names
// cannot be listed as the caller would know them.
std::vector<std::string> CINIMapping::readSection(const std::string&) {
  return {};
}

std::vector<std::string> CINIMapping::readSectionValues(const std::string&) {
  return {};
}

std::vector<std::string> CINIMapping::readSections() {
  return {};
}

// Under a nested mapper the caller's sections share one stored section, so erasing that would take
// the other sections' entries too.
void CINIMapping::eraseSection(const std::string&) {}

// Reads and writes go through both objects, so neither may be null.
IPtr<IINI> CreateINIMapping(IINI* ini, IINIMapper* mapper) {
  return make<CINIMapping>(ini, mapper);
}

IPtr<IINIMapper> CreateNestedSectionMapper(const std::string& masterSection) {
  return make<CNestedSectionMapper>(masterSection);
}

}  // namespace quorix
