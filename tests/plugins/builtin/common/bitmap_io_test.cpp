/*
 * Checks that load_bitmap_file reads three image kinds by file name, and that a failed load
 * returns false with the caller's bitmap untouched.
 */
#include "plugins/builtin/common/bitmap_io.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

const std::string Data = QUORIX_TEST_DATA "/";

TEST(LoadBitmapFile, LoadsEveryKindAndLeavesTheBitmapAloneOnFailure) {
  for (const char* name : {"tiny.jpg", "tiny.bmp", "tiny.png"}) {
    SCOPED_TRACE(name);
    QImage bitmap;
    ASSERT_TRUE(load_bitmap_file(bitmap, Data + name));
    EXPECT_EQ(bitmap.width(), 4);
    EXPECT_EQ(bitmap.height(), 3);
    // The fill is blue-ish; a JPEG is only near it.
    const QColor fill = bitmap.pixelColor(3, 2);
    // The tolerance of 12 per channel leaves room for JPEG loss.
    EXPECT_NEAR(fill.red(), 0x33, 12);
    EXPECT_NEAR(fill.green(), 0x66, 12);
    EXPECT_NEAR(fill.blue(), 0xCC, 12);
  }
  // The empty name makes the path the data folder itself, which exists but is no image.
  for (const char* name : {"missing.png", "damaged.png", ""}) {
    SCOPED_TRACE(name);
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    EXPECT_FALSE(load_bitmap_file(bitmap, Data + name));
    EXPECT_EQ(bitmap.size(), QSize(2, 2));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::green));
  }
}

}  // namespace
}  // namespace quorix
