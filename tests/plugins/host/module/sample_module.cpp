// A plug-in module for the loader's tests; SAMPLE_KIND picks how it behaves.
#include <stdexcept>

#include "automation/base/automated_object.h"
#include "core/runtime/papi_host.h"

// Counted up by each finalisation; the test reads it by symbol.
extern "C" __attribute__((visibility("default"))) int quorix_sample_finalized;
int quorix_sample_finalized = 0;

namespace quorix {
namespace {

// 0: a plug-in, 1: wrong ABI, 2: create raises, 3: create gives nothing, 4: an object of no protocol.
#ifndef SAMPLE_KIND
#define SAMPLE_KIND 0
#endif

class TSamplePlugin final : public Implements<TAutomatedObject, IPlugin, INPlugin, INPlugin_finalize> {
 public:
  TSamplePlugin() : Implements(IPlugin::iid) {}
  HRESULT getName(std::string& name) override {
    name = "sample";
    return S_OK;
  }
  std::int32_t twice(std::int32_t value) { return 2 * value; }
  void finalize(IApplication*) override { ++quorix_sample_finalized; }

 protected:
  const TDispatchTable& dispatchTable() const override {
    static const TDispatchTable table = TDispatchTable().method("twice", &TSamplePlugin::twice);
    return table;
  }
};

class TNothing final : public TSafeInterfacedObject {};

IInterface* Create() {
  if constexpr (SAMPLE_KIND == 2) throw std::runtime_error("broken");
  if constexpr (SAMPLE_KIND == 3) return nullptr;
  IPtr<IInterface> made;
  if constexpr (SAMPLE_KIND == 4) {
    made = make<TNothing>();
  } else {
    made = static_cast<IPlugin*>(make<TSamplePlugin>());
  }
  return made.detach();
}

const TPluginModuleEntry kEntry = {SAMPLE_KIND == 1 ? 7 : QUORIX_PLUGIN_ABI, "sample", "1.2", &Create};

}  // namespace
}  // namespace quorix

extern "C" __attribute__((visibility("default"))) const quorix::TPluginModuleEntry* quorix_plugin_entry() {
  return &quorix::kEntry;
}
