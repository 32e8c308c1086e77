// The docker list and docker a plug-in's tool window sees, over a real tool docker, for tests of
// docked plug-in windows.
#pragma once

#include <string>

#include "core/base/interfaced_objects.h"
#include "core/runtime/papi_docker.h"
#include "tests/support/fake_application.h"
#include "ui/docking/tool_dockers.h"

namespace quorix::test {

class TFakeToolDocker final : public Implements<TSafeInterfacedObject, IDocker> {
 public:
  TToolDocker form;
  HRESULT getCaption(std::u16string& caption) override {
    caption = form.caption().toStdU16String();
    return S_OK;
  }
  HRESULT getVisible(std::int16_t& visible) override {
    visible = form.docker_visible() ? -1 : 0;
    return S_OK;
  }
  HRESULT getClientHandle(TWindowHandle& window) override {
    window = form.client_handle();
    return S_OK;
  }
  HRESULT getSiteHandle(TWindowHandle& window) override {
    window = form.site_handle();
    return S_OK;
  }
  HRESULT setCaption(const std::u16string& caption) override {
    form.setCaption(QString::fromStdU16String(caption));
    return S_OK;
  }
  HRESULT setVisible(std::int16_t visible) override {
    form.set_docker_visible(visible != 0);
    return S_OK;
  }
  HRESULT setClientHandle(TWindowHandle window) override {
    form.set_client_handle(window);
    return S_OK;
  }
};

// An application without a project whose docker list makes a new tool docker for every window.
class TFakeDockingApplication final : public Implements<TFakeApplication, IUserInterface, IDockerList> {
 public:
  IPtr<TFakeToolDocker> last;
  HRESULT getProject(IPtr<IInterface>& project) override {
    project = nullptr;
    return S_OK;
  }
  HRESULT getUserInterface(IPtr<IUserInterface>& ui) override {
    ui = this;
    return S_OK;
  }
  HRESULT getDockers(IPtr<IDockerList>& dockers) override {
    dockers = this;
    return S_OK;
  }
  HRESULT add(IPtr<IDocker>& docker) override {
    last = make<TFakeToolDocker>();
    docker = last;
    return S_OK;
  }
  HRESULT find(const std::u16string&, IPtr<IDocker>& docker) override {
    docker = nullptr;
    return S_OK;
  }
};

}  // namespace quorix::test
