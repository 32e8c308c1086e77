// The views frame over a real camera list: renaming in place, the camera menus, the delete button
// and the list's events.
#include "app/mainwindow/views_fme.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "support/grab_for_review.h"

namespace quorix {
namespace {

// Drives the views frame with a real camera list and checks both directions of their link. Clicks,
// edits and actions on the frame have to change the cameras, and changes made on the cameras have
// to show up in the tabs and menus. Each test starts with one camera and a shown frame, since the
// clicks and the inplace editor need a real window. The rename tests depend on timing, so they
// wait on the tab row's own delay.
class ViewsFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras = CreateCameras();
    frame.resize(1100, 30);
    frame.set_cameras(cameras.get());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QApplication::setActiveWindow(&frame);
  }
  void addCameras(int count) {
    // The new list already holds one camera, so a count of 2 gives three tabs.
    for (int i = 0; i < count; ++i) cameras->add(cameras->getCurrent().get());
  }
  // The middle of the area where the name is edited, so the clicks land on the text and not on the
  // delete button.
  QPoint textOf(int tab) { return frame.cameraTab()->editRect(tab).center(); }
  std::string nameOf(int index) { return cameras->getItem(index)->getName(); }

  // Declared before the frame, so it is destroyed after it. The frame is handed a bare pointer to
  // the list.
  IPtr<INCameras> cameras;
  TViewsFrame frame;
};

TEST_F(ViewsFrameTest, ASlowSecondClickRenamesAfterASecondADoubleClickNever) {
  addCameras(2);
  TBetterTabSet* row = frame.cameraTab();
  ASSERT_EQ(row->count(), 3);
  const std::string before = nameOf(1);
  // The first click selects the tab and arms nothing.
  QTest::mouseClick(row, Qt::LeftButton, {}, textOf(1));
  EXPECT_EQ(cameras->getCurrentIndex(), 1);
  EXPECT_FALSE(row->renamePending());
  // A double click on the selected tab never renames.
  QTest::mouseDClick(row, Qt::LeftButton, {}, textOf(1));
  EXPECT_FALSE(row->renamePending());
  // Waits past the rename delay, so a rename that was armed after all would have opened the editor
  // by now.
  QTest::qWait(TBetterTabSet::RenameDelayMs + 200);
  EXPECT_FALSE(row->isEditing());
  // A slow second click renames after a second; Escape keeps the name.
  QTest::mouseClick(row, Qt::LeftButton, {}, textOf(1));
  EXPECT_TRUE(row->renamePending());
  EXPECT_FALSE(row->isEditing());
  ASSERT_TRUE(QTest::qWaitFor([row] { return row->isEditing(); }, 3000));
  QTest::keyClicks(row->inplaceEdit(), "Kitchen");
  QTest::keyClick(row->inplaceEdit(), Qt::Key_Escape);
  EXPECT_FALSE(row->isEditing());
  // Escape has to leave both the camera and its tab as they were.
  EXPECT_EQ(nameOf(1), before);
  EXPECT_EQ(row->tabText(1).toStdString(), before);
  // Enter renames the camera.
  ASSERT_TRUE(row->edit(1));
  row->inplaceEdit()->setText(QString::fromUtf8("Кухня"));
  QTest::keyClick(row->inplaceEdit(), Qt::Key_Return);
  EXPECT_EQ(nameOf(1), "Кухня");
  EXPECT_EQ(row->tabText(1), QString::fromUtf8("Кухня"));
  testing::GrabForReview(frame, "views_frame");
}

TEST_F(ViewsFrameTest, OnlyTheFirstNineCamerasGetShortcuts) {
  addCameras(10);
  // A menu from outside the frame, which gets the same camera items as the frame's own.
  QMenu outside;
  frame.set_menuitem(&outside);
  for (QMenu* menu : {frame.cameraItem(), &outside}) {
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 11);
    for (int i = 0; i < 11; ++i) {
      // Index 8 gets Ctrl+9; index 9 and above get none, as there is no single digit left.
      EXPECT_EQ(items[i]->shortcut(), i < 9 ? QKeySequence(QString("Ctrl+%1").arg(i + 1)) : QKeySequence())
          << i;
      // In the second pass the camera picked through the first menu has to show as checked in the
      // other one.
      EXPECT_EQ(items[i]->isChecked(), i == cameras->getCurrentIndex());
    }
    items[4]->trigger();
    EXPECT_EQ(cameras->getCurrentIndex(), 4);
  }
  // The menu is a local and goes before the frame does, so it is unbound first.
  frame.set_menuitem(nullptr);
}

TEST_F(ViewsFrameTest, TheDeleteButtonDeletesOnlyWhenReleasedOverIt) {
  addCameras(2);
  TBetterTabSet* row = frame.cameraTab();
  // The delete button sits on the selected tab, so selecting tab 0 brings it there.
  QTest::mouseClick(row, Qt::LeftButton, {}, textOf(0));
  ASSERT_EQ(cameras->getCurrentIndex(), 0);
  auto* glyph = row->findChild<QAbstractButton*>("CameraDeleteGlyph");
  ASSERT_NE(glyph, nullptr);
  ASSERT_EQ(row->tabButton(0, QTabBar::RightSide), glyph);
  const QPoint centre = glyph->rect().center();
  // Pressed, moved off and released elsewhere: nothing goes.
  QTest::mousePress(glyph, Qt::LeftButton, {}, centre);
  EXPECT_TRUE(glyph->isDown());
  // A drag with the left button held to x -30, outside the button, which has to lift it before the
  // release comes.
  QMouseEvent moved(QEvent::MouseMove, QPointF(-30, centre.y()), glyph->mapToGlobal(QPointF(-30, centre.y())),
                    Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(glyph, &moved);
  EXPECT_FALSE(glyph->isDown());
  QTest::mouseRelease(glyph, Qt::LeftButton, {}, QPoint(-30, centre.y()));
  EXPECT_EQ(cameras->getCount(), 3);
  // Released over it: the selected tab's camera goes, and the button moves to the new selection.
  QTest::mouseClick(glyph, Qt::LeftButton, {}, centre);
  // Press and release both fell on the button this time, so one of the three cameras goes.
  EXPECT_EQ(cameras->getCount(), 2);
  ASSERT_EQ(row->count(), 2);
  EXPECT_EQ(row->tabButton(row->currentIndex(), QTabBar::RightSide), glyph);
}

TEST_F(ViewsFrameTest, WithoutCamerasThereAreNoCameraTabsAndNoDeleteOrRename) {
  // A null list is allowed: it empties the tabs and the menu and disables the commands that need a
  // camera. Binding the list again below restores them.
  frame.set_cameras(nullptr);
  EXPECT_EQ(frame.cameraTab()->count(), 0);
  EXPECT_TRUE(frame.cameraItem()->actions().isEmpty());
  EXPECT_FALSE(frame.action("CameraDelete")->isEnabled());
  EXPECT_FALSE(frame.action("CameraRename")->isEnabled());
  frame.set_cameras(cameras.get());
  EXPECT_EQ(frame.cameraTab()->count(), 1);
  EXPECT_TRUE(frame.action("CameraDelete")->isEnabled());
}

TEST_F(ViewsFrameTest, TheListsEventsInsertRemoveAndRenameTabs) {
  TBetterTabSet* row = frame.cameraTab();
  frame.action("CameraAdd")->trigger();
  ASSERT_EQ(row->count(), 2);
  EXPECT_EQ(row->tabText(1).toStdString(), nameOf(1));
  // The name is set on the camera itself, so the tab and the menu can only learn of it through the
  // list's events.
  cameras->getItem(1)->setName("Спальня");
  EXPECT_EQ(row->tabText(1), QString::fromUtf8("Спальня"));
  EXPECT_EQ(frame.cameraItem()->actions()[1]->text(), QString::fromUtf8("Спальня"));
  cameras->setCurrent(cameras->getItem(1).get());
  EXPECT_EQ(row->currentIndex(), 1);
  // Deletes the current camera, the second one, so the selection has to fall back to the one that
  // is left.
  frame.action("CameraDelete")->trigger();
  ASSERT_EQ(row->count(), 1);
  EXPECT_EQ(row->tabText(0).toStdString(), nameOf(0));
  EXPECT_EQ(row->currentIndex(), cameras->getCurrentIndex());
}

TEST_F(ViewsFrameTest, TheProjectionRowAndTheCurrentViewFollowEachOther) {
  const IPtr<INCamera> camera = query<INCamera>(cameras->getCurrent().get());
  ASSERT_TRUE(camera);
  // From the frame to the view: tab 2 is the plan, and the menu action below takes the same way to
  // a wall.
  frame.projectionTab()->setCurrentIndex(2);
  EXPECT_EQ(camera->getOrientation(), voPlan);
  frame.action("ProjectionWallE")->trigger();
  EXPECT_EQ(camera->getOrientation(), voE);
  // Now from the view to the frame: the tab and the checked action follow a change made on the
  // camera.
  camera->setOrientation(voAxonometry);
  EXPECT_EQ(frame.projectionTab()->currentIndex(), 1);
  EXPECT_TRUE(frame.action("ProjectionAxonometry")->isChecked());
}

}  // namespace
}  // namespace quorix
