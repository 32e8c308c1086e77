/*
 * Covers three cursor mechanisms: the hourglass holders that override the application's cursor,
 * the numbered editor cursors for right and left hand, and the editor's own cursor on its
 * viewport. The first two change global state, so the tests check or restore it around their work.
 */
#include "editor/base/editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>

#include "editor/base/editor_cursors.h"
#include "ui/forms/clr_sbox.h"

namespace quorix {
namespace {

Qt::CursorShape Shown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor ? cursor->shape() : Qt::ArrowCursor;
}

TEST(HourGlass, HoldersReleasedInAnyOrderLeaveWhatWasShownBefore) {
  // Stops at once if an override is already active, since the later checks for none would then
  // mean nothing.
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  {
    IPtr<IInterface> outer = MakeHourGlass(crHourGlass);
    IPtr<IInterface> inner = MakeHourGlass(crCross);
    EXPECT_EQ(Shown(), Qt::CrossCursor);
    // Qt keeps override cursors on a stack and restoring removes the top one. Releasing the outer
    // holder first must therefore not take away the inner one's cross.
    outer = nullptr;  // the first one goes first
    EXPECT_EQ(Shown(), Qt::CrossCursor);
    inner = nullptr;
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    IPtr<IInterface> outer = MakeHourGlass(crHourGlass);
    IPtr<IInterface> inner = MakeHourGlass(crHourGlass);
    inner = nullptr;
    EXPECT_EQ(Shown(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(EditorCursors, TheBaseFollowsTheHandAndBothSetsHaveTheirPictures) {
  LeftHandCursors = false;
  EXPECT_EQ(EditorCursorBase(), 7100);
  LeftHandCursors = true;
  EXPECT_EQ(EditorCursorBase(), 8100);
  // The flag is global, so it goes back to false for the tests that follow.
  LeftHandCursors = false;

  LoadEditorCursors(7100);
  LoadEditorCursors(8100);
  for (std::int32_t offset = 0; offset < 18; ++offset) {
    for (std::int32_t base : {7100, 8100}) {
      const QCursor cursor = ScreenCursor(static_cast<TCursor>(base + offset));
      EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << base + offset;
      EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    }
    // The left hand's picture is the right hand's mirrored, hot spot included.
    const QCursor right = EditorCursorPicture(offset, false);
    const QCursor left = EditorCursorPicture(offset, true);
    // Mirroring a picture 32 pixels wide sends column x to 31 - x, so a hot spot at 4 moves to 27.
    EXPECT_EQ(left.hotSpot().x(), 31 - right.hotSpot().x()) << offset;
    EXPECT_EQ(left.pixmap().toImage(), right.pixmap().toImage().mirrored(true, false)) << offset;
  }
  UnloadEditorCursors(8100);
  UnloadEditorCursors(7100);
  EXPECT_EQ(ScreenCursor(8108).shape(), Qt::ArrowCursor);
}

TEST(Editor, TheCursorChangesOnlyForANewValue) {
  TClearScrollbox box;
  TEditor editor(&box);
  editor.setCursor(crCross);
  EXPECT_EQ(editor.cursor(), crCross);
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::CrossCursor);
  // Changes the viewport behind the editor's back. If setCursor applied the same value again, the
  // cross would return and show it.
  box.viewport()->setCursor(Qt::IBeamCursor);
  editor.setCursor(crCross);  // the same value: nothing happens
  EXPECT_EQ(box.viewport()->cursor().shape(), Qt::IBeamCursor);
}

}  // namespace
}  // namespace quorix
