// The failure of an automation call: a status the caller can test and the inner failure's text.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/interfaces.h"

namespace quorix {

inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);

class EAutomationError : public Exception {
 public:
  EAutomationError(HRESULT status, const std::string& message) : Exception(message), _status(status) {}
  HRESULT getStatus() const noexcept { return _status; }

 private:
  HRESULT _status;
};

// Runs call; any failure inside comes out as EAutomationError with the given status (one that
// already is keeps its own).
template <class F>
decltype(auto) AutomationCall(HRESULT status, F&& call) {
  try {
    return call();
  } catch (const EAutomationError&) {
    throw;
  } catch (const std::exception& error) {
    throw EAutomationError(status, error.what());
  }
}

}  // namespace quorix
