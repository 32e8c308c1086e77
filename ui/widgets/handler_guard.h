// Nothing a window handler raises may leave it into Qt's event loop: it goes to the exception log
// (silent aborts pass unnoticed), and the program goes on.
#pragma once

#include <exception>
#include <utility>

#include "core/base/exception_log.h"

namespace quorix {

template <class F>
void RunGuarded(F&& work) noexcept {
  try {
    std::forward<F>(work)();
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace quorix
