/*
 * Builds a fixed-size window with one button for each row of WelcomeActions and a check box below
 * them. A button triggers its action, which ends the dialog with the row's tag, so the dialog's
 * result tells the caller what was picked. If the box is unticked at that point, done also changes
 * the start-up setting.
 */
#include "app/dialogs/welcome_form.h"

#include <QAction>
#include <QCheckBox>
#include <QStyle>
#include <QVBoxLayout>

#include "app/startup/program_settings.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/forms/product_name.h"
#include "ui/toolbars/image_list.h"
#include "ui/toolbars/toolbars.h"

namespace quorix {

namespace {

TWelcomeForm* gWelcomeForm = nullptr;

constexpr int kWidth = 519;
constexpr int kHeight = 304;
constexpr int kImageSize = 32;
constexpr int kButtonHeight = 44;
// The start-up setting that offers nothing.
constexpr std::int32_t kStartupNothing = 5;

// Picture i belongs to row i of WelcomeActions, so both must keep the same order, and a fifth row
// would need a fifth picture here.
constexpr std::array<QStyle::StandardPixmap, 4> kImages = {
    QStyle::SP_FileIcon, QStyle::SP_FileDialogNewFolder, QStyle::SP_DialogOpenButton,
    QStyle::SP_FileDialogDetailedView};

}  // namespace

TWelcomeForm::TWelcomeForm() {
  setObjectName("WelcomeForm");
  setFixedSize(kWidth, kHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  // Window and buttons both take the background colour of input fields, so the buttons blend into
  // the page.
  palette.setColor(QPalette::Window, palette.color(QPalette::Base));
  palette.setColor(QPalette::Button, palette.color(QPalette::Base));
  setPalette(palette);

  Actions = new TActionList(this);
  _images = new TCustomImageList(kImageSize, kImageSize, this);
  Actions->setImages(_images);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 28, 40, 16);
  layout->setSpacing(6);
  for (std::size_t i = 0; i < WelcomeActions.size(); ++i) {
    const TWelcomeActionRow& row = WelcomeActions[i];
    auto* action = new QAction(row.text, Actions);
    action->setObjectName(row.id);
    const int image = _images->add(style()->standardIcon(kImages[i]).pixmap(kImageSize).toImage());
    SetImageIndex(action, image);
    const int tag = row.tag;
    connect(action, &QAction::triggered, this, [this, tag] { done(tag); });
    _actions[i] = action;
    auto* button = new TToolbarButtonEx(this);
    // An id such as "welcomeOpen" gives the button the name "OpenButton", while the action keeps
    // the full id that action() searches for.
    button->setObjectName(QString(row.id).replace("welcome", "") + "Button");
    button->setAction(action);
    button->setShowCaption(true);
    button->setFixedHeight(kButtonHeight);
    button->setMinimumWidth(button->getValidSize().width());
    _buttons[i] = button;
    layout->addWidget(button);
  }
  layout->addStretch(1);
  WelcomeCheck = new QCheckBox(kWelcomeCheckText, this);
  WelcomeCheck->setChecked(true);
  layout->addWidget(WelcomeCheck);
}

QAction* TWelcomeForm::action(const char* id) const {
  for (QAction* action : _actions)
    if (action->objectName() == id) return action;
  return nullptr;
}

void TWelcomeForm::showEvent(QShowEvent* event) {
  // Set at each showing, so the title uses the ProductName of that moment and not the one at
  // construction.
  setWindowTitle(QString::fromStdString(FormatText(kWelcomeCaptionFormat, {ProductName})));
  TMultiMonitorForm::showEvent(event);
  // Comes after the base handler and takes the focus from the child that holds it, so no choice
  // appears preselected.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

// QDialog's reject ends here as well, so an unticked box counts even when the window is dismissed
// with Escape. A ticked box leaves the setting as it is. The setting is written first, so it is in
// place when a modal call returns.
void TWelcomeForm::done(int result) {
  if (!WelcomeCheck->isChecked()) ProgramSettings.general.startup = kStartupNothing;
  TMultiMonitorForm::done(result);
}

TWelcomeForm* GetWelcomeForm() {
  return CreateFormOnce(gWelcomeForm);
}

}  // namespace quorix
