/*
 * Checks that the resolution frame and its configuration stay in step in both directions. The
 * first test changes the configuration and reads the controls; the second acts on the controls as
 * a user would and reads the configuration. Each change of one side refreshes the other, so the
 * tests also watch that a refresh does not undo or repeat the user's action.
 */
#include "plugins/builtin/common/widgets/resolution_frame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/widgets/spins.h"

namespace quorix {
namespace {

class ResolutionFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reading a missing file leaves the default list of eight entries.
    frame.config().read(folder.file("missing.ini"), "settings");
    frame.config().update_window(1024, 768);
  }

  testing::TTempFolder folder;
  TResolutionFrame frame;
};

TEST_F(ResolutionFrame, ShowsTheListAndTheSizeOfItsConfiguration) {
  EXPECT_EQ(frame.checkbox->text().toStdString(), TResolutionFrame::RatioCaption);
  EXPECT_EQ(frame.label_resolution->text().toStdString(), TResolutionFrame::ResolutionCaption);
  EXPECT_EQ(frame.label_width->text().toStdString(), TResolutionFrame::WidthCaption);
  EXPECT_EQ(frame.label_height->text().toStdString(), TResolutionFrame::HeightCaption);
  ASSERT_EQ(frame.combobox->count(), 8);
  EXPECT_EQ(frame.combobox->itemText(0).toStdString(), "1024 x 768 (okno)");
  EXPECT_EQ(frame.combobox->itemText(2).toStdString(), "640 x 480 (4:3)");
  // Giving the window size names the first entry but does not choose it.
  EXPECT_EQ(frame.combobox->currentIndex(), -1);

  frame.config().set_resolution_index(0);
  frame.config().update_window(1200, 800);
  EXPECT_EQ(frame.combobox->currentIndex(), 0);
  EXPECT_EQ(frame.combobox->itemText(0).toStdString(), "1200 x 800 (okno)");
  EXPECT_EQ(frame.edit_width->text(), "1200");
  EXPECT_EQ(frame.edit_height->text(), "800");
}

TEST_F(ResolutionFrame, TheUsersChoicesReachTheConfiguration) {
  // The fifth entry is 1024 x 768, the ratio that the steps below keep.
  frame.combobox->setCurrentIndex(4);
  EXPECT_EQ(frame.config().get_width(), 1024);
  EXPECT_EQ(frame.config().get_height(), 768);
  EXPECT_EQ(frame.edit_width->text(), "1024");
  EXPECT_EQ(frame.combobox->count(), 8);  // rebuilt without choosing anew

  frame.checkbox->click();
  EXPECT_TRUE(frame.config().get_use_ratio());
  // Typing keeps the typed text and moves the other dimension.
  frame.edit_width->setText("1");
  // Each setText stands for one more typed digit. A refresh that wrote the width back into its box
  // in between would disturb the typing. At the end 1000 * 768 / 1024 gives the height 750.
  frame.edit_width->setText("10");
  frame.edit_width->setText("100");
  frame.edit_width->setText("1000");
  EXPECT_EQ(frame.edit_width->text(), "1000");
  EXPECT_EQ(frame.config().get_height(), 750);
  EXPECT_EQ(frame.edit_height->text(), "750");
  EXPECT_EQ(frame.combobox->currentIndex(), -1);

  frame.edit_height->setText("600");
  EXPECT_EQ(frame.config().get_width(), 800);
  EXPECT_EQ(frame.edit_width->text(), "800");
  // 600 * 1024 / 768 = 800, and 800 x 600 is the fourth entry, so the list finds it by itself.
  EXPECT_EQ(frame.combobox->currentIndex(), 3);

  frame.checkbox->click();
  EXPECT_FALSE(frame.config().get_use_ratio());
  frame.show();
  testing::GrabForReview(frame, "resolution_frame");
}

}  // namespace
}  // namespace quorix
