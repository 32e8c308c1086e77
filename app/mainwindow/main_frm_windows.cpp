// The editor's move and rotate windows, kept to the scene's top left corner.
#include "app/mainwindow/main_frm.h"
#include "editor/windows/move_form.h"
#include "editor/windows/rotate_form.h"

namespace quorix {

namespace {

template <class TForm>
void ShowSnappedToScene(TForm* form, TPartsEditor* editor, QWidget* scene) {
  form->setEditor(editor);
  form->setMaster(scene);
  form->setCorner(snapLeftTop);
  form->show();
  form->raise();
}

}  // namespace

void TMainForm::ElementRotateExecute(QAction*) {
  if (_editor) ShowSnappedToScene(RotateForm(), _editor->partsEditor(), _scrollBox);
}

void TMainForm::ElementMoveExecute(QAction*) {
  if (_editor) ShowSnappedToScene(MoveForm(), _editor->partsEditor(), _scrollBox);
}

}  // namespace quorix
