// The text of the failure behind the last failure status a call of the plug-in and automation
// interfaces returned on this thread: a status alone cannot say why a file could not be written.
// A call that fails sets it; the caller that shows the failure takes it.
#pragma once

#include <string>
#include <utility>

namespace quorix {

namespace detail {
inline thread_local std::string errorInfo;
}

inline void SetErrorInfo(std::string text) {
  detail::errorInfo = std::move(text);
}

// The text and clears it; empty when the failure left none.
inline std::string TakeErrorInfo() {
  return std::exchange(detail::errorInfo, {});
}

}  // namespace quorix
