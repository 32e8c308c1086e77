/*
 * Checks the progress block and the wait window that jobs share: nested waits, cancelling,
 * unbalanced ends, reuse of blocks and the window's lifetime. Jobs come from CreateWaitUI, or are
 * made as CWaitUI where a test needs the job's own frame, and the form they share is reached
 * through GetWaitForm. The fixture installs a counting fake clock and a second top-level window,
 * whose enabled state shows whether a wait blocks the rest of the application. The clock and the
 * factory are process-wide, so they are put back after each test.
 */
#include "prices/print/wait_ui_impl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <chrono>

#include "support/grab_for_review.h"

namespace quorix {
namespace {

using namespace std::chrono_literals;

// Every read of the fake clock moves it on a quarter second.
std::chrono::steady_clock::time_point gNow;
// Set to 0 in SetUp, so a later 0 proves that no tail was timed up to that point.
int gClockReads = 0;
// Because reading advances the time, a loop that polls for a deadline ends without a real delay:
// one second passes in four reads. gNow carries over between tests, so only differences mean
// anything.
std::chrono::steady_clock::time_point FakeClock() {
  ++gClockReads;
  gNow += 250ms;
  return gNow;
}

class WaitUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    WaitClock = &FakeClock;
    gClockReads = 0;
    RegisterWaitUI();
    other.setWindowTitle("other");
    other.show();
  }
  void TearDown() override {
    WaitClock = &std::chrono::steady_clock::now;
    SetWaitUIFactory(nullptr);
  }

  // The holder is a temporary, so the returned pointer stays good only while a job or another
  // holder keeps the window alive.
  static TPrnWaitForm* form() { return GetWaitForm()->getForm(); }
  // Counts blocks at any depth under the panel. A block in a hidden window is not visible to Qt
  // either, so it does not count.
  static int visibleBlocks(TPrnWaitForm* f) {
    int n = 0;
    for (QWidget* child : f->InfoPanel()->findChildren<QWidget*>()) {
      const auto* frame = dynamic_cast<TProgressFrame*>(child);
      n += frame && frame->isVisible() ? 1 : 0;
    }
    return n;
  }

  QWidget other;
};

TEST(ProgressFrame, RangeAndProgressSetTheBar) {
  struct TCase {
    std::int32_t range;
    int maximum;  // 0: the busy bar
  };
  // The range is a number of steps counted from 0, so the bar's maximum is one less: 11 gives 10.
  // With 1, 0 or a negative range the maximum is 0, which Qt draws as a busy bar.
  for (const TCase& c : {TCase{0, 0}, TCase{1, 0}, TCase{2, 1}, TCase{11, 10}, TCase{-3, 0}}) {
    TProgressFrame frame;
    frame.setRange(c.range);
    EXPECT_EQ(frame.progressbar()->minimum(), 0) << c.range;
    EXPECT_EQ(frame.progressbar()->maximum(), c.maximum) << c.range;
    EXPECT_EQ(frame.getRange(), c.maximum) << c.range;
  }
  TProgressFrame frame;
  frame.showProgress(11, 4);
  EXPECT_EQ(frame.getProgress(), 4);
  EXPECT_EQ(frame.getRange(), 10);
  frame.setProgress(4);
  EXPECT_EQ(frame.getProgress(), 4);
  EXPECT_EQ(frame.getRange(), 10);
  frame.tick();
  EXPECT_EQ(frame.getProgress(), 5);
  frame.reset();
  EXPECT_EQ(frame.getRange(), 0);
  EXPECT_EQ(frame.getProgress(), 0);
  EXPECT_TRUE(frame.continue_("message", 3, 1));
  EXPECT_EQ(frame.getInfo(), "message");
  EXPECT_EQ(frame.getProgress(), 1);
}

TEST_F(WaitUITest, NestedJobsShareOneWindowUntilTheTailEnds) {
  const IPtr<IWaitUI> outer = CreateWaitUI("Печать");
  const IPtr<IWaitUI> inner = CreateWaitUI("Построение изображения");
  ASSERT_TRUE(outer && inner);
  outer->beginWait();
  inner->beginWait();
  inner->showProgress(5, 2);
  TPrnWaitForm* f = form();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(visibleBlocks(f), 2);
  EXPECT_FALSE(other.isEnabled());
  EXPECT_TRUE(outer->canContinue());
  testing::GrabForReview(*f, "wait_window_two_jobs");

  inner->endWait();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(gClockReads, 0);
  // Taken from gNow directly, since a call to FakeClock would itself move the time. Only the last
  // end runs the tail.
  const auto start = gNow;
  outer->endWait();
  EXPECT_FALSE(f->isVisible());
  EXPECT_GE(gNow - start, TPrnWaitForm::kTail);
  EXPECT_TRUE(other.isEnabled());
}

TEST_F(WaitUITest, CancelEndsTheWaitAfterOnePass) {
  const IPtr<IWaitUI> job = CreateWaitUI("Печать");
  job->beginWait();
  TPrnWaitForm* f = form();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  QTest::mouseClick(f->CancelButton(), Qt::LeftButton);
  EXPECT_FALSE(job->canContinue());
  job->endWait();
  // A cancelled wait closes without the tail, so the clock is not read at all.
  EXPECT_EQ(gClockReads, 0);
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(other.isEnabled());
  // The next wait starts uncancelled.
  job->beginWait();
  EXPECT_TRUE(job->canContinue());
  job->endWait();
}

TEST_F(WaitUITest, AJobReleasedInsideItsWaitEndsIt) {
  IPtr<IWaitUI> job = CreateWaitUI("Печать");
  job->beginWait();
  job->beginWait();
  EXPECT_FALSE(other.isEnabled());
  // Releasing the job must undo both begins. A null override cursor shows that Qt's cursor stack
  // is empty again, with no level left over.
  job = nullptr;
  EXPECT_TRUE(other.isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WaitUITest, AnEndWithoutBeginDoesNothingUntilBalanced) {
  const IPtr<IWaitForm> keep = GetWaitForm();
  const IPtr<IWaitUI> job = CreateWaitUI("Печать");
  // The early end is remembered as a debt: the balance goes -1, 0, 1, 0 through the calls below,
  // and only 1 counts as waiting.
  job->endWait();
  job->beginWait();
  EXPECT_FALSE(keep->getForm()->waiting());
  EXPECT_TRUE(other.isEnabled());
  job->beginWait();
  EXPECT_TRUE(keep->getForm()->waiting());
  job->endWait();
  EXPECT_FALSE(keep->getForm()->waiting());
}

TEST_F(WaitUITest, AGivenBackBlockIsReusedThenFreed) {
  const IPtr<IWaitForm> keep = GetWaitForm();
  IPtr<CWaitUI> first(make<CWaitUI>("first"));
  first->setInfo("first");
  QPointer<TProgressFrame> frame = first->frame();
  ASSERT_TRUE(frame);
  first = nullptr;
  IPtr<CWaitUI> second(make<CWaitUI>("second"));
  // Resetting the second job makes it take a block, and it gets the one the first job gave back,
  // now with its own text.
  second->reset();
  EXPECT_EQ(second->frame(), frame.data());
  EXPECT_EQ(frame->getInfo(), "second");
  second = nullptr;
  // The block outlives its job at first. It goes later, while the event loop runs, and QPointer
  // turns null at that moment.
  EXPECT_TRUE(frame);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }, 5000));
}

TEST_F(WaitUITest, RendererProgressMovesTheJobsBar) {
  const IPtr<CWaitUI> job(make<CWaitUI>("render"));
  job->setTotal(nullptr, 5);
  EXPECT_EQ(job->frame()->getRange(), 4);
  job->showProgress(5, 0);
  job->step(nullptr);
  job->step(nullptr);
  EXPECT_EQ(job->frame()->getProgress(), 2);
}

TEST_F(WaitUITest, TheWindowGoesWithItsLastHolder) {
  QPointer<TPrnWaitForm> f;
  {
    const IPtr<IWaitUI> job = CreateWaitUI("Печать");
    job->reset();
    f = form();
    // The title is set by beginWait, not when the window is created.
    EXPECT_EQ(f->windowTitle().toStdString(), "");
    job->beginWait();
    EXPECT_EQ(f->windowTitle().toStdString(), "QUORIX");
    job->endWait();
  }
  EXPECT_TRUE(f.isNull());
}

}  // namespace
}  // namespace quorix
