// The configuration: the table of bound variables, sorted by section and key (ignoring case).
#pragma once

#include <map>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"

namespace quorix {

struct TVariableEntry {
  TVariableKind veKind;
  void* veVariable;  // not owned
  IPtr<IVariableConverter> veConverter;
  // For varSettings: the bound interface, held so that it outlives the configuration's walks.
  IPtr<IInterface> veInstance;
};

class CConfiguration final : public Implements<TSafeInterfacedObject, IConfiguration> {
 public:
  bool bind(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
            IVariableConverter* converter) override;
  void process(IConfigurationVisitor* visitor) override;

 private:
  struct TKey {
    std::string name;
    TVariableEntry entry;
  };
  struct TSection {
    std::string name;
    std::map<std::string, TKey> keys;  // by folded name
  };
  std::map<std::string, TSection> _sections;  // by folded name
};

IPtr<IConfiguration> CreateConfiguration();

}  // namespace quorix
