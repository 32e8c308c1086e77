/*
 * Runs the library window in its template kind, either to pick a template for a new project or to
 * show a given file name.
 */
#include "app/dialogs/template_form.h"

#include "ui/forms/create_form.h"
#include "ui/forms/vcl_forms_overlay.h"

namespace quorix {

namespace {

TTemplateForm* gTemplateForm = nullptr;

}  // namespace

TTemplateForm::TTemplateForm(QWidget* parent) : TLibOpenForm(parent) {
  setObjectName("TemplateForm");
  setKind(TLibOpenFormKind::loTemplate);
}

TTemplateForm* GetTemplateForm() {
  return CreateFormOnce(gTemplateForm);
}

std::optional<std::string> ChooseProjectTemplate() {
  TTemplateForm* form = GetTemplateForm();
  // The window outlives the call, so a name left from its last use must be cleared.
  form->setFileName({});
  if (form->ShowModal() != mrOk) return std::nullopt;
  return form->getFileName();
}

bool ShowTemplateDialog(const std::string& fileName) {
  TTemplateForm* form = GetTemplateForm();
  form->setFileName(fileName);
  return form->ShowModal() == mrOk;
}

}  // namespace quorix
