/*
 * Edits a project's order number, date, customer, designer and notes, and remembers earlier
 * entries of the three text fields. setInfo keeps a pointer to the project and fills the widgets;
 * edited() marks user changes, and store() writes them to the project, moves the texts to the
 * front of their histories and saves those. OK and Apply both go through store(), which does
 * nothing without an edit. The histories live in the configuration file as numbered keys, and the
 * order number's input mask is translated from the edit mask in the settings.
 */
#include "editor/forms/project_info_form.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/base/exception_log.h"
#include "core/base/sys_utils.h"
#include "core/config/config_impl.h"
#include "core/config/ini_files.h"
#include "editor/forms/editor_form_settings.h"
#include "prices/model/proj_inf.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TProjectInfoForm* gProjectInfoForm = nullptr;

constexpr std::array<const char*, 3> kComboLabels = {"Клиент", "Дизайнер", "Примечание"};
// Day 0 of the stored dates.
const QDate kDateBase(1899, 12, 30);

std::string ItemKey(std::size_t index) {
  return "Item" + std::to_string(index);
}

// A negative setting counts as 0, which keeps no history.
std::int32_t Capacity() {
  return std::max(EditorFormSettings.comboCapacity, 0);
}

// The length of the UTF-8 sequence that begins with the byte.
std::size_t SequenceLength(unsigned char lead) {
  // The lead byte tells the length. Plain ASCII and stray continuation bytes count as one byte, so
  // a scan moves on even through malformed text.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The characters Qt reads as mask characters; as literals they take a backslash.
constexpr std::string_view kInputMaskSpecials = "AaNnXx90DdHhBb#><!;[]{}\\";

// Just single bytes can be mask characters, so a longer UTF-8 character goes in unchanged. A
// literal "#" becomes "\#".
void AppendLiteral(std::string& out, std::string_view character) {
  if (character.size() == 1 && kInputMaskSpecials.find(character[0]) != std::string_view::npos) out += '\\';
  out += character;
}

}  // namespace

// The index of a key "Item" + digits; none for any other key or an index past what an int holds.
std::optional<std::int32_t> ItemIndex(const std::string& key) {
  // At most nine digits get through, so stoll cannot overflow. "Item" without digits is refused.
  if (key.size() <= 4 || key.size() > 13 || !SameText(key.substr(0, 4), "Item")) return std::nullopt;
  const std::string digits = key.substr(4);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const long long index = std::stoll(digits);
  if (index > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return std::int32_t(index);
}

TComboHistory LoadComboHistory(TMemIniFile& ini, const std::string& section, std::int32_t capacity) {
  // The keys there are, in index order: a capacity in the settings may be far larger than any file.
  std::vector<std::pair<std::int32_t, std::string>> items;
  for (const std::string& key : ini.readSection(section))
    if (const std::optional<std::int32_t> index = ItemIndex(key); index && *index < capacity)
      items.emplace_back(*index, key);
  // Pairs sort by number, so Item2 comes before Item10, which sorting by key text would reverse.
  std::sort(items.begin(), items.end());
  TComboHistory history;
  for (const auto& [index, key] : items) {
    std::string text = ini.readString(section, key, "");
    // Gaps, empty texts and repeats are dropped: Item0=A, Item3=B, Item5=A load as A, B. The
    // lowest number wins.
    if (!text.empty() && std::find(history.begin(), history.end(), text) == history.end())
      history.push_back(std::move(text));
  }
  return history;
}

// Writes the entries from Item0 on, then deletes numbered keys left over from a longer history.
// With two entries, Item2 and above go.
void SaveComboHistory(TMemIniFile& ini, const std::string& section, const TComboHistory& history) {
  for (std::size_t i = 0; i < history.size(); ++i) ini.writeString(section, ItemKey(i), history[i]);
  for (const std::string& key : ini.readSection(section)) {
    const std::optional<std::int32_t> index = ItemIndex(key);
    // Checked apart from ItemIndex, which also gives none for a number with too many digits; such
    // a key is removed too, while one like "ItemColor" stays.
    const bool numbered = key.size() > 4 && SameText(key.substr(0, 4), "Item") &&
                          key.find_first_not_of("0123456789", 4) == std::string::npos;
    if (numbered && (!index || std::size_t(*index) >= history.size())) ini.deleteKey(section, key);
  }
}

// Keeps the newest text first and each text once: pushing B on A, B, C with capacity 2 gives B, A.
void PushComboHistory(TComboHistory& history, const std::string& text, std::int32_t capacity) {
  if (!text.empty()) {
    std::erase(history, text);
    history.insert(history.begin(), text);
  }
  // Runs for an empty text too, so a lowered capacity shortens the list in either case.
  if (history.size() > std::size_t(std::max(capacity, 0))) history.resize(std::size_t(std::max(capacity, 0)));
}

// Translates a Delphi-style edit mask to a Qt input mask. For example "!99/00;1;_" becomes
// "00/99;_": the "!" is dropped, the digit codes swap, the slash is a literal and the last field
// gives the blank.
std::string EditMaskToInputMask(std::string_view mask) {
  std::string out;
  std::size_t i = 0;
  for (; i < mask.size() && mask[i] != ';'; ++i) {
    const char c = mask[i];
    switch (c) {
      case '\\':
        // The next character is taken whole as a literal, so "\;" does not end the mask. A
        // backslash at the very end adds nothing.
        if (i + 1 < mask.size()) {
          const std::size_t length =
              std::min(SequenceLength((unsigned char)mask[i + 1]), mask.size() - i - 1);
          AppendLiteral(out, mask.substr(i + 1, length));
          i += length;
        }
        break;
      // The two notations use these digits the opposite way round: here 0 is a required digit and
      // 9 an optional one, in Qt 9 is required and 0 optional.
      case '0':
        out += '9';
        break;
      case '9':
        out += '0';
        break;
      case 'L':
        out += 'A';
        break;
      case 'l':
        out += 'a';
        break;
      case 'A':
        out += 'N';
        break;
      case 'a':
        out += 'n';
        break;
      case 'C':
        out += 'X';
        break;
      case 'c':
        out += 'x';
        break;
      case '#':
        out += '#';
        break;
      case '>':
        // The pair "<>" ends case conversion, which Qt writes as "!". Both orders of the pair are
        // accepted, and the second character is skipped.
        if (i + 1 < mask.size() && mask[i + 1] == '<') {
          out += '!';
          ++i;
        } else {
          out += '>';
        }
        break;
      case '<':
        if (i + 1 < mask.size() && mask[i + 1] == '>') {
          out += '!';
          ++i;
        } else {
          out += '<';
        }
        break;
      case '!':
        break;  // trims leading blanks of the stored text: no place of the mask
      case '_':
        out += ' ';
        break;
      default: {
        // Takes all bytes of a UTF-8 character, cut at the end of the mask if it is incomplete.
        // One less is added to i because the loop adds one itself.
        const std::size_t length = std::min(SequenceLength((unsigned char)c), mask.size() - i);
        AppendLiteral(out, mask.substr(i, length));
        i += length - 1;
        break;
      }
    }
  }
  // An empty input mask turns masking off in Qt, so no blank may be appended to it.
  if (out.empty()) return out;
  // The fields after the mask: whether literals are kept, then the blank.
  std::string_view rest = i < mask.size() ? mask.substr(i + 1) : std::string_view();
  const std::size_t second = rest.find(';');
  std::string_view blank = second == std::string_view::npos ? std::string_view() : rest.substr(second + 1);
  if (blank.empty()) {
    blank = "_";
  } else {
    // Qt takes a single blank character, so the rest of the field is ignored.
    blank = blank.substr(0, std::min(SequenceLength((unsigned char)blank[0]), blank.size()));
  }
  out += ';';
  out += blank;
  return out;
}

TProjectInfoForm::TProjectInfoForm() {
  setWindowTitle(kProjectInfoCaption);
  IDMaskEdit = new QLineEdit(this);
  DatePicker = new QDateEdit(this);
  DatePicker->setCalendarPopup(true);
  auto* fields = new QFormLayout;
  fields->addRow("Заказ №", IDMaskEdit);
  fields->addRow("Дата", DatePicker);
  TMemIniFile ini(GetConfigurationINIPath("", true));
  // Labels, history sections, histories and combo boxes share one index: 0 customer, 1 designer, 2
  // notes. setInfo and store rely on this order.
  for (std::size_t n = 0; n < _combos.size(); ++n) {
    auto* combo = new QComboBox(this);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(320);
    _histories[n] = LoadComboHistory(ini, kHistorySections[n], Capacity());
    for (const std::string& text : _histories[n]) combo->addItem(QString::fromStdString(text));
    // Connected after the items are added: the first item fills the edit field and would call
    // edited(), which uses the _apply button created further down.
    connect(combo, &QComboBox::editTextChanged, this, [this] { edited(); });
    fields->addRow(kComboLabels[n], combo);
    _combos[n] = combo;
  }
  // textEdited reports typing but not setText, so filling the field from code does not count as an
  // edit.
  connect(IDMaskEdit, &QLineEdit::textEdited, this, [this] { edited(); });
  connect(DatePicker, &QDateEdit::dateChanged, this, [this] { edited(); });

  RoomButton = new QPushButton("Помещение...", this);
  connect(RoomButton, &QPushButton::clicked, this, [this] {
    if (_roomHandler) _roomHandler();
  });
  auto* buttons = new QDialogButtonBox(this);
  _ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  _cancel = buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  _apply = buttons->addButton("&Применить", QDialogButtonBox::ApplyRole);
  _ok->setDefault(true);
  connect(_ok, &QPushButton::clicked, this, &TProjectInfoForm::accept);
  connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(_apply, &QPushButton::clicked, this, [this] { store(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(RoomButton);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addStretch(1);
  layout->addLayout(bottom);
  _apply->setEnabled(false);
}

TProjectInfoForm::~TProjectInfoForm() {
  // A file that cannot be written at shutdown loses only the histories; nobody is left to tell.
  try {
    // The exception is caught here because one leaving a destructor would end the program.
    saveHistories();
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
}

void TProjectInfoForm::showEvent(QShowEvent* event) {
  // Set again at each showing, as the mask setting may have changed since the last one.
  IDMaskEdit->setInputMask(QString::fromStdString(EditMaskToInputMask(EditorFormSettings.idMask)));
  // Without canApply the dialog offers OK alone.
  _cancel->setVisible(canApply);
  _apply->setVisible(canApply);
  RoomButton->setVisible(canApply);
  TMultiMonitorForm::showEvent(event);
  IDMaskEdit->setFocus();
}

void TProjectInfoForm::setInfo(TProjectInfo& target) {
  // Just the address is kept, so the project must live as long as store() can still be called.
  info = &target;
  _filling = true;
  // The mask goes in before the text, so that the text is fitted into its places.
  IDMaskEdit->setInputMask(QString::fromStdString(EditMaskToInputMask(EditorFormSettings.idMask)));
  IDMaskEdit->setText(QString::fromStdString(target.getID()));
  // The whole part counts days from the base and the fraction is the time of day: 2.75 shows as 1
  // January 1900.
  DatePicker->setDate(kDateBase.addDays(std::int64_t(std::floor(target.getDate()))));
  _combos[0]->setEditText(QString::fromStdString(target.getCustomer()));
  _combos[1]->setEditText(QString::fromStdString(target.getDesigner()));
  _combos[2]->setEditText(QString::fromStdString(target.getNotes()));
  _filling = false;
  modified = false;
  _apply->setEnabled(false);
}

bool TProjectInfoForm::editInfo(TProjectInfo& target) {
  setInfo(target);
  return exec() == QDialog::Accepted;
}

void TProjectInfoForm::edited() {
  // Filling the combo boxes and the date raises the same signals as the user does.
  if (_filling) return;
  modified = true;
  _apply->setEnabled(true);
}

void TProjectInfoForm::store() {
  if (!modified || !info) return;
  info->setID(IDMaskEdit->text().toStdString());
  const TDateTime old = info->getDate();
  // The picker holds no time, so the old fraction is added back: 2.75 moved one day on is stored
  // as 3.75. floor matches the one in setInfo, also for dates before the base.
  info->setDate(double(kDateBase.daysTo(DatePicker->date())) + (old - std::floor(old)));
  info->setCustomer(_combos[0]->currentText().toStdString());
  info->setDesigner(_combos[1]->currentText().toStdString());
  info->setNotes(_combos[2]->currentText().toStdString());
  info->setModified(true);
  for (std::size_t n = 0; n < _combos.size(); ++n) {
    QComboBox* combo = _combos[n];
    // Read before the combo box is cleared, since clearing also empties the edit field.
    const std::string text = combo->currentText().toStdString();
    PushComboHistory(_histories[n], text, Capacity());
    // Rebuilding the list changes the edit text several times, and none of that is the user's
    // edit.
    combo->blockSignals(true);
    combo->clear();
    for (const std::string& entry : _histories[n]) combo->addItem(QString::fromStdString(entry));
    // A text just pushed is item 0. With an empty text or no capacity it is not in the list, and
    // the field would show an older entry or nothing, so the text is put back directly.
    if (!_histories[n].empty() && !text.empty())
      combo->setCurrentIndex(0);
    else
      combo->setEditText(QString::fromStdString(text));
    combo->blockSignals(false);
  }
  // Comes before the flags are cleared: if writing throws, the form still counts as modified and
  // Apply stays enabled.
  saveHistories();
  modified = false;
  _apply->setEnabled(false);
}

void TProjectInfoForm::saveHistories() {
  TMemIniFile ini(GetConfigurationINIPath("", true));
  // Read from one configuration path, written to another: the file name is switched after loading
  // and before updateFile.
  ini.setFileName(GetConfigurationINIPath("", false));
  for (std::size_t n = 0; n < _histories.size(); ++n)
    SaveComboHistory(ini, kHistorySections[n], _histories[n]);
  ini.updateFile();
}

void TProjectInfoForm::accept() {
  // Must come before the base call closes the dialog; an exception from it leaves the dialog open.
  store();
  TMultiMonitorForm::accept();
}

TProjectInfoForm* GetProjectInfoForm() {
  return CreateFormOnce(gProjectInfoForm);
}

}  // namespace quorix
