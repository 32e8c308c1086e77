#include "ui/forms/vcl_forms_splash.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QShortcutEvent>
#include <QTest>
#include <QVBoxLayout>

#include "support/grab_for_review.h"
#include "support/wait_for.h"

namespace quorix {
namespace {

// Generous times, so that a loaded test machine cannot reorder them.
constexpr int Forced = 150;
constexpr int Autohide = 600;

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    splash.resize(300, 120);
    splash.setForced(Forced);
    splash.setAutohide(Autohide);
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  }
  // Shows the splash and waits until it closes; the milliseconds it stayed.
  qint64 showAndWait(const std::function<void()>& at10ms) {
    QElapsedTimer clock;
    clock.start();  // before the splash starts its timers
    splash.show();
    if (at10ms) QTimer::singleShot(10, &splash, at10ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, 5000));
    return clock.elapsed();
  }

  TSplashForm splash;
  QWidget other;
};

TEST_F(Splash, AClickClosesItAtOnce) {
  bool closedByClick = false;
  showAndWait([&] {
    QTest::mouseClick(&other, Qt::LeftButton);
    closedByClick = !splash.isVisible();
  });
  EXPECT_TRUE(closedByClick);
}

TEST_F(Splash, AShortcutDuringTheForcedTimeIsSwallowedAndClosesItAtItsEnd) {
  QAction action(&other);
  bool triggered = false;
  QObject::connect(&action, &QAction::triggered, [&] { triggered = true; });
  bool visibleAfter = false;
  const qint64 stayed = showAndWait([&] {
    QShortcutEvent shortcut(QKeySequence("Ctrl+S"), 0);
    QApplication::sendEvent(&action, &shortcut);
    visibleAfter = splash.isVisible();
  });
  EXPECT_FALSE(triggered);
  EXPECT_TRUE(visibleAfter);
  EXPECT_GE(stayed, Forced);
  EXPECT_LT(stayed, Autohide) << "closed by the forced time, not by the auto-hide";
}

TEST_F(Splash, WithoutInputItClosesAfterTheAutohideTime) {
  // Forced for the whole time: a late activation event of a loaded display closes nothing early.
  splash.setForced(Autohide);
  EXPECT_GE(showAndWait(nullptr), Autohide);
}

TEST_F(Splash, WithoutAForcedTimeTheFirstActivationClosesIt) {
  splash.setForced(0);
  ASSERT_TRUE(testing::ActivateWindow(&other));
  bool closedByActivation = false;
  showAndWait([&] {
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&other, &activate);
    closedByActivation = !splash.isVisible();
  });
  EXPECT_TRUE(closedByActivation);
}

// A menu command shows the about window on a key press or a button release; the releases that end
// that gesture close nothing. The release of a key pressed while it shows closes it at once, also
// during the forced time, which only swallows the press.
TEST_F(Splash, OnlyTheReleaseOfAKeyPressedWhileItShowsClosesIt) {
  splash.setForced(5000);
  splash.setAutohide(0);
  splash.show();
  QTest::keyRelease(&other, Qt::Key_Return);
  QTest::mouseRelease(&other, Qt::LeftButton);
  EXPECT_TRUE(splash.isVisible());
  QTest::keyPress(&other, Qt::Key_Space);
  EXPECT_TRUE(splash.isVisible());
  QTest::keyRelease(&other, Qt::Key_Space);
  EXPECT_FALSE(splash.isVisible());
}

// Shown while a menu holds the activation (no window of the program active), the activation that
// comes back to a window shown then closes nothing.
TEST_F(Splash, TheActivationComingBackAfterAMenuClosesNothing) {
  splash.setForced(0);
  splash.setAutohide(0);
  QApplication::setActiveWindow(nullptr);
  splash.show();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&other, &activate);
  EXPECT_TRUE(splash.isVisible());
  QTest::mouseClick(&other, Qt::LeftButton);
  EXPECT_FALSE(splash.isVisible());
}

TEST_F(Splash, HasAOnePixelBlackFrame) {
  auto* layout = new QVBoxLayout(&splash);
  layout->addWidget(new QLabel("QUORIX"));
  QPalette palette = splash.palette();
  palette.setColor(QPalette::Window, Qt::white);
  splash.setPalette(palette);
  splash.setAutoFillBackground(true);
  const QImage framed = splash.grab().toImage();
  for (const QPoint corner :
       {QPoint(0, 0), QPoint(299, 0), QPoint(0, 119), QPoint(299, 119), QPoint(150, 0)}) {
    EXPECT_EQ(framed.pixelColor(corner), QColor(Qt::black)) << corner.x() << "," << corner.y();
  }
  EXPECT_EQ(framed.pixelColor(1, 1), QColor(Qt::white));
  testing::GrabForReview(splash, "splash_form");
  splash.setFrame(false);
  EXPECT_EQ(splash.grab().toImage().pixelColor(0, 0), QColor(Qt::white));
}

}  // namespace
}  // namespace quorix
