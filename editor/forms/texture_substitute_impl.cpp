/*
 * Finds replacements for texture names by asking the user and remembers the answers. substitute
 * first consults the recorded choices and calls _ask only for a name they do not settle;
 * AskTextureSubstitute puts that question through the shared dialog, whose exec result is the
 * button's code. _leaks and _aliases are parallel lists, where one index gives a name and its
 * replacement, and _leaks and _skips must stay sorted by folded case for find to work.
 * resetChoices forgets all answers.
 */
#include "editor/forms/texture_substitute_impl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/sys_utils.h"
#include "core/runtime/fibers.h"
#include "editor/forms/form_slots.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TTextureSubstituteForm* gTextureSubstituteForm = nullptr;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TTextureSubstituteForm::TTextureSubstituteForm() {
  setWindowTitle(kTextureSubstituteCaption);
  LeakEdit = new QLineEdit(this);
  LeakEdit->setReadOnly(true);
  AliasComboBox = new QComboBox(this);
  AliasComboBox->setEditable(true);
  AliasComboBox->setInsertPolicy(QComboBox::InsertAlphabetically);
  AliasComboBox->setMinimumWidth(320);
  BrowseMaterials = new QToolButton(this);
  BrowseMaterials->setText("...");
  connect(BrowseMaterials, &QToolButton::clicked, this, [this] { browse(); });

  auto* alias = new QHBoxLayout;
  alias->addWidget(AliasComboBox, 1);
  alias->addWidget(BrowseMaterials);
  auto* fields = new QFormLayout;
  auto* leakLabel = new QLabel(kLeakLabel, this);
  leakLabel->setBuddy(LeakEdit);
  auto* aliasLabel = new QLabel(kAliasLabel, this);
  aliasLabel->setBuddy(AliasComboBox);
  fields->addRow(leakLabel, LeakEdit);
  fields->addRow(aliasLabel, alias);

  AliasListView = new QTreeWidget(this);
  AliasListView->setRootIsDecorated(false);
  AliasListView->setHeaderLabels({kLeakColumn, kAliasColumn});
  AliasListView->header()->setSectionResizeMode(QHeaderView::Stretch);

  auto* buttons = new QDialogButtonBox(this);
  auto* replace = buttons->addButton(kReplaceButton, QDialogButtonBox::AcceptRole);
  auto* replaceAll = buttons->addButton(kReplaceAllButton, QDialogButtonBox::ActionRole);
  auto* skip = buttons->addButton(kSkipButton, QDialogButtonBox::RejectRole);
  auto* skipAll = buttons->addButton(kSkipAllButton, QDialogButtonBox::ActionRole);
  replace->setDefault(true);
  connect(replace, &QPushButton::clicked, this, [this] { finishWith(srReplace); });
  connect(replaceAll, &QPushButton::clicked, this, [this] { finishWith(srReplaceAll); });
  connect(skip, &QPushButton::clicked, this, [this] { done(srSkip); });
  connect(skipAll, &QPushButton::clicked, this, [this] { done(srSkipAll); });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(AliasListView, 1);
  layout->addWidget(buttons);
  resize(480, 320);
}

std::string TTextureSubstituteForm::getLeakName() const {
  return LeakEdit->text().toStdString();
}

void TTextureSubstituteForm::setLeakName(const std::string& name) {
  LeakEdit->setText(Q(name));
}

std::string TTextureSubstituteForm::getAliasName() const {
  return AliasComboBox->currentText().toStdString();
}

void TTextureSubstituteForm::setAliasName(const std::string& name) {
  AliasComboBox->setEditText(Q(name));
}

void TTextureSubstituteForm::fillAliasList(const std::vector<std::string>& materials,
                                           const std::vector<std::string>& substitutes) {
  AliasListView->clear();
  const std::size_t count = std::min(materials.size(), substitutes.size());
  for (std::size_t i = 0; i < count; ++i) {
    // The list view given as parent takes ownership of the item, and clear deletes it at the next
    // fill. Names without a counterpart in the other list are not shown.
    new QTreeWidgetItem(AliasListView, {Q(materials[i]), Q(substitutes[i])});
  }
}

void TTextureSubstituteForm::showEvent(QShowEvent* event) {
  // Checked at every showing, since the form outlives one question and the slot may be filled in
  // between.
  BrowseMaterials->setEnabled(bool(EditorFormSlots().selectMaterial));
  TMultiMonitorForm::showEvent(event);
  AliasComboBox->setFocus();
}

// Only the two replacing buttons come here, so skipping never adds to the drop-down list. The text
// is set again after addItem, so the field still holds it whatever the insertion does to the
// current item.
void TTextureSubstituteForm::finishWith(int result) {
  const QString text = AliasComboBox->currentText();
  if (!text.isEmpty() && AliasComboBox->findText(text, Qt::MatchExactly) < 0) {
    AliasComboBox->addItem(text);
    AliasComboBox->setEditText(text);
  }
  done(result);
}

void TTextureSubstituteForm::browse() {
  const TSelectMaterialSlot& select = EditorFormSlots().selectMaterial;
  if (!select) return;
  if (const std::optional<std::string> chosen = select(getLeakName())) setAliasName(*chosen);
}

TTextureSubstituteForm* GetTextureSubstituteForm() {
  return CreateFormOnce(gTextureSubstituteForm);
}

// The alias field is not reset, so a new question opens with the text it last held. alias is
// filled in after a skip as well, and substitute then ignores it.
int AskTextureSubstitute(const std::string& leak, const std::vector<std::string>& leaks,
                         const std::vector<std::string>& aliases, std::string& alias) {
  TTextureSubstituteForm* form = GetTextureSubstituteForm();
  form->fillAliasList(leaks, aliases);
  form->setLeakName(leak);
  const int result = form->exec();
  alias = form->getAliasName();
  return result;
}

CTextureSubstitute::CTextureSubstitute(TSubstituteAsk ask) : _ask(std::move(ask)) {}

// The position is also where a name not found has to be inserted to keep the order. In
// {"brick.jpg", "Oak.jpg"}, "OAK.JPG" gives 1 and true, "marble.jpg" gives 1 and false.
std::pair<std::size_t, bool> CTextureSubstitute::find(const std::vector<std::string>& list,
                                                      const std::string& name) {
  const std::string key = AnsiFoldCase(name);
  const auto at =
      std::lower_bound(list.begin(), list.end(), key,
                       [](const std::string& item, const std::string& k) { return AnsiFoldCase(item) < k; });
  const bool found = at != list.end() && AnsiFoldCase(*at) == key;
  return {std::size_t(at - list.begin()), found};
}

// Returns true when name was replaced. The order of the checks decides: _skip overrules
// everything, and a recorded replacement or skip for this very name comes before the general
// _allName.
bool CTextureSubstitute::substitute(std::string& name) {
  // A micro-thread (a background scan, a render) may not open a window.
  if (CurrentFiber() != MainFiber() || _busy || _skip) return false;
  if (const auto [at, found] = find(_leaks, name); found) {
    name = _aliases[at];
    return true;
  }
  if (find(_skips, name).second) return false;
  if (_all) {
    name = _allName;
    return true;
  }
  _busy = true;
  // Clears the flag on every way out, including an exception from _ask. The flag is needed because
  // the dialog runs its own event loop, from which another call could arrive and open a second
  // question.
  struct TBusy {
    bool& busy;
    ~TBusy() { busy = false; }
  } const busy{_busy};
  std::string alias;
  switch (_ask(name, _leaks, _aliases, alias)) {
    case srReplace: {
      // Looked up after the answer, so the position fits the lists as they are now. Both inserts
      // use the same index to keep the pairs together, and name is recorded before it is
      // overwritten.
      const std::size_t at = find(_leaks, name).first;
      _leaks.insert(_leaks.begin() + std::ptrdiff_t(at), name);
      _aliases.insert(_aliases.begin() + std::ptrdiff_t(at), alias);
      name = alias;
      return true;
    }
    case srReplaceAll:
      // The name itself is not recorded; later calls with it get the same replacement through
      // _all. Names skipped earlier stay skipped.
      _all = true;
      _allName = alias;
      name = alias;
      return true;
    case srSkipAll:
      // From here on even names with a recorded replacement are left alone, until resetChoices.
      _skip = true;
      return false;
    default: {
      const std::size_t at = find(_skips, name).first;
      _skips.insert(_skips.begin() + std::ptrdiff_t(at), name);
      return false;
    }
  }
}

void CTextureSubstitute::resetChoices() {
  _leaks.clear();
  _skips.clear();
  _aliases.clear();
  _allName.clear();
  _all = false;
  _busy = false;
  _skip = false;
}

IPtr<ITextureSubstitute> MakeTextureSubstitute(bool interactive) {
  // Without a user to ask there is no substitute object, so the caller has to allow for null.
  if (!interactive) return nullptr;
  return make<CTextureSubstitute>();
}

}  // namespace quorix
