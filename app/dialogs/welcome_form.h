// The welcome window offered at start-up: four captioned buttons, each closing the window with its
// action's result, and the box that keeps the window coming.
#pragma once

#include <array>

#include "ui/forms/vcl_forms_multimonitor.h"

class QAction;
class QCheckBox;

namespace quorix {

class TActionList;
class TCustomImageList;
class TToolbarButtonEx;

inline constexpr const char* kWelcomeCaptionFormat = "Добро пожаловать в %s";
inline constexpr const char* kWelcomeCheckText = "Показывать окно приветствия при старте программы Quorix";

struct TWelcomeActionRow {
  const char* id;
  const char* text;
  int tag;  // the window's result
};
inline constexpr std::array<TWelcomeActionRow, 4> WelcomeActions = {{
    {"welcomeNewProject", "создать новый проект", 101},
    {"welcomeNewFromTemplate", "создать новый проект по шаблону", 102},
    {"welcomeOpenProject", "открыть существующий проект", 103},
    {"welcomeLastOpened", "открыть последний  проект", 104},
}};

class TWelcomeForm : public TMultiMonitorForm {
 public:
  TWelcomeForm();

  QAction* action(const char* id) const;
  TToolbarButtonEx* button(int index) const { return _buttons[index]; }
  QCheckBox* welcomeCheck() const { return WelcomeCheck; }

  // Every way of closing: a cleared box means nothing is offered at the next start.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TActionList* Actions;
  TCustomImageList* _images;
  std::array<QAction*, 4> _actions{};
  std::array<TToolbarButtonEx*, 4> _buttons{};
  QCheckBox* WelcomeCheck;
};

TWelcomeForm* GetWelcomeForm();

}  // namespace quorix
