/*
 * Tests the scroll box that paints on a separate surface widget, and the picture box with its
 * placement rules. The first part follows scroll actions to the scroll event, the surface through
 * creation, recreation and destruction, and the choice between an OpenGL and a plain surface. The
 * second part checks where a picture lands, when its bitmap may be edited and what is drawn. Most
 * of the evidence is collected in trace strings or read from grabbed pixels, so several tests must
 * show the box first.
 */
#include "ui/forms/clr_sbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QOpenGLWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "core/base/events.h"
#include "support/wait_for.h"
#include "ui/forms/invalid_operation.h"
#include "ui/widgets/desktop.h"

namespace quorix {
namespace {

// Overrides the protected scroll hook to log each vertical event as "v" and the position, with an
// "e" added when the scroll ends: "v10 " or "v0e ".
class TScrollTrace final : public TClearScrollbox {
 public:
  std::string trace;

 protected:
  void doVScroll(std::int32_t pos, bool endScroll) override {
    trace += "v" + std::to_string(pos) + (endScroll ? "e " : " ");
  }
};

TEST(ClearScrollbox, ScrollActionsReachTheScrollEventWithTheClampedPosition) {
  TScrollTrace box;
  box.setScrollbars(true);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  SetScrollBarInfo(&box, Qt::Vertical, {0, 0, 0, 50, 99}, false);  // positions 0..50
  QScrollBar* bar = box.verticalScrollBar();
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  bar->triggerAction(QAbstractSlider::SliderToMinimum);
  // From 0 a step adds 10; a page from 10 stops at the upper bound 50; a step back gives 40; the
  // last action goes to 0. None of them carries the end mark.
  EXPECT_EQ(box.trace, "v10 v50 v40 v0 ");
  EXPECT_EQ(bar->value(), 0);
  box.trace.clear();
  // A release on the bar reports the end of scrolling at the current position, even though the
  // value has not changed.
  QTest::mouseRelease(bar, Qt::LeftButton);
  EXPECT_EQ(box.trace, "v0e ");
}

class CHandleTrace final : public Implements<TSafeInterfacedObject, IWindowHandleEvents> {
 public:
  std::string trace;
  QWidget* lastSurface = nullptr;
  void windowCreated(TClearScrollbox* control) override {
    trace += "created ";
    lastSurface = control->surface();
  }
  void windowDestroying(TClearScrollbox* control) override {
    // Comparing with the surface seen at creation shows that listeners are told while the control
    // still exposes the old surface, before it is replaced or gone.
    trace += control->surface() == lastSurface ? "destroying " : "destroying-other ";
  }
};

TEST(ClearScrollbox, TellsItsListenersAroundEverySurface) {
  IPtr<CHandleTrace> listener(make<CHandleTrace>());
  // Declared outside the block because the box's destructor still calls the handlers that write to
  // it.
  std::string trace;
  {
    TClearScrollbox box;
    box.onCreateWnd = [&](QObject*) { trace += "onCreate "; };
    box.onDestroyWnd = [&](QObject*) { trace += "onDestroy "; };
    ConnectEvents(box.eventSource(), listener.get());
    // Before the first show there is no surface, so neither the handlers nor the listener may hear
    // anything; the traces checked below would otherwise start with extra entries.
    box.recreateWindow();  // no surface yet: nothing
    EXPECT_FALSE(box.handleAllocated());
    box.show();
    ASSERT_TRUE(box.handleAllocated());
    EXPECT_EQ(box.viewport(), box.surface());
    box.recreateWindow();
    // One show and one recreation: the old surface is announced as going before the new one is
    // announced as made.
    EXPECT_EQ(trace, "onCreate onDestroy onCreate ");
    EXPECT_EQ(listener->trace, "created destroying created ");
    trace.clear();
    listener->trace.clear();
  }
  // The traces were cleared inside the block, so what remains comes from the destructor alone.
  EXPECT_EQ(trace, "onDestroy ");
  EXPECT_EQ(listener->trace, "destroying ");
}

TEST(ClearScrollbox, TheSurfaceIsOpenGLWhileTheRenderersAre) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "an OpenGL surface needs a display";
  // Two factories that add nothing to the base, so that only which one is set can decide the kind
  // of surface.
  static const struct CGLFactory : CRendererFactory {
  } glFactory;
  static const struct COtherFactory : CRendererFactory {
  } otherFactory;
  InstallOpenGLSurfaceFactory(&glFactory);
  renderer_creator()->setFactory(&glFactory);
  TClearScrollbox box;
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  EXPECT_NE(qobject_cast<QOpenGLWidget*>(box.surface()), nullptr);
  renderer_creator()->setFactory(&otherFactory);
  // A surface keeps its kind once made, so the box has to recreate it after the factory changes.
  box.recreateWindow();
  EXPECT_EQ(qobject_cast<QOpenGLWidget*>(box.surface()), nullptr);
  // Both settings are global and would otherwise carry over into later tests.
  renderer_creator()->setFactory(nullptr);
  InstallOpenGLSurfaceFactory(nullptr);
}

TEST(ClearScrollbox, AClickGivesTheFocusAndPaintingGoesThroughTheCanvas) {
  QWidget window;
  QWidget other(&window);
  other.setFocusPolicy(Qt::StrongFocus);
  TClearScrollbox box(&window);
  box.move(0, 50);
  bool painted = false;
  box.onPaint = [&](QObject*) {
    // A failed ASSERT only leaves this lambda; painted then stays false and the check after the
    // grab fails as well.
    ASSERT_NE(box.canvas(), nullptr);
    box.canvas()->fillRect(box.surface()->rect(), Qt::red);
    painted = true;
  };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(testing::ActivateWindow(&window));
  // The focus starts on another widget, so that only the click can account for the box having it.
  // The click lands on the surface, yet the box itself must get the focus.
  other.setFocus();
  ASSERT_FALSE(box.hasFocus());
  QTest::mouseClick(box.surface(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(box.hasFocus());
  EXPECT_TRUE(box.surface()->testAttribute(Qt::WA_OpaquePaintEvent));
  // Grabbing renders the surface and so runs onPaint, whatever the display has already painted.
  const QImage grabbed = box.surface()->grab().toImage();
  EXPECT_TRUE(painted);
  EXPECT_EQ(grabbed.pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(box.canvas(), nullptr) << "the canvas lives only while painting";
}

// Proportional scaling uses the smaller of the two ratios: 200x100 in 100x100 gives min(0.5, 1),
// so 100x50, and centring puts it at (100 - 50) / 2 = 25. Without stretch, proportional only
// shrinks, so 50x20 keeps its size; with stretch it grows by min(2, 5) to 100x40. Centring an
// unscaled 200 wide picture gives (100 - 200) / 2 = -50, cropping both sides equally.
TEST(PictureDestRect, FollowsTheImageControlRules) {
  const struct {
    int pw, ph, cw, ch;
    bool stretch, proportional, center;
    QRect expected;
  } cases[] = {
      {200, 100, 100, 100, false, true, false, {0, 0, 100, 50}},
      {200, 100, 100, 100, false, true, true, {0, 25, 100, 50}},
      {100, 200, 100, 100, false, true, true, {25, 0, 50, 100}},
      {200, 100, 100, 100, true, false, false, {0, 0, 100, 100}},
      {200, 100, 100, 100, false, false, false, {0, 0, 200, 100}},
      {200, 100, 100, 100, false, false, true, {-50, 0, 200, 100}},
      {50, 20, 100, 100, false, true, true, {25, 40, 50, 20}},  // small: its own size
      {50, 20, 100, 100, true, true, false, {0, 0, 100, 40}},   // stretched up, shape kept
      {300, 100, 100, 10, true, true, false, {0, 0, 30, 10}},   // the height bounds it
      {0, 0, 100, 100, true, true, false, {0, 0, 100, 100}},    // nothing to keep the shape of
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureDestRect(c.pw, c.ph, c.cw, c.ch, c.stretch, c.proportional, c.center), c.expected)
        << c.pw << "x" << c.ph << " in " << c.cw << "x" << c.ch << " " << c.stretch << c.proportional
        << c.center;
  }
}

TEST(PersistantScrollbox, CanvasMakesABitmapAndRefusesOtherImages) {
  TPersistantScrollbox box;
  // Without a border the surface has the full size of the box, which the bitmap size checked below
  // relies on.
  box.setBorderStyle(TBorderStyle::bsNone);
  box.resize(120, 80);
  QImage& bitmap = box.canvas();
  EXPECT_EQ(bitmap.size(), QSize(120, 80));
  EXPECT_EQ(box.picture().kind, TGraphicKind::gkBitmap);
  // Compares addresses: a second call must not replace the bitmap, or earlier drawing would be
  // lost.
  EXPECT_EQ(&box.canvas(), &bitmap) << "the same bitmap, not a new one";

  QTemporaryDir folder;
  const QString path = folder.filePath("photo.jpg");
  QImage photo(16, 8, QImage::Format_RGB32);
  photo.fill(Qt::blue);
  ASSERT_TRUE(photo.save(path, "JPEG"));
  box.setPicture(TPicture::loadFromFile(path));
  EXPECT_EQ(box.picture().kind, TGraphicKind::gkJPEG);
  // Written as try and catch because the message is checked too, not just the exception type.
  try {
    box.canvas();
    ADD_FAILURE() << "a JPEG gave a canvas";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.getMessage(), "Can only modify an image if it contains a bitmap");
  }
  EXPECT_THROW(TPicture::loadFromFile(folder.filePath("none.png")), EInvalidGraphic);
}

TEST(PersistantScrollbox, DrawsThePictureIntoItsDestination) {
  TPersistantScrollbox box;
  box.setBorderStyle(TBorderStyle::bsNone);
  box.resize(100, 100);
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::green);
  box.setPicture({picture, TGraphicKind::gkBitmap});
  box.setProportional(true);
  box.setCenter(true);
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  // The ratio min(100/200, 100/100) = 0.5 gives 100x50, centred with 25 free rows above and below.
  EXPECT_EQ(box.destRect(), QRect(0, 25, 100, 50));
  EXPECT_FALSE(box.surface()->testAttribute(Qt::WA_OpaquePaintEvent)) << "the picture leaves bands";
  const QImage shown = box.surface()->grab().toImage();
  EXPECT_EQ(shown.pixelColor(50, 50), QColor(Qt::green));
  // Row 10 lies in the upper band, outside rows 25 to 74 that the picture covers.
  EXPECT_NE(shown.pixelColor(50, 10), QColor(Qt::green));
  box.setStretch(true);
  box.setProportional(false);
  // Stretched without keeping its shape, the picture covers the whole surface, so no background
  // has to be erased first.
  EXPECT_TRUE(box.surface()->testAttribute(Qt::WA_OpaquePaintEvent));
  box.setAutoSize(true);
  // Auto size makes the box take the picture's own size, with no border to add.
  EXPECT_EQ(box.size(), QSize(200, 100));
}

}  // namespace
}  // namespace quorix
