/*
 * Carries a list's events to its listeners and ties object types to file extensions and item
 * classes. Notifications run through TellAll and reach each target, while questions run through
 * AskFirst and take a single answer. Both walk the targets in the order EventTargets gives for the
 * sender, so that order decides who answers.
 */
#include "library/model/library_view_intf.h"

#include "core/base/events.h"
#include "library/model/libitems.h"

namespace quorix {

namespace {

template <class F>
void TellAll(ILibraryView* sender, F&& tell) {
  for (const IPtr<ILibraryViewEvents>& target : EventTargets<ILibraryViewEvents>(sender)) tell(target.get());
}

// The return inside the loop ends it at the first target, even when that one says false; the
// default counts only when there are no targets.
template <class F>
bool AskFirst(ILibraryView* sender, bool answer, F&& ask) {
  for (const IPtr<ILibraryViewEvents>& target : EventTargets<ILibraryViewEvents>(sender))
    return ask(target.get());
  return answer;
}

// Folds ASCII letters only. The length test comes first because the unsigned subtraction would
// otherwise wrap; for "photo.Jpg" and ".JPG" it drops 5 characters and compares ".Jpg".
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  text.remove_prefix(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (upper(text[i]) != upper(tail[i])) return false;
  }
  return true;
}

}  // namespace

// The position is cast to the enum, so the table must ascend and keep the enum's order: 50 passes
// 32 and 48 and gives is_64.
TLibraryIconSize LibraryIconSizeIndex(std::int32_t pixels) {
  for (std::size_t i = 0; i < LibraryIconPixels.size(); ++i)
    if (LibraryIconPixels[i] >= pixels) return static_cast<TLibraryIconSize>(i);
  return TLibraryIconSize::is_128;
}

// Each entry needs its dot, and none may be empty between separators, since an empty tail matches
// every file name.
std::string_view ObjectTypeExtensions(TObjectType type) {
  return type == TObjectType::otMaterial ? ".BMP;.JPG;.JPEG;.PNG" : ".MEB;.LDD;.STO";
}

const TLibraryItemClass& ObjectTypeItemClass(TObjectType type) {
  return type == TObjectType::otMaterial ? LibraryItemClass<TMaterialItem> : LibraryItemClass<TFurnitureItem>;
}

bool HasObjectTypeExtension(TObjectType type, std::string_view fileName) {
  std::string_view extensions = ObjectTypeExtensions(type);
  while (!extensions.empty()) {
    const std::size_t end = extensions.find(';');
    // For the last entry end is npos, and substr then takes all that remains.
    if (EndsWithIgnoringCase(fileName, extensions.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    extensions.remove_prefix(end + 1);
  }
  return false;
}

void NotifyLibraryRefresh(ILibraryView* sender) {
  TellAll(sender, [&](ILibraryViewEvents* target) { target->refresh(sender); });
}

void NotifyLibraryListLoaded(ILibraryView* sender) {
  TellAll(sender, [&](ILibraryViewEvents* target) { target->listLoaded(sender); });
}

void NotifyLibraryItemSelected(ILibraryView* sender, TLibraryItem* item) {
  TellAll(sender, [&](ILibraryViewEvents* target) { target->itemSelected(sender, item); });
}

void NotifyLibraryItemOpened(ILibraryView* sender, TLibraryItem* item) {
  TellAll(sender, [&](ILibraryViewEvents* target) { target->itemOpened(sender, item); });
}

// The listeners share accept and text, so a later one sees and can overwrite what an earlier one
// set.
void NotifyLibraryItemRenamed(ILibraryView* sender, TLibraryItem* item, bool& accept, std::string& text) {
  TellAll(sender, [&](ILibraryViewEvents* target) { target->itemRenamed(sender, item, accept, text); });
}

bool AskLibraryDragStarting(ILibraryView* sender, QWidget* listControl,
                            std::unique_ptr<CDragObject>& dragObject) {
  return AskFirst(sender, false, [&](ILibraryViewEvents* target) {
    return target->dragStarting(sender, listControl, dragObject);
  });
}

bool AskLibraryAcceptsDrag(ILibraryView* sender, IDragObject* source) {
  return AskFirst(sender, false,
                  [&](ILibraryViewEvents* target) { return target->acceptsDrag(sender, source); });
}

// Without a listener the answer is true, unlike the two drag questions.
bool AskLibraryFilterItem(ILibraryView* sender, TLibraryItem* item) {
  return AskFirst(sender, true, [&](ILibraryViewEvents* target) { return target->filterItem(sender, item); });
}

void NotifyLibraryKeyPressed(ILibraryView* sender, std::uint16_t& key, Qt::KeyboardModifiers shift) {
  TellAll(sender, [&](ILibraryViewEvents* target) { target->keyPressed(sender, key, shift); });
}

}  // namespace quorix
