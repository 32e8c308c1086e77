/*
 * Raises the failure that every refused TVariant::as conversion ends in.
 */
#include "automation/base/variant.h"

namespace quorix {

void TVariant::mismatch() {
  throw EAutomationError(DISP_E_TYPEMISMATCH, "Несовместимый тип аргумента");
}

}  // namespace quorix
