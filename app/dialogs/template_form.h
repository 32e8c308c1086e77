// The template window: the library dialog fixed to project templates.
#pragma once

#include <optional>
#include <string>

#include "library/dialogs/lib_open_form.h"

namespace quorix {

class TTemplateForm final : public TLibOpenForm {
 public:
  explicit TTemplateForm(QWidget* parent = nullptr);
};

TTemplateForm* GetTemplateForm();

// A new project from a template: the window with its name cleared; the chosen template on OK.
std::optional<std::string> ChooseProjectTemplate();
// The window on the file name, for the automation: true when closed with OK.
bool ShowTemplateDialog(const std::string& fileName);

}  // namespace quorix
