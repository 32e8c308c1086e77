// The name of a new lighting template. OK is enabled only for a name the templates' file can hold
// as a section: a bracket or a line break would split it into other sections.
#pragma once

#include <string>

#include "ui/forms/vcl_forms_multimonitor.h"

class QLineEdit;
class QPushButton;

namespace quorix {

inline constexpr const char* kSchemeNameCaption = "Добавить шаблон";
inline constexpr const char* kSchemeNameLabel = "Наименование";

class TMaterialSchemeNameForm : public TMultiMonitorForm {
 public:
  TMaterialSchemeNameForm();

  std::string getSchemeName() const;
  void setSchemeName(const std::string& name);
  QLineEdit* nameEdit() const { return NameEdit; }
  QPushButton* okButton() const { return _ok; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void updateOk();

  QLineEdit* NameEdit;
  QPushButton* _ok;
};

TMaterialSchemeNameForm* GetMaterialSchemeNameForm();

}  // namespace quorix
