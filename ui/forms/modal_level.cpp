#include "ui/forms/modal_level.h"

namespace quorix {

namespace {
// The user-interface thread alone changes it.
int level = 0;
}  // namespace

void ModalStarted() noexcept {
  ++level;
}

void ModalFinished() noexcept {
  if (level > 0) --level;
}

int ModalLevel() noexcept {
  return level;
}

}  // namespace quorix
