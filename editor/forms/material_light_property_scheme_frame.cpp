/*
 * Lets the user pick, add and delete named lighting schemes above the lighting rows. The selected
 * entry is derived from the material: after each edit the scheme with matching values is looked
 * up, and none is selected if nothing matches. Picking an entry goes the other way and loads its
 * values into the rows. One lock keeps these two directions from triggering each other.
 */
#include "editor/forms/material_light_property_scheme_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/forms/material_scheme_name_form.h"
#include "ui/forms/mbox.h"

namespace quorix {

TMaterialLightPropertySchemeFrame::TMaterialLightPropertySchemeFrame(QWidget* parent) : QWidget(parent) {
  auto* label = new QLabel(kSchemeLabel, this);
  SchemeCombo = new QComboBox(this);
  SchemeCombo->setMinimumWidth(200);
  label->setBuddy(SchemeCombo);
  AddButton = new QPushButton(kAddSchemeButton, this);
  DeleteButton = new QPushButton(kDeleteSchemeButton, this);
  MaterialFrame = new TMaterialLightPropFrame(this);
  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(SchemeCombo, 1);
  top->addWidget(AddButton);
  top->addWidget(DeleteButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(MaterialFrame, 1);
  connect(SchemeCombo, &QComboBox::currentIndexChanged, this, [this] { schemeChanged(); });
  connect(AddButton, &QPushButton::clicked, this, [this] { add(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { deleteScheme(); });
  MaterialFrame->setOnChange([this](QObject*) { materialChanged(); });
  // The list stays empty until the first setMaterial loads the schemes, so there is nothing to
  // delete yet.
  DeleteButton->setEnabled(false);
}

void TMaterialLightPropertySchemeFrame::setMaterial(const TMaterialInfo& material) {
  MaterialFrame->setMaterial(material);
  // schemeChanged calls this under the lock with a reference into schemes; a reload there would
  // replace the map and refill the combo in the middle of its own signal.
  if (!_lock.locked()) reload();
}

void TMaterialLightPropertySchemeFrame::reload() {
  schemes = LoadMaterialSchemes();
  // Clearing and filling the combo moves its current index; without the lock schemeChanged would
  // load the first scheme added over the user's material.
  const TBinaryLock::TGuard guard(_lock);
  SchemeCombo->clear();
  for (const auto& entry : schemes) SchemeCombo->addItem(QString::fromStdString(entry.first));
  selectMatching();
}

void TMaterialLightPropertySchemeFrame::selectMatching() {
  const std::string name = MatchingScheme(schemes, getMaterial());
  const int index = name.empty() ? -1 : SchemeCombo->findText(QString::fromStdString(name), Qt::MatchExactly);
  SchemeCombo->setCurrentIndex(index);
  DeleteButton->setEnabled(index != -1);
}

void TMaterialLightPropertySchemeFrame::materialChanged() {
  {
    // The lock ends before onChange runs, so a handler that calls setMaterial still gets a reload.
    const TBinaryLock::TGuard guard(_lock);
    selectMatching();
  }
  if (onChange) onChange(this);
}

void TMaterialLightPropertySchemeFrame::schemeChanged() {
  const TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  const int index = SchemeCombo->currentIndex();
  DeleteButton->setEnabled(index != -1);
  if (index == -1) return;
  const auto scheme = schemes.find(SchemeCombo->itemText(index).toStdString());
  if (scheme == schemes.end()) return;
  setMaterial(scheme->second);
  // The rows do not report a material set by the program, so the choice is reported here.
  if (onChange) onChange(this);
}

void TMaterialLightPropertySchemeFrame::add() {
  TMaterialSchemeNameForm* form = GetMaterialSchemeNameForm();
  form->setSchemeName("");
  if (form->exec() == QDialog::Accepted) addScheme(form->getSchemeName());
}

void TMaterialLightPropertySchemeFrame::addScheme(const std::string& name) {
  if (!ValidSchemeName(name)) {
    ShowMessageBox(kEmptySchemeNameText, MB_ICONERROR);
    return;
  }
  if (schemes.contains(name) &&
      FormatMessageBox(kReplaceSchemeText, {name}, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Each scheme is a section under its own name; reload then reads the saved file back and selects
  // by values.
  const IPtr<IINI> ini = OpenMaterialSchemes();
  write_material_info(getMaterial(), ini.get(), name);
  ini->updateFile();
  reload();
}

void TMaterialLightPropertySchemeFrame::deleteScheme() {
  // The scheme to delete is found from the material's values, not from the combo text. Deleting
  // leaves the material itself unchanged.
  const std::string name = MatchingScheme(schemes, getMaterial());
  if (name.empty()) return;
  if (FormatMessageBox(kDeleteSchemeText, {name}, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  const IPtr<IINI> ini = OpenMaterialSchemes();
  ini->eraseSection(name);
  ini->updateFile();
  reload();
}

}  // namespace quorix
