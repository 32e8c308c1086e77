/*
 * Connects the editor's dialog slots to the kept dialog forms. Each run puts its context and data
 * into the form, shows it modally and takes the context out again. Edits reach the caller through
 * a change handler while the dialog is still open, not through the return value.
 */
#include "editor/editor_dialogs.h"

#include <QDialog>

#include "editor/dialogs.h"
#include "editor/forms/flat_form.h"
#include "editor/forms/project_info_form.h"
#include "editor/forms/room_properties_form.h"
#include "editor/partsed.h"
#include "prices/model/proj_inf.h"

namespace quorix {

namespace {

// The dialogs are made once and kept: the handlers that point into one run go with it.
template <typename Form>
class TChangeHandler {
 public:
  TChangeHandler(Form* form, std::function<void()> handler) : _form(form) {
    _form->setOnChange(std::move(handler));
  }
  // Also runs when the dialog throws, so the form is not left holding references into a stack
  // frame that is gone.
  ~TChangeHandler() { _form->setOnChange({}); }
  TChangeHandler(const TChangeHandler&) = delete;
  TChangeHandler& operator=(const TChangeHandler&) = delete;

 private:
  Form* _form;
};

// The results are sheet numbers of TFlatForm, where 1 is the coordinates sheet and has no
// counterpart here.
int FlatFormPage(TPropertiesPage page) {
  switch (page) {
    case TPropertiesPage::general:
      return 0;
    case TPropertiesPage::size:
      return 2;
    case TPropertiesPage::material:
      return 3;
  }
  return 0;
}

void ElementProperties(TContainer* container, TPartData data,
                       const std::function<TPartData(const TPartData&)>& apply) {
  TFlatForm* form = GetFlatForm();
  // This must precede setData, which reads the container's selection to fill the material frame.
  form->setContainer(container->getNProject());
  // What apply returns is loaded back, so the form shows the outcome and starts a new round of
  // edits.
  const TChangeHandler handler(form, [form, &apply] { form->setData(apply(form->getData())); });
  form->setData(data);
  form->exec();
  form->setContainer(nullptr);
}

bool RoomProperties(TContainer* container, const TRoomData& data, bool canApply,
                    const std::function<void(const TRoomData&)>& onChange) {
  TRoomPropertiesForm* form = GetRoomPropertiesForm();
  form->setRoom(container->getRoom());
  form->setCanApply(canApply);
  const TChangeHandler handler(form, [form, &onChange] { onChange(form->getData()); });
  form->setData(data);
  const bool ok = form->exec() == QDialog::Accepted;
  form->setRoom(nullptr);
  return ok;
}

bool ProjectInfo(TStreamable* info, bool canApply) {
  // A null pointer and an object of another type both end here, without a dialog.
  auto* projectInfo = dynamic_cast<TProjectInfo*>(info);
  if (!projectInfo) return false;
  TProjectInfoForm* form = GetProjectInfoForm();
  form->setCanApply(canApply);
  // "Помещение..." works on the whole room of the main window's current project.
  form->setRoomHandler([] {
    // The host is looked up at the click, so the command follows the project that is current then.
    if (IEditorHost* host = EditorHost())
      if (TPartsEditor* editor = host->getEditor()) editor->roomProperties(true, false, TFace::Bottom);
  });
  return form->editInfo(*projectInfo);
}

}  // namespace

void RegisterEditorDialogs() {
  SetEditorDialogs({&ElementProperties,
                    [](TPropertiesPage page) { GetFlatForm()->setPage(FlatFormPage(page)); },
                    &RoomProperties});
  SetDialogWindows({&ProjectInfo, {}});
}

void UnregisterEditorDialogs() {
  SetDialogWindows({});
  SetEditorDialogs({});
}

}  // namespace quorix
