// The base the two editing controls share: the drawing control an editor edits, its cursor, the
// hourglass shown over long operations, and the editors' cursor table.
#pragma once

#include <QCursor>
#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "editor/states/shift_state.h"

namespace quorix {

class TClearScrollbox;
struct IConfiguration;

// The standard shapes of the screen cursor table; the editors' own cursors have positive numbers.
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crHandPoint = -21;

// The screen cursor of a number: the standard shapes for the negatives (and 0), the loaded pictures
// for the editors' numbers; a number without a picture shows the arrow.
QCursor ScreenCursor(TCursor cursor);
// Enters a picture under a number, or takes it out again (a null cursor).
void SetScreenCursor(TCursor cursor, const QCursor& shape);
// What the application shows now: the top override cursor, else the arrow.
TCursor CurrentScreenCursor();

// An editor lives as long as its owner keeps it: references never free it.
class TEditor : public TSafeUncountedObject {
 public:
  explicit TEditor(TClearScrollbox* control) : _control(control) {}
  ~TEditor() override = default;
  TEditor(const TEditor&) = delete;
  TEditor& operator=(const TEditor&) = delete;

  TClearScrollbox* control() const { return _control; }
  // The control's cursor number.
  TCursor cursor() const;
  // A new value also shows at once while the control holds the mouse.
  void setCursor(TCursor value);

 private:
  TClearScrollbox* _control;
  TCursor _cursor = crDefault;
};

// Shows the cursor until the last reference goes. Holders are override-cursor entries of the
// application, so holders released in any order leave what was shown before the first.
IPtr<IInterface> MakeHourGlass(TCursor cursor = crHourGlass);

// [features] "lefthand": the left-handed cursor set.
extern bool LeftHandCursors;
// 8100 with left-handed cursors, else 7100; the editors address their cursors as base + offset.
std::int32_t EditorCursorBase();
// Enters the 18 cursors of the set at base + offset (0..17), or takes them out.
void LoadEditorCursors(std::int32_t base);
void UnloadEditorCursors(std::int32_t base);

}  // namespace quorix
