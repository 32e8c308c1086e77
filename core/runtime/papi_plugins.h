// The plug-in interfaces of the older protocol: a plug-in that answers IPlugin has a name, and the
// editor's plug-in hooks derive from it. Their methods answer a COM-style status; OleCheck turns a
// failure status into an exception in the caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/interfaces.h"

namespace quorix {

// A failure status answered by a plug-in.
class EOleSysError : public Exception {
 public:
  explicit EOleSysError(HRESULT errorCode) : Exception(StatusText(errorCode)), _errorCode(errorCode) {}
  HRESULT getErrorCode() const noexcept { return _errorCode; }

 private:
  static std::string StatusText(HRESULT errorCode) {
    char text[48];
    std::snprintf(text, sizeof text, "The plug-in failed with status %08X",
                  static_cast<std::uint32_t>(errorCode));
    return text;
  }

  HRESULT _errorCode;
};

// Raises EOleSysError for a failure status (a negative one).
inline void OleCheck(HRESULT status) {
  if (status < 0) throw EOleSysError(status);
}

struct IPlugin : virtual IInterface {
  static constexpr TGUID iid = "{92B82A44-50E9-45C4-A7CC-3152B611444E}"_guid;
  virtual HRESULT getName(std::string& name) = 0;
};

// Told last when the editor has refreshed.
struct IViewRefreshedPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{82A90522-1011-4367-A1E8-A2F2B79C1D46}"_guid;
  virtual HRESULT viewRefreshed() = 0;
};

// Takes the project information command over; project is the current project's automation object.
struct IProjectPropertiesPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{F0FC0EB5-73D0-4E78-91BD-539E2B8D7897}"_guid;
  virtual HRESULT editProject(IInterface* project) = 0;
};

// A cut optimiser the reports window offers: its menu caption and its run on the project's
// automation object.
struct ICutPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{C8316FC8-43CA-4FC3-99D0-7693EAE1B967}"_guid;
  virtual HRESULT getCaption(std::string& text) = 0;
  virtual HRESULT execute(IInterface* project) = 0;
};

struct ISelectionChangedPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{DFC542F2-BD6D-49C1-AA13-D2B860C623E4}"_guid;
  virtual HRESULT selectionChanged(IInterface* selection) = 0;
};

// Told of an element the insert state has just made, added and selected, before it is placed.
struct ICreateNewElementPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{01E23840-9ABE-4923-974E-3854062E9FDA}"_guid;
  virtual HRESULT createNewElement(IInterface* entity) = 0;
};

}  // namespace quorix
