#include "app/mainwindow/main_frm_images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <set>
#include <string>

#include "app/mainwindow/main_frm.h"

namespace quorix {
namespace {

bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

// The strip: every image of a picture is there, 16 x 16 and drawn; the gap before the dimension
// tools' images stays empty.
TEST(MainImagesTest, EveryPictureIsInTheStrip) {
  std::unique_ptr<TBlendedImageList> list(CreateMainImageList(nullptr));
  ASSERT_EQ(list->count(), MainDimensionImageBase + MainDimensionImageCount);
  int pictures = 0;
  for (int index = 0; index < list->count(); ++index) {
    const QImage image = list->image(index);
    ASSERT_EQ(image.size(), QSize(MainImageSize, MainImageSize)) << index;
    const bool named = !MainImagePicture(index).empty();
    EXPECT_EQ(HasInk(image), named) << index << " " << std::string(MainImagePicture(index));
    pictures += named;
  }
  EXPECT_GT(pictures, 90);
  for (int n = 0; n < MainDimensionImageCount; ++n)
    EXPECT_FALSE(MainImagePicture(MainDimensionImageBase + n).empty()) << n;
  EXPECT_TRUE(MainImagePicture(-1).empty());
  EXPECT_TRUE(MainImagePicture(MainDimensionImageBase + MainDimensionImageCount).empty());
}

// Every button of the window's toolbars has a picture, and every picture of the window's own part
// of the strip is shown by an action of the table (a misspelt action name leaves one unshown).
TEST(MainImagesTest, ToolbarActionsHavePicturesAndEveryPictureIsUsed) {
  std::set<std::string> names;
  std::set<std::int32_t> used;
  for (const TMainActionRow& row : MainActionRows()) {
    names.insert(row.name);
    if (const std::int32_t index = MainActionImageIndex(row.name); index >= 0) used.insert(index);
  }
  for (const TMainToolbarRow& bar : MainToolbarRows())
    for (const char* button : bar.buttons) {
      if (*button == '|') continue;
      ASSERT_TRUE(names.count(button)) << button;
      EXPECT_GE(MainActionImageIndex(button), 0) << bar.name << " " << button;
    }
  for (std::int32_t index = 0; index < MainDimensionImageBase; ++index) {
    if (!MainImagePicture(index).empty()) {
      EXPECT_TRUE(used.count(index)) << std::string(MainImagePicture(index));
    }
  }
  EXPECT_EQ(MainActionImageIndex("FileExit"), -1);
  EXPECT_EQ(MainActionImageIndex("NoSuchAction"), -1);
}

TEST(MainImagesTest, BindingSetsIndexAndIcon) {
  std::unique_ptr<TBlendedImageList> list(CreateMainImageList(nullptr));
  QAction action("Сохранить");
  BindActionImage(&action, *list, MainActionImageIndex("FileSave"));
  EXPECT_EQ(ImageIndex(&action), MainActionImageIndex("FileSave"));
  ASSERT_FALSE(action.icon().isNull());
  EXPECT_EQ(
      action.icon().pixmap(MainImageSize, MainImageSize).toImage().convertToFormat(QImage::Format_ARGB32),
      list->image(ImageIndex(&action)).convertToFormat(QImage::Format_ARGB32));
  // An index past the strip clears both.
  BindActionImage(&action, *list, list->count());
  EXPECT_EQ(ImageIndex(&action), -1);
  EXPECT_TRUE(action.icon().isNull());
}

}  // namespace
}  // namespace quorix
