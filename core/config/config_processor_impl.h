// The visitors that move a configuration's variables to and from an IINI.
#pragma once

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"

namespace quorix {

class CINIProcessor : public Implements<TSafeInterfacedObject, IConfigurationVisitor> {
 public:
  explicit CINIProcessor(IINI* ini) : _ini(ini) {}

 protected:
  // Visits each published property of the object as a temporary variable under key.P; a
  // property that fails does not stop the others. Reading sets every property from the result.
  void visitProperties(TPublished& object, const std::string& section, const std::string& key, bool reading);

  IPtr<IINI> _ini;
};

// Fills the variables. The variable's value is the default: a missing entry, or one whose text
// does not convert, leaves it as it was.
class CINIReader final : public CINIProcessor {
 public:
  using CINIProcessor::CINIProcessor;
  void visit(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
             IVariableConverter* converter) override;
};

// Stores the variables. Floats are written in the general form with a point ("1.5", "1E-6"), a
// single-precision value widened first (0.1 is 0.100000001490116).
class CINIWriter final : public CINIProcessor {
 public:
  using CINIProcessor::CINIProcessor;
  // Stores the INI if complete was not called; a failure then is dropped.
  ~CINIWriter() override;

  void visit(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
             IVariableConverter* converter) override;
  // Stores the INI now (its updateFile), letting a failure through.
  void complete();

 private:
  bool _completed = false;
};

IPtr<CINIReader> CreateINIReader(IINI* ini);
IPtr<CINIWriter> CreateINIWriter(IINI* ini);

}  // namespace quorix
