// A template chooser above the lighting sliders: picking a template gives the edited material its
// values, a material that equals a template shows that template, and the edited material can be
// kept as a new template or a template deleted.
#pragma once

#include <QWidget>
#include <string>

#include "core/base/update.h"
#include "editor/forms/material_light_prop_frame.h"
#include "editor/forms/material_schemes.h"

class QComboBox;
class QPushButton;

namespace quorix {

inline constexpr const char* kSchemeLabel = "Шаблон:";
inline constexpr const char* kAddSchemeButton = "Добавить...";
inline constexpr const char* kDeleteSchemeButton = "Удалить";
inline constexpr const char* kEmptySchemeNameText = "Наименование не должно быть пустым.";
inline constexpr const char* kReplaceSchemeText = "Шаблон %s уже существует. Заменить существующий шаблон?";
inline constexpr const char* kDeleteSchemeText = "Удалить шаблон %s ?";

class TMaterialLightPropertySchemeFrame : public QWidget {
 public:
  explicit TMaterialLightPropertySchemeFrame(QWidget* parent = nullptr);

  const TMaterialInfo& getMaterial() const { return MaterialFrame->getMaterial(); }
  // Shows the material; outside the frame's own changes the templates are read again.
  void setMaterial(const TMaterialInfo& material);
  void setOnChange(TNotifyEvent handler) { onChange = std::move(handler); }

  // The steps of "Добавить..." after the name dialog's OK, and of "Удалить".
  void addScheme(const std::string& name);
  void deleteScheme();

  const TMaterialSchemes& getSchemes() const { return schemes; }
  QComboBox* schemeCombo() const { return SchemeCombo; }
  QPushButton* deleteButton() const { return DeleteButton; }
  TMaterialLightPropFrame* materialFrame() const { return MaterialFrame; }

 private:
  void reload();
  void selectMatching();
  void materialChanged();
  void schemeChanged();
  void add();

  TMaterialSchemes schemes;
  TBinaryLock _lock;
  TNotifyEvent onChange;
  QComboBox* SchemeCombo;
  QPushButton* AddButton;
  QPushButton* DeleteButton;
  TMaterialLightPropFrame* MaterialFrame;
};

}  // namespace quorix
