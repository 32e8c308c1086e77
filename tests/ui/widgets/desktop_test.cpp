/*
 * Checks desktop helpers for windows, scroll bars, shell icons, tool buttons and shadows against
 * real Qt widgets and files in a temporary folder. The scroll tests set a range with
 * SetScrollBarInfo() and then read the bar or move it with CalcScrollPos(). The icon test looks up
 * indexes first and then uses them in the image lists, where the small and the large list have the
 * same count.
 */
#include "ui/widgets/desktop.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>

#include "support/temp_folder.h"

namespace quorix {
namespace {

TEST(WidgetsDesktop, FitFormToWorkAreaMovesOnlyAWindowThatLeavesIt) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget form;
  form.setGeometry(area.left() + 10, area.top() + 10, 200, 100);
  EXPECT_FALSE(FitFormToWorkArea(&form, 0));
  EXPECT_EQ(form.frameGeometry().topLeft(), area.topLeft() + QPoint(10, 10));

  // The 200 by 100 window now starts 50 pixels from the right edge and 20 from the bottom, so it
  // sticks out on both sides. It is moved back until its whole frame keeps the margin of 4.
  form.move(area.right() - 50, area.bottom() - 20);
  EXPECT_TRUE(FitFormToWorkArea(&form, 4));
  const QRect frame = form.frameGeometry();
  EXPECT_EQ(frame.right(), area.right() - 4);
  EXPECT_EQ(frame.bottom(), area.bottom() - 4);

  // A child's position is relative to its parent, so it is not measured against the screen: the
  // call leaves it alone and returns false.
  QWidget child(&form);
  child.setGeometry(5000, 5000, 10, 10);
  EXPECT_FALSE(FitFormToWorkArea(&child, 0));
  EXPECT_EQ(child.pos(), QPoint(5000, 5000));
}

TEST(WidgetsDesktop, ScrollBarKeepsTheDesktopsRangeAndPage) {
  QScrollArea area;
  // The last value is inclusive: with 100 rows and a page of 20 the greatest position is 99 - 20 +
  // 1 = 80. Reading back also gives the 50 of the position in the second field, which was written
  // as 0.
  const TScrollBarInfo set{0, 0, 50, 20, 99};
  EXPECT_EQ(SetScrollBarInfo(&area, Qt::Vertical, set, false), 50);
  EXPECT_EQ(GetScrollBarInfo(&area, Qt::Vertical), (TScrollBarInfo{0, 50, 50, 20, 99}));
  EXPECT_EQ(area.verticalScrollBar()->maximum(), 80);  // the last page shows rows 80..99
  // A position past the end stops where the last page is shown whole.
  EXPECT_EQ(SetScrollBarInfo(&area, Qt::Vertical, {0, 0, 95, 20, 99}, false), 80);

  // Nothing to scroll: hidden, or shown disabled when asked.
  SetScrollBarInfo(&area, Qt::Horizontal, {0, 0, 0, 200, 99}, false);
  EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  SetScrollBarInfo(&area, Qt::Horizontal, {0, 0, 0, 200, 99}, true);
  EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_FALSE(area.horizontalScrollBar()->isEnabled());
  SetScrollBarInfo(&area, Qt::Horizontal, {0, 0, 0, 20, 99}, true);
  EXPECT_TRUE(area.horizontalScrollBar()->isEnabled());
}

TEST(WidgetsDesktop, CalcScrollPosMovesByTheActionAndStaysInTheRange) {
  // A line is 10, from the last argument of CalcScrollPos(), and a page is 20, from the bar. From
  // 80 a line down would give 90 and is held at 80; from 5 a line up would give -5 and is held at
  // 0.
  const struct {
    QAbstractSlider::SliderAction action;
    std::int32_t from, expected;
  } cases[] = {
      {QAbstractSlider::SliderSingleStepAdd, 40, 50}, {QAbstractSlider::SliderSingleStepSub, 40, 30},
      {QAbstractSlider::SliderSingleStepAdd, 80, 80},  // at the end: the greatest position allowed
      {QAbstractSlider::SliderSingleStepSub, 5, 0},   {QAbstractSlider::SliderPageStepAdd, 40, 60},
      {QAbstractSlider::SliderPageStepSub, 40, 20},   {QAbstractSlider::SliderToMinimum, 40, 0},
      {QAbstractSlider::SliderToMaximum, 40, 80},     {QAbstractSlider::SliderNoAction, 40, 40},
      {QAbstractSlider::SliderMove, 40, 40},
  };
  for (const auto& c : cases) {
    QScrollArea area;
    SetScrollBarInfo(&area, Qt::Vertical, {0, 0, c.from, 20, 99}, false);
    EXPECT_EQ(CalcScrollPos(&area, Qt::Vertical, c.action, 10), c.expected) << c.action << " from " << c.from;
    EXPECT_EQ(area.verticalScrollBar()->value(), c.expected);
  }
  QScrollArea area;
  SetScrollBarInfo(&area, Qt::Vertical, {0, 0, 10, 20, 99}, false);
  // Without tracking, setSliderPosition() moves the thumb and leaves value() at 10, so the result
  // 33 shows that SliderMove reads the thumb.
  area.verticalScrollBar()->setTracking(false);
  area.verticalScrollBar()->setSliderPosition(33);  // the thumb dragged, the position not yet
  EXPECT_EQ(CalcScrollPos(&area, Qt::Vertical, QAbstractSlider::SliderMove, 1), 33);
}

TEST(WidgetsDesktop, ShellIconIndexesAreOnePerKindOfFile) {
  testing::TTempFolder folder;
  const QString a = QString::fromStdString(folder.write("a.txt", "text"));
  const QString b = QString::fromStdString(folder.write("b.txt", "more text"));
  const QString png = QString::fromStdString(folder.write("c.png", "\x89PNG\r\n\x1a\n"));
  const QString dir = QString::fromStdString(folder.path().string());
  const std::int32_t text = GetShellIconIndex(a, false, true, false);
  ASSERT_GE(text, 0);
  // Different content and different flags still give the same index for a second text file; for
  // the folder the first flag selects another icon.
  EXPECT_EQ(GetShellIconIndex(b, true, false, true), text);
  EXPECT_NE(GetShellIconIndex(png, false, true, false), text);
  const std::int32_t closed = GetShellIconIndex(dir, false, true, false);
  EXPECT_NE(closed, text);
  EXPECT_NE(GetShellIconIndex(dir, true, true, false), closed);
  EXPECT_EQ(GetShellIconIndex(QString::fromStdString(folder.file("missing.txt")), false, true, false), -1);

  TSystemImageList* small = GetSystemImageList(false, true, false);
  TSystemImageList* large = GetSystemImageList(false, false, false);
  EXPECT_LT(small->iconSize().width(), large->iconSize().width());
  EXPECT_GT(small->count(), closed);
  EXPECT_EQ(small->count(), large->count());
  EXPECT_EQ(small->pixmap(text).deviceIndependentSize().toSize(), small->iconSize());
  EXPECT_TRUE(small->pixmap(small->count()).isNull());

  const std::optional<TShellFileInfo> info =
      GetShellFileInfo(a, sfIconIndex | sfDisplayName | sfTypeName, false, true, false);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->iconIndex, text);
  EXPECT_EQ(info->displayName, "a.txt");
  EXPECT_FALSE(info->typeName.isEmpty());
  EXPECT_TRUE(info->icon.isNull());  // not asked for
  EXPECT_FALSE(GetShellFileInfo(QString::fromStdString(folder.file("missing")), sfIcon, false, true, false));
  EXPECT_EQ(GetShellIcon(a, false, false, false).deviceIndependentSize().toSize(), large->iconSize());
}

TEST(WidgetsDesktop, ToolButtonDropDownAndDropShadow) {
  QToolButton button;
  button.setDown(true);
  SetToolButtonDropDown(&button, true);
  EXPECT_FALSE(button.isDown());
  EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
  SetToolButtonDropDown(&button, false);
  EXPECT_EQ(button.popupMode(), QToolButton::DelayedPopup);

  QWidget window;
  // Qt's flag means no shadow, so its sense is the opposite of the argument's.
  SetDropShadow(&window, false);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
  SetDropShadow(&window, true);
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
}

}  // namespace
}  // namespace quorix
