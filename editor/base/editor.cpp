/*
 * Maps cursor numbers to Qt cursors and shows them, on an editor's control or as application
 * override cursors. Positive numbers are looked up in one shared table, which LoadEditorCursors
 * fills and UnloadEditorCursors clears; zero and negatives go through a fixed switch. Setting an
 * editor's cursor before its picture is loaded therefore gives the arrow, and loading the picture
 * later does not update the control.
 */
#include "editor/base/editor.h"

#include <QApplication>
#include <QPixmap>
#include <map>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"
#include "editor/base/editor_cursors.h"
#include "ui/forms/clr_sbox.h"

namespace quorix {

bool LeftHandCursors = false;

namespace {

constexpr std::int32_t RightHandBase = 7100;
constexpr std::int32_t LeftHandBase = 8100;
constexpr std::int32_t CursorCount = 18;

std::map<TCursor, QCursor>& CursorTable() {
  static std::map<TCursor, QCursor> table;
  return table;
}

Qt::CursorShape StandardShape(TCursor cursor) {
  switch (cursor) {
    case -1:
      return Qt::BlankCursor;
    case -3:
      return Qt::CrossCursor;
    case -4:
      return Qt::IBeamCursor;
    case -6:
      return Qt::SizeBDiagCursor;
    case -7:
      return Qt::SizeVerCursor;
    case -8:
      return Qt::SizeFDiagCursor;
    case -9:
      return Qt::SizeHorCursor;
    case -10:
      return Qt::UpArrowCursor;
    case -11:
      return Qt::WaitCursor;
    case -12:
      return Qt::DragCopyCursor;
    case -13:
      return Qt::DragMoveCursor;
    case -14:
      return Qt::SplitVCursor;
    case -15:
      return Qt::SplitHCursor;
    case -16:
      return Qt::ForbiddenCursor;
    case -18:
      return Qt::ForbiddenCursor;
    case -19:
      return Qt::BusyCursor;
    case -20:
      return Qt::WhatsThisCursor;
    case -21:
      return Qt::PointingHandCursor;
    case -22:
      return Qt::SizeAllCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// Remembers nothing itself: the override-cursor entry is the holder.
class CHourGlass final : public TSafeInterfacedObject {
 public:
  explicit CHourGlass(TCursor cursor) : _cursor(ScreenCursor(cursor)) {
    QApplication::setOverrideCursor(_cursor);
  }
  ~CHourGlass() override { RestoreOne(_cursor); }

 private:
  // Takes out this holder's entry wherever it stands in the stack, keeping the others in order.
  static void RestoreOne(const QCursor& cursor) {
    std::vector<QCursor> above;
    while (QCursor* top = QApplication::overrideCursor()) {
      // Bitmap cursors share one shape value, so the pixmap's cache key tells them apart.
      const bool mine =
          top->shape() == cursor.shape() &&
          (cursor.shape() != Qt::BitmapCursor || top->pixmap().cacheKey() == cursor.pixmap().cacheKey());
      // Copied first, because restoring the entry invalidates top.
      const QCursor kept = *top;
      QApplication::restoreOverrideCursor();
      if (mine) break;
      above.push_back(kept);
    }
    // With entries A, B, C from the bottom and A released, C and B were taken off first; pushing
    // them in reverse puts back B, then C.
    for (auto it = above.rbegin(); it != above.rend(); ++it) QApplication::setOverrideCursor(*it);
  }

  // Kept as it was shown, so that release finds the entry even if the table has changed since.
  QCursor _cursor;
};

}  // namespace

QCursor ScreenCursor(TCursor cursor) {
  if (cursor > 0) {
    const auto found = CursorTable().find(cursor);
    return found != CursorTable().end() ? found->second : QCursor(Qt::ArrowCursor);
  }
  return QCursor(StandardShape(cursor));
}

void SetScreenCursor(TCursor cursor, const QCursor& shape) {
  // Only a bitmap cursor with a picture is stored; anything else erases the number, so a failed
  // load also clears an older picture.
  if (shape.shape() == Qt::BitmapCursor && !shape.pixmap().isNull()) {
    CursorTable()[cursor] = shape;
  } else {
    CursorTable().erase(cursor);
  }
}

TCursor CurrentScreenCursor() {
  const QCursor* top = QApplication::overrideCursor();
  if (!top) return crDefault;
  for (const auto& [number, shape] : CursorTable()) {
    if (top->shape() == Qt::BitmapCursor && top->pixmap().cacheKey() == shape.pixmap().cacheKey())
      return number;
  }
  // The first match going down wins, so the forbidden shape reports -16, not -18. The arrow is
  // excluded, since -2 and the unlisted numbers map to it too, and falls through to crDefault.
  for (TCursor c = -1; c >= -22; --c) {
    if (StandardShape(c) == top->shape() && top->shape() != Qt::ArrowCursor) return c;
  }
  return crDefault;
}

TCursor TEditor::cursor() const {
  return _cursor;
}

void TEditor::setCursor(TCursor value) {
  if (value == _cursor) return;
  _cursor = value;
  if (!_control) return;
  QWidget* target = _control->surface() ? _control->surface() : _control->viewport();
  target->setCursor(ScreenCursor(value));
  // While the control holds the mouse the new shape shows without waiting for a move.
  if (QWidget::mouseGrabber() == target) QApplication::changeOverrideCursor(ScreenCursor(value));
}

// The caller must hold the result; dropping it at once takes the cursor away again.
IPtr<IInterface> MakeHourGlass(TCursor cursor) {
  return IPtr<IInterface>(make<CHourGlass>(cursor));
}

std::int32_t EditorCursorBase() {
  return LeftHandCursors ? LeftHandBase : RightHandBase;
}

void LoadEditorCursors(std::int32_t base) {
  // Any base other than 8100 gets the right-handed pictures. Offset 3 of the left set lands at
  // 8103.
  const bool left = base == LeftHandBase;
  for (std::int32_t offset = 0; offset < CursorCount; ++offset) {
    SetScreenCursor(static_cast<TCursor>(base + offset), EditorCursorPicture(offset, left));
  }
}

// Pass the base that was loaded: EditorCursorBase follows the flag, which may have changed since.
void UnloadEditorCursors(std::int32_t base) {
  for (std::int32_t offset = 0; offset < CursorCount; ++offset)
    CursorTable().erase(static_cast<TCursor>(base + offset));
}

}  // namespace quorix
