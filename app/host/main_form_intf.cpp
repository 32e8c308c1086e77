#include "app/host/main_form_intf.h"

namespace quorix {

namespace {
// The user-interface thread alone reads and writes it.
IMainForm* mainFormReference = nullptr;
}  // namespace

IMainForm* GetMainForm() noexcept {
  return mainFormReference;
}

void SetMainForm(IMainForm* mainForm) noexcept {
  mainFormReference = mainForm;
}

}  // namespace quorix
