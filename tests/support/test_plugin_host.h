// A plug-in host holding the plug-ins a test adds; installed as the process-wide host while it lives.
#pragma once

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/runtime/plugin_host_intf.h"

namespace quorix::test {

// Holds plug-ins in an interface list and hands out iterators built over that same list, not over
// a copy. A small guard struct creates one such host and registers it globally for its own
// lifetime, so plug-ins added through the guard's host are what code asking for the global host
// finds.
class TTestHost final : public Implements<TSafeInterfacedObject, IPluginHost> {
 public:
  void add(IInterface* plugin) override { _plugins->add(plugin); }
  void addAll(IIterable<IInterface>* plugins) override {
    for (const IPtr<IInterface>& plugin : *plugins) add(plugin.get());
  }
  void removeAll() override { _plugins->clear(); }
  IPtr<IIterator<IInterface>> getPlugins() override {
    return make<CListIterator<IInterface>>(IPtr<IIterable<IInterface>>(_plugins));
  }

 private:
  IPtr<IList<IInterface>> _plugins = make<CInterfaceList<IInterface>>();
};

struct THostInstalled {
  IPtr<IPluginHost> host = make<TTestHost>();
  THostInstalled() { SetPluginHost(host.get()); }
  // The destructor body runs before the member is released, so the global pointer is cleared while
  // the host still exists.
  ~THostInstalled() { SetPluginHost(nullptr); }
  THostInstalled(const THostInstalled&) = delete;
  THostInstalled& operator=(const THostInstalled&) = delete;
};

}  // namespace quorix::test
