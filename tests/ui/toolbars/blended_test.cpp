/*
 * Checks the blended look of images, trees and toolbars by painting into pictures and reading
 * single pixels back. The blur and the colour mixing are checked with exact numbers; painted halos
 * and images mostly by comparison or loose bounds. The tree test takes its expected tint from the
 * same colour functions the drawing is built on, so the palette has to be set before the tree is
 * painted.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "core/raster/blend_colors.h"
#include "support/grab_for_review.h"
#include "ui/toolbars/blended_image_list.h"
#include "ui/toolbars/blended_selection.h"
#include "ui/toolbars/blended_toolbar.h"

namespace quorix {
namespace {

// Builds a 3-bytes-per-pixel image with the same value in all three channels. The width comes from
// the first row, so there must be at least one row and all rows must be equally long.
TDIBHolder Grey(std::initializer_list<std::initializer_list<int>> rows) {
  const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows.begin()->size());
  TDIBHolder dib = CreateDIB(width, height, 3);
  int y = 0;
  for (const auto& row : rows) {
    int x = 0;
    for (int v : row) {
      for (int c = 0; c < 3; ++c) dib->scanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(v);
      ++x;
    }
    ++y;
  }
  return dib;
}

// Reads the first channel only, which is enough because Grey fills all three alike.
int At(const TDIB& dib, int x, int y) {
  return dib.scanLine(y)[x * 3];
}

TEST(BoxBlur, RowsThenColumnsWithTheNewValues) {
  // A 1-pixel-wide image: the row pass leaves it, the column pass averages what exists.
  TDIBHolder column = Grey({{90}, {0}, {30}});
  // Blurring in place makes the order count: the middle becomes (45 + 0 + 30) div 3 = 25, and the
  // last pixel averages that 25 with 30 to 27, not the original 0.
  BoxBlurDIB(*column);
  EXPECT_EQ(At(*column, 0, 0), 45);                 // (90 + 0) div 2
  EXPECT_EQ(At(*column, 0, 1), (45 + 0 + 30) / 3);  // the pixel above already blurred
  EXPECT_EQ(At(*column, 0, 2), (25 + 30) / 2);
  // One row: the ends stay, the middle takes its blurred left neighbour.
  TDIBHolder row = Grey({{90, 0, 30, 60}});
  BoxBlurDIB(*row);
  EXPECT_EQ(At(*row, 0, 0), 90);
  // (90 + 0 + 30) div 3 = 40, which the next pixel then uses in place of the original 0. The
  // column pass changes nothing here, as a single row has no neighbours above or below.
  EXPECT_EQ(At(*row, 1, 0), 40);
  EXPECT_EQ(At(*row, 2, 0), (40 + 30 + 60) / 3);
  EXPECT_EQ(At(*row, 3, 0), 60);
}

class BlendedImages : public ::testing::Test {
 protected:
  BlendedImages() : images(16, 16) {
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    // The opaque square covers 4 to 11 both ways and leaves a transparent margin of 4 pixels, in
    // which the halo can show.
    for (int y = 4; y < 12; ++y) {
      for (int x = 4; x < 12; ++x) square.setPixel(x, y, qRgb(0, 0, 0));
    }
    images.add(square);
  }
  QImage draw(TBlendKind kind) {
    QImage target(24, 24, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Drawn at (2, 2), the square lands on 6 to 13 of the target: (10, 10) lies inside it, 5 is
    // the last pixel before it and 14 the first one past it.
    DrawBlendedImage(images, 0, painter, 2, 2, clWhite, kind, Qt::white);
    return target;
  }
  static int grey(const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); }
  TBlendedImageList images;
};

TEST_F(BlendedImages, KindsDrawTheirStrength) {
  const QImage hot = draw(TBlendKind::bkHot), disabled = draw(TBlendKind::bkDisabled);
  const QImage normal = draw(TBlendKind::bkNormal);
  // The square's middle: hot at full strength, disabled faint at alpha 40 over its halo.
  EXPECT_EQ(grey(hot, 10, 10), 0);
  EXPECT_EQ(grey(normal, 10, 10), 0);
  EXPECT_GT(grey(disabled, 10, 10), 140);
  // Black at alpha 40 on plain white would give 255 - 40 = 215, so a value below 200 shows that
  // the halo lies underneath.
  EXPECT_LT(grey(disabled, 10, 10), 200);
  // The halo lies one pixel right and down: darker just past the square's right and bottom edges
  // than just before its left and top ones.
  EXPECT_LT(grey(hot, 14, 10), grey(hot, 5, 10));
  EXPECT_LT(grey(hot, 10, 14), grey(hot, 10, 5));
  EXPECT_LT(grey(hot, 14, 10), 255);
  // Faint: the disabled halo is lighter than the hot one.
  EXPECT_GT(grey(disabled, 14, 10), grey(hot, 14, 10));
  EXPECT_EQ(grey(hot, 0, 0), 255);
  // Drawn once per kind and background.
  const std::size_t cached = BlendedImageCacheSize();
  // This kind was already drawn on the same background above, so the count must not grow. It is
  // compared with the count just before, not with a fixed number.
  draw(TBlendKind::bkHot);
  EXPECT_EQ(BlendedImageCacheSize(), cached);
}

TEST(BlendedSelection, ColoursMixTheTreeAndTheHighlight) {
  const TBlendedTreeColors c = BlendedTreeColors(clWhite, clBlue, clGray);
  // A TColor holds blue in the high byte and red in the low one. Four parts white to one part blue
  // give red and green (4 * 255 + 0) / 5 = 204.
  EXPECT_EQ(c.focusedSelection, 0xFFCCCC);        // (204, 204, 255)
  // One part white to two parts blue: (255 + 2 * 0) / 3 = 85.
  EXPECT_EQ(c.focusedSelectionBorder, 0xFF5555);  // (85, 85, 255)
  EXPECT_EQ(c.unfocusedSelection, BlendColors(clWhite, clGray, 4, 1));
  EXPECT_EQ(c.dropTargetBorder, c.focusedSelectionBorder);
}

TEST(BlendedSelection, TheFocusedBranchAndTheHotRow) {
  QStandardItemModel model;
  auto* group = new QStandardItem("[группа]");
  group->appendRow(new QStandardItem("Полка"));
  model.appendRow(group);
  model.appendRow(new QStandardItem("Стол"));
  QTreeView tree;
  tree.setModel(&model);
  tree.setHeaderHidden(true);
  QPalette palette = tree.palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Highlight, Qt::blue);
  tree.setPalette(palette);
  THottrackBlendedVirtualTree::initTree(&tree);
  tree.expandAll();
  tree.resize(200, 120);
  tree.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  const QModelIndex groupIndex = model.index(0, 0), child = model.index(0, 0, groupIndex);
  tree.setCurrentIndex(groupIndex);
  EXPECT_TRUE(IsInFocusedBranch(&tree, child));
  EXPECT_FALSE(IsInFocusedBranch(&tree, model.index(1, 0)));
  EXPECT_EQ(tree.itemDelegate(), GetNormalDrawer());
  // A node is as wide as the whole column, not just its text, so the tint reaches the right end of
  // the row, where the pixels are read below.
  EXPECT_EQ(TBlendedVirtualTree::nodeWidth(&tree, child), tree.header()->sectionSize(0));
  // The child of the focused group is tinted 2 : 1 with the tree's colour; the other row is not.
  QTest::mouseMove(&tree, QPoint(-50, -50));
  const QImage picture = tree.viewport()->grab().toImage();
  const QRect childRow = tree.visualRect(child), other = tree.visualRect(model.index(1, 0));
  const TBlendedTreeColors colors = TBlendedVirtualTree::colors(&tree);
  // The tree may or may not have got the keyboard focus on the test display, so the expected
  // colour follows its actual state. A selection of (204, 204, 255) would give red (2 * 255 + 204)
  // / 3 = 238.
  const TColor tint =
      BlendColors(clWhite, tree.hasFocus() ? colors.focusedSelection : colors.unfocusedSelection, 2, 1);
  const QRgb tinted = picture.pixel(childRow.right() - 2, childRow.center().y());
  EXPECT_EQ(qRed(tinted), tint & 0xFF);
  EXPECT_EQ(qBlue(tinted), (tint >> 16) & 0xFF);
  EXPECT_EQ(picture.pixelColor(other.right() - 2, other.center().y()), QColor(Qt::white));
  testing::GrabForReview(tree, "blended_tree");
}

TEST(BlendedToolbar, ThreeBandsAndCentredImages) {
  // The 30 pixels split into 13, 2 and 15, each band starting where the one above ends.
  const auto bands = ToolbarGradient(QColor(240, 240, 240), 0, 30);
  EXPECT_EQ(bands[0].bottom, 13);
  EXPECT_EQ(bands[1].top, 13);
  EXPECT_EQ(bands[2].top, 15);
  EXPECT_EQ(bands[2].bottom, 30);
  EXPECT_GT(bands[0].from.red(), bands[2].to.red());  // light above, darker below
  TBlendedToolbar bar;
  bar.setDrawingStyle(TToolbarDrawingStyle::dsGradient);
  TActionList list;
  TBlendedImageList images(16, 16);
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  images.add(red);
  list.setImages(&images);
  auto* action = new QAction("Открыть", &list);
  SetImageIndex(action, 0);
  bar.addAction(action);
  bar.addAction(new QAction("Без картинки", &list));
  bar.resize(200, 30);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
  QWidget* button = bar.widgetForAction(action);
  const QImage picture = button->grab().toImage();
  const QPoint centre = button->rect().center();
  // Bounds instead of exact red leave room for blending with the button's background.
  EXPECT_GT(qRed(picture.pixel(centre)), 200);
  EXPECT_LT(qGreen(picture.pixel(centre)), 120);
  testing::GrabForReview(bar, "blended_toolbar");
}

}  // namespace
}  // namespace quorix
