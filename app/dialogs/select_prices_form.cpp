/*
 * Lets the user pick one sub-folder of a folder and returns the path to load from.
 * SelectPriceListFolder lists the sub-folders, fills the window's list, runs it modally and turns
 * the chosen row back into a path. The last choice is kept in
 * ProgramSettings.general.lastPriceList, which decides the row selected at the next call. Without
 * sub-folders no window appears, and an unattended run makes the same preselection without one.
 */
#include "app/dialogs/select_prices_form.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/startup/program_settings.h"
#include "app/startup/unattended.h"
#include "core/base/sys_utils.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TSelectPricesForm* gSelectPricesForm = nullptr;

constexpr int kBorder = 8;

}  // namespace

TSelectPricesForm::TSelectPricesForm() {
  setObjectName("SelectPricesForm");
  setWindowTitle(kSelectPricesCaption);
  // No close box: the window closes by a choice only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
  ListBox = new QListWidget(this);
  OKButton = new QPushButton(kSelectPricesChoose, this);
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &TSelectPricesForm::choose);
  connect(ListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { choose(); });
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(OKButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  layout->addWidget(ListBox, 1);
  layout->addLayout(bottom);
  resize(320, 360);
  ListBox->setFocus();
}

void TSelectPricesForm::choose() {
  // Set before done, so that a close event raised while the dialog finishes is not ignored by
  // closeEvent.
  _canClose = true;
  done(Accepted);
}

// Escape arrives here in a QDialog, so it has no effect while _canClose is false.
void TSelectPricesForm::reject() {
  if (_canClose) TMultiMonitorForm::reject();
}

// The window system can still ask for a close without a close box, for example by a keyboard
// shortcut; the request is dropped while _canClose is false.
void TSelectPricesForm::closeEvent(QCloseEvent* event) {
  if (!_canClose) {
    event->ignore();
    return;
  }
  TMultiMonitorForm::closeEvent(event);
}

TSelectPricesForm* GetSelectPricesForm() {
  return CreateFormOnce(gSelectPricesForm);
}

std::vector<std::string> ListPriceListFolders(const std::string& folder) {
  struct TEntry {
    std::string fold;
    std::string name;
  };
  std::vector<TEntry> entries;
  std::error_code error;
  // The error_code forms do not throw on a file system error: a folder that cannot be opened gives
  // an empty list, and a failure midway ends the loop with the names found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // A separate code for each entry, so one that cannot be examined is skipped without ending the
    // loop.
    std::error_code kind;
    if (!it->is_directory(kind)) continue;
    std::string name = it->path().filename().string();
    // Braces evaluate left to right, so the folded key is made before the name is moved away.
    entries.push_back({AnsiFoldCase(name), std::move(name)});
  }
  // Stable, so names that fold alike, such as "May" and "MAY", both stay, in the order the
  // directory gave them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TEntry& a, const TEntry& b) { return a.fold < b.fold; });
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (TEntry& entry : entries) names.push_back(std::move(entry.name));
  return names;
}

// With names {"April", "May"}, last "MAY" gives 1 and "June" gives 0. An empty list gives 0 too,
// so callers must check for that before indexing.
int PriceListSelection(const std::vector<std::string>& names, const std::string& last) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (AnsiSameText(names[i], last)) return static_cast<int>(i);
  return 0;
}

std::string SelectPriceListFolder(const std::string& folder) {
  std::string result = folder;
  if (result.empty() || result.back() != '/') result += '/';
  const std::vector<std::string> names = ListPriceListFolders(result);
  if (names.empty()) return result;
  // A scripted run waits for nobody: it takes the list the window would offer first.
  if (IsUnattended())
    return result + names[PriceListSelection(names, ProgramSettings.general.lastPriceList)] + "/";
  TSelectPricesForm* form = GetSelectPricesForm();
  QListWidget* list = form->listBox();
  // The window is reused, so the rows of an earlier call have to go first.
  list->clear();
  for (const std::string& name : names) {
    // The name's bytes go with the item: a name that is no UTF-8 still names its folder.
    auto* item = new QListWidgetItem(QString::fromStdString(name), list);
    item->setData(Qt::UserRole, QByteArray::fromStdString(name));
  }
  list->setCurrentRow(PriceListSelection(names, ProgramSettings.general.lastPriceList));
  // Without a choice the folder itself is returned and the remembered list stays as it was.
  if (form->exec() != QDialog::Accepted || !list->currentItem()) return result;
  const std::string chosen = list->currentItem()->data(Qt::UserRole).toByteArray().toStdString();
  ProgramSettings.general.lastPriceList = chosen;
  // Folder "/prices" and choice "May" give "/prices/May/".
  return result + chosen + "/";
}

}  // namespace quorix
