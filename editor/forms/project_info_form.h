// The project information dialog: order number, date, customer, designer and notes, with a history
// of the customers, designers and notes entered, kept in the program's configuration file.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/forms/vcl_forms_multimonitor.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace quorix {

class TMemIniFile;
class TProjectInfo;

inline constexpr const char* kProjectInfoCaption = "Свойства проекта";
// The history sections, named after their combo boxes.
inline constexpr std::array<const char*, 3> kHistorySections = {"CustomerCombo", "DesignerCombo",
                                                                "NotesCombo"};

using TComboHistory = std::vector<std::string>;

// Keys "Item0" ... up to capacity entries; empty texts and repeats left out.
TComboHistory LoadComboHistory(TMemIniFile& ini, const std::string& section, std::int32_t capacity);
// Every entry as "Item" + its index; the keys beyond the list removed.
void SaveComboHistory(TMemIniFile& ini, const std::string& section, const TComboHistory& history);
// A text that is not empty goes to the top, its repeats further down go, and the list is cut to
// capacity.
void PushComboHistory(TComboHistory& history, const std::string& text, std::int32_t capacity);
// An edit mask in the form of [info] IDMask ("mask;keep literals;blank") as a Qt input mask: the
// digit places 0 and 9 swap, the letter, alphanumeric and any-character places take Qt's letters,
// every other character is a literal. Any text gives a valid mask; an empty one gives none.
std::string EditMaskToInputMask(std::string_view mask);

class TProjectInfoForm : public TMultiMonitorForm {
 public:
  TProjectInfoForm();
  ~TProjectInfoForm() override;

  bool getCanApply() const { return canApply; }
  void setCanApply(bool value) { canApply = value; }
  // "Помещение...": the editor that opened the dialog opens the room dialog on the whole room.
  void setRoomHandler(std::function<void()> handler) { _roomHandler = std::move(handler); }
  // Fills the dialog from the info and runs it; true for OK.
  bool editInfo(TProjectInfo& info);
  // Fills the dialog from the info without running it.
  void setInfo(TProjectInfo& info);

  const TComboHistory& history(int combo) const { return _histories[combo]; }
  QLineEdit* idEdit() const { return IDMaskEdit; }
  QDateEdit* datePicker() const { return DatePicker; }
  QComboBox* combo(int index) const { return _combos[index]; }
  QPushButton* applyButton() const { return _apply; }
  QPushButton* roomButton() const { return RoomButton; }
  QPushButton* okButton() const { return _ok; }
  bool isModified() const { return modified; }
  // OK and Apply: the fields into the info and the histories into the file, when something changed.
  void store();

 protected:
  void showEvent(QShowEvent* event) override;
  void accept() override;

 private:
  void edited();
  void saveHistories();

  bool canApply = true;
  TProjectInfo* info = nullptr;
  bool modified = false;
  bool _filling = false;
  std::function<void()> _roomHandler;
  std::array<TComboHistory, 3> _histories;
  QLineEdit* IDMaskEdit;
  QDateEdit* DatePicker;
  std::array<QComboBox*, 3> _combos{};
  QPushButton* RoomButton;
  QPushButton* _ok;
  QPushButton* _cancel;
  QPushButton* _apply;
};

TProjectInfoForm* GetProjectInfoForm();

}  // namespace quorix
