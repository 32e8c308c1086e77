/*
 * Asks for a template name in a small dialog and lets OK be pressed just while ValidSchemeName
 * accepts the text. The caller sets a starting name, runs the dialog and reads the name with
 * getSchemeName.
 */
#include "editor/forms/material_scheme_name_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/forms/material_schemes.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TMaterialSchemeNameForm* gMaterialSchemeNameForm = nullptr;

}  // namespace

TMaterialSchemeNameForm::TMaterialSchemeNameForm() {
  setWindowTitle(kSchemeNameCaption);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* label = new QLabel(kSchemeNameLabel, this);
  NameEdit = new QLineEdit(this);
  NameEdit->setMinimumWidth(280);
  label->setBuddy(NameEdit);
  auto* buttons = new QDialogButtonBox(this);
  _ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  _ok->setDefault(true);
  // The box's signal is enough here, as accept has no work of its own in this form.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // textChanged also fires when setSchemeName replaces the text, so OK follows both typing and
  // code.
  connect(NameEdit, &QLineEdit::textChanged, this, [this] { updateOk(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(NameEdit);
  layout->addWidget(buttons);
  // The field starts empty, which is no valid name, so OK starts disabled.
  updateOk();
}

std::string TMaterialSchemeNameForm::getSchemeName() const {
  return NameEdit->text().toStdString();
}

void TMaterialSchemeNameForm::setSchemeName(const std::string& name) {
  NameEdit->setText(QString::fromStdString(name));
}

void TMaterialSchemeNameForm::showEvent(QShowEvent* event) {
  updateOk();
  TMultiMonitorForm::showEvent(event);
  // Puts the cursor in the field at each showing, ready for typing.
  NameEdit->setFocus();
}

void TMaterialSchemeNameForm::updateOk() {
  _ok->setEnabled(ValidSchemeName(getSchemeName()));
}

TMaterialSchemeNameForm* GetMaterialSchemeNameForm() {
  return CreateFormOnce(gMaterialSchemeNameForm);
}

}  // namespace quorix
