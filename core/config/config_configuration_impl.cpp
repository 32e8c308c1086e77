/*
 * Keeps the bound variables in two nested maps under case-folded names, so a reader and a writer
 * walk the same entries in the same order.
 */
#include "core/config/config_configuration_impl.h"

#include "core/base/sys_utils.h"

namespace quorix {

bool CConfiguration::bind(void* variable, const std::string& section, const std::string& key,
                          TVariableKind kind, IVariableConverter* converter) {
  // An existing section keeps the spelling of its first bind: after "View", a bind under "VIEW"
  // joins it and visitors still get "View".
  TSection& s = _sections.try_emplace(AnsiFoldCase(section), TSection{section, {}}).first->second;
  TVariableEntry entry{kind, variable, converter, nullptr};
  if (kind == TVariableKind::varSettings) entry.veInstance = static_cast<IInterface*>(variable);
  return s.keys.try_emplace(AnsiFoldCase(key), TKey{key, std::move(entry)}).second;
}

void CConfiguration::process(IConfigurationVisitor* visitor) {
  for (auto& [folded, section] : _sections) {
    for (auto& [foldedKey, key] : section.keys) {
      try {
        visitor->visit(key.entry.veVariable, section.name, key.name, key.entry.veKind,
                       key.entry.veConverter.get());
      } catch (const std::exception&) {
        // One entry that cannot be read or written does not stop the others.
      }
    }
  }
}

IPtr<IConfiguration> CreateConfiguration() {
  return make<CConfiguration>();
}

}  // namespace quorix
