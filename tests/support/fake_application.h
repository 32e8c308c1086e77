// An application object for tests of plug-ins and their windows: every call answers E_NOTIMPL until
// a test overrides it.
#pragma once

#include "core/base/interfaced_objects.h"
#include "core/runtime/papi_application.h"

namespace quorix::test {

// Gives one failure code as the answer of each method and holds no state, so a test derives from
// it and overrides just the calls its subject makes; TFakeDockingApplication does this for the
// project and the user interface. Arguments passed by reference are left as the caller had them. A
// caller must therefore look at the result before it reads one.
class TFakeApplication : public Implements<TSafeInterfacedObject, IApplication> {
 public:
  // The literal is unsigned and too large for a signed 32-bit HRESULT, hence the cast: 0x80004001
  // becomes -2147467263, and a negative result counts as a failure.
  static constexpr HRESULT NotImplemented = static_cast<HRESULT>(0x80004001u);

  HRESULT newProject() override { return NotImplemented; }
  HRESULT openProject() override { return NotImplemented; }
  HRESULT saveProject() override { return NotImplemented; }
  HRESULT saveProjectAs() override { return NotImplemented; }
  HRESULT centerView() override { return NotImplemented; }
  HRESULT messageBox(const std::string&, std::int32_t, std::int32_t&) override { return NotImplemented; }
  HRESULT browseLibrary(const std::string&, std::int32_t, std::int32_t, bool&) override {
    return NotImplemented;
  }
  HRESULT canClose(bool&) override { return NotImplemented; }
  HRESULT getProject(IPtr<IInterface>&) override { return NotImplemented; }
  HRESULT getUserInterface(IPtr<IUserInterface>&) override { return NotImplemented; }
  HRESULT getSettings(IPtr<ISettings>&) override { return NotImplemented; }
  HRESULT getVisible(bool&) override { return NotImplemented; }
  HRESULT getRegistryKey(std::string&) override { return NotImplemented; }
  HRESULT getPriceLists(IPtr<IInterface>&) override { return NotImplemented; }
  HRESULT setVisible(bool) override { return NotImplemented; }
  HRESULT getPluginList(IPtr<IPluginList>&) override { return NotImplemented; }
  HRESULT getProjectObject(IPtr<IInterface>&) override { return NotImplemented; }
};

}  // namespace quorix::test
