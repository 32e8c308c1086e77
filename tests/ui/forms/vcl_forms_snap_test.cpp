/*
 * Checks how a snapped form finds its place at a corner of its master, first as plain arithmetic
 * on rectangles, then with real windows. The window test waits for each expected position or
 * offset before it goes on, since a step begun too early would start from an unsettled form. The
 * last test checks that the hooks on the windows go when the master does.
 */
#include "ui/forms/vcl_forms_snap.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <memory>

namespace quorix {
namespace {

TEST(SnapPosition, KeepsTheOffsetToEachCorner) {
  const TRect master{100, 100, 900, 700};
  const struct {
    TAutoSnapCorner corner;
    TPoint offset;
    TPoint expected;
  } cases[] = {
      {snapRightTop, {0, 0}, {690, 110}},   {snapLeftTop, {0, 0}, {110, 110}},
      {snapBottomLeft, {0, 0}, {110, 590}}, {snapBottomRight, {0, 0}, {690, 590}},
      {snapRightTop, {5, 7}, {685, 117}},   {snapBottomLeft, {5, 7}, {115, 583}},
  };
  for (const auto& c : cases) {
    // The offset counts inwards from the corner: snapRightTop with {5, 7} gives x = 900 - 10 - 200
    // - 5 = 685 and y = 100 + 10 + 7 = 117.
    const TPoint position = SnapPosition(c.corner, master, {10, 10}, c.offset, 200, 100);
    EXPECT_EQ(position, c.expected) << c.corner;
    // Measured where it was put, the form has the offset it was put with.
    EXPECT_EQ(MeasureOffset(c.corner, master, {10, 10},
                            {position.X, position.Y, position.X + 200, position.Y + 100}),
              c.offset)
        << c.corner;
  }
}

QPoint At(const QWidget& widget) {
  return widget.frameGeometry().topLeft();
}

TEST(AutoSnapForm, FollowsItsMasterAndKeepsAHandMadeOffset) {
  // Without frames the window rectangles are the widgets' own.
  QWidget master(nullptr, Qt::FramelessWindowHint);
  master.setGeometry(100, 100, 800, 600);
  master.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&master));
  TAutoSnapForm form;
  form.setWindowFlag(Qt::FramelessWindowHint);
  form.setCorner(snapRightTop);
  form.setMaster(&master);
  form.resize(200, 100);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(QTest::qWaitFor([&] { return At(form) == QPoint(690, 110); }))
      << At(form).x() << "," << At(form).y();
  EXPECT_EQ(form.offset(), (TPoint{0, 0}));

  form.move(600, 150);  // by hand
  // From the resting place (690, 110) the move makes 690 - 600 = 90 and 150 - 110 = 40. The master
  // may move only after this, or the form could follow with its old offset.
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.offset() == TPoint{90, 40}; }));
  master.move(200, 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return At(form) == QPoint(700, 150); }))
      << At(form).x() << "," << At(form).y();
  EXPECT_EQ(form.offset(), (TPoint{90, 40}));
}

TEST(AutoSnapForm, AMasterThatGoesUnhooksTheForm) {
  QWidget window;
  // Deleting a child takes it off its parent's list, so window does not delete it a second time.
  auto master = std::make_unique<QWidget>(&window);
  TAutoSnapForm form;
  form.setMaster(master.get());
  ASSERT_NE(FindSubclassRec(&window), nullptr);
  ASSERT_NE(FindSubclassRec(master.get()), nullptr);
  master.reset();
  EXPECT_EQ(form.master(), nullptr);
  EXPECT_EQ(FindSubclassRec(&window), nullptr);
  // An owned form snaps to its owner and goes with it.
  QPointer<TAutoSnapForm> owned = new TAutoSnapForm(&window);
  EXPECT_EQ(owned->master(), &window);
}

}  // namespace
}  // namespace quorix
