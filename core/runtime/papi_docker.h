// The plug-in API's docked windows: a plug-in asks the application's user interface for a docker
// (a tool window of the main window) and puts a window of its own into it. Windows cross this
// boundary as ids of the widget handle registry, never as pointers.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

// An id of the widget handle registry; 0 is no window.
using TWindowHandle = std::uint32_t;

struct IDocker : virtual IInterface {
  static constexpr TGUID iid = "{369FD2EB-CC63-4338-844A-A5C9CD6BA447}"_guid;
  virtual HRESULT getCaption(std::u16string& caption) = 0;
  // A word-sized Boolean: -1 shown, 0 hidden.
  virtual HRESULT getVisible(std::int16_t& visible) = 0;
  virtual HRESULT getClientHandle(TWindowHandle& window) = 0;
  virtual HRESULT getSiteHandle(TWindowHandle& window) = 0;
  virtual HRESULT setCaption(const std::u16string& caption) = 0;
  virtual HRESULT setVisible(std::int16_t visible) = 0;
  virtual HRESULT setClientHandle(TWindowHandle window) = 0;
};

struct IDockerList : virtual IInterface {
  static constexpr TGUID iid = "{DF66A650-3009-4DC7-95C9-6C25A82ABDB1}"_guid;
  virtual HRESULT add(IPtr<IDocker>& docker) = 0;
  // The docker whose caption equals the name exactly, or none.
  virtual HRESULT find(const std::u16string& name, IPtr<IDocker>& docker) = 0;
};

// What the docked windows need of the user-interface object.
struct IUserInterface : virtual IInterface {
  static constexpr TGUID iid = "{3F9CA54D-1D4C-4EBE-852C-BD6B53B5502D}"_guid;
  virtual HRESULT getDockers(IPtr<IDockerList>& dockers) = 0;
};

// A plug-in with a tool window: the main window finds the window's docker through it.
struct IDockerHook : virtual IInterface {
  static constexpr TGUID iid = "{40F7E156-F3BD-450B-B6A5-CB16FC734AD9}"_guid;
  virtual HRESULT getDocker(IPtr<IDocker>& docker) = 0;
};

// The built-in tool plug-ins the main window binds to its own Tools actions.
inline constexpr TGUID DimensionLayersPluginId = "{BA36D1FA-2DB4-4C7A-B6AC-43A375C6B607}"_guid;
inline constexpr TGUID FinderPluginId = "{AF6FEAF1-59B6-40CA-96EE-36AC0F0654DD}"_guid;
inline constexpr TGUID LightsPluginId = "{1E82F8B3-0607-4B05-9E9C-98048E8E4824}"_guid;

struct IApplication;

// Attaches a plug-in module to the host's application. Inside the program the module is the host,
// so both do nothing; they are the one place a module of its own would take the host's services.
inline void HookApplication(IApplication*) {}
inline void UnhookApplication(IApplication*) {}

}  // namespace quorix
