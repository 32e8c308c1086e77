/*
 * Exercises overlay forms, where showing one form hides the one below it and hands over its
 * placement, and hiding it reverses both. The stack has one process-wide head and links downwards
 * through chain, so tests end by hiding or destroying their forms. The second half runs modal
 * forms, with zero timers queued before the blocking ShowModal call to act inside its loop. It
 * checks that level, visibility and modality are restored however the loop ends.
 */
#include "ui/forms/vcl_forms_overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "support/grab_for_review.h"
#include "ui/forms/invalid_operation.h"
#include "ui/forms/modal_level.h"

namespace quorix {
namespace {

TEST(OverlayForm, AFormShownOverAnotherTakesItsPlaceAndGivesItBack) {
  TOverlayForm a;
  a.setGeometry(40, 50, 600, 400);
  a.showMaximized();
  EXPECT_EQ(a.chain(), nullptr) << "the first form has nothing below it";
  EXPECT_EQ(OverlayHead(), &a);
  {
    TOverlayForm b;
    // This size has no effect on how b opens, since it takes over the maximized state of a.
    b.setGeometry(0, 0, 100, 100);
    b.show();
    EXPECT_TRUE(b.isMaximized()) << "it opens as the one below was";
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(b.chain(), &a);
    EXPECT_EQ(OverlayHead(), &b);
    b.showNormal();
    // Changes the place while b is on top; hiding b then gives this rectangle and the normal state
    // to a, which had been maximized.
    b.setGeometry(70, 80, 500, 300);
    b.hide();
    EXPECT_EQ(OverlayHead(), &a);
    EXPECT_TRUE(a.isVisible());
    EXPECT_FALSE(a.isMaximized());
    EXPECT_EQ(a.geometry(), QRect(70, 80, 500, 300));
  }
  a.hide();
  EXPECT_EQ(OverlayHead(), nullptr);
}

TEST(OverlayForm, TheFirstFormKeepsItsOwnPlace) {
  TOverlayForm a;
  a.setCentralWidget(new QLabel("Редактор"));
  a.statusBar()->showMessage("Готово");
  a.setGeometry(20, 30, 300, 200);
  a.show();
  EXPECT_EQ(a.placement(), (TPlacement{SW_SHOWNORMAL, QRect(20, 30, 300, 200)}));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
  testing::GrabForReview(a, "overlay_form");
  a.hide();
}

TEST(OverlayForm, PassModeRecordsPlacementsButObeysAHide) {
  TOverlayForm form;
  // In pass mode a placement is stored and reported back without moving the form; hiding is the
  // exception.
  form.setPass(true);
  form.setGeometry(20, 30, 300, 200);
  form.show();
  const TPlacement given{SW_SHOWMAXIMIZED, QRect(0, 0, 800, 600)};
  form.setPlacement(given);
  EXPECT_EQ(form.placement(), given);
  EXPECT_EQ(form.geometry(), QRect(20, 30, 300, 200));
  EXPECT_FALSE(form.isMaximized());
  EXPECT_TRUE(form.isVisible());
  // Hiding through a placement makes the form invisible but keeps it on the stack, unlike a call
  // to hide.
  form.setPlacement({SW_HIDE, QRect(0, 0, 800, 600)});
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(OverlayHead(), &form) << "hidden in place, not by its owner";
  // Takes the form off the stack by an ordinary show and hide outside pass mode, so later tests
  // find no head.
  form.setPass(false);
  form.show();
  form.hide();
  EXPECT_EQ(OverlayHead(), nullptr);
}

TEST(OverlayForm, AFormDestroyedWhileShownLeavesTheStack) {
  TOverlayForm a;
  a.setGeometry(10, 10, 300, 200);
  a.show();
  auto b = std::make_unique<TOverlayForm>();
  b->show();
  EXPECT_FALSE(a.isVisible());
  // Destruction has to unlink the form and bring back the one below, or the head would point to
  // freed memory.
  b.reset();
  EXPECT_EQ(OverlayHead(), &a);
  EXPECT_TRUE(a.isVisible());
  TOverlayForm c;
  c.show();
  // A new form links to a, not to the destroyed b.
  EXPECT_EQ(c.chain(), &a);
  c.hide();
  a.hide();
  EXPECT_EQ(OverlayHead(), nullptr);
}

TEST(OverlayForm, ExternalPlacementMessagesAreDropped) {
  RegisterOverlayFormMessages();
  ASSERT_NE(PlacementSetMessage(), 0u);
  EXPECT_NE(PlacementGetMessage(), PlacementSetMessage());
  TOverlayForm form;
  form.setGeometry(10, 10, 300, 200);
  platform::TWindowMessageEvent message(PlacementSetMessage(), 0, 0x1234);
  // The message counts as handled, yet its parameter is not acted on and the geometry stays.
  EXPECT_TRUE(QApplication::sendEvent(&form, &message));
  EXPECT_EQ(form.geometry(), QRect(10, 10, 300, 200));
}

TEST(OverlayBaseForm, ShowModalRunsUntilAResultAndPutsEverythingBack) {
  TOverlayBaseForm form;
  form.setWindowTitle("modal");
  QWidget other;
  other.show();
  int levelInside = -1;
  QTimer::singleShot(0, &form, [&] {
    levelInside = ModalLevel();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
    // A nested call on the running form is refused and leaves the outer loop going.
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
    // Setting a result is what ends the loop, and the same value comes back from ShowModal.
    form.setModalResult(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(levelInside, 1);
  EXPECT_EQ(ModalLevel(), 0);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowModality(), Qt::NonModal);
  EXPECT_FALSE(form.modal());

  // Closing without a result counts as cancel; this also shows that the form can run modal a
  // second time.
  QTimer::singleShot(0, &form, [&] { form.close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_FALSE(form.isVisible());
}

TEST(OverlayBaseForm, ShowModalRefusesAShownForm) {
  TOverlayBaseForm form;
  form.show();
  // A try block instead of EXPECT_THROW, because the message text is checked too.
  try {
    form.ShowModal();
    ADD_FAILURE() << "a shown form ran modal";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.getMessage(), "Cannot make a visible window modal");
  }
  // The refusal must come before any state changes, or the level would stay raised.
  EXPECT_EQ(ModalLevel(), 0);
  EXPECT_FALSE(form.modal());
}

TEST(OverlayBaseForm, ARaisingLoopStillFinishesTheModalState) {
  TOverlayBaseForm form;
  // The exception leaves through ShowModal itself, so the cleanup has to run during unwinding.
  QTimer::singleShot(0, &form, [] { throw std::runtime_error("inside the loop"); });
  EXPECT_THROW(form.ShowModal(), std::runtime_error);
  EXPECT_EQ(ModalLevel(), 0);
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.modal());
}

TEST(OverlayBaseForm, QuittingInsideTheLoopGivesCancel) {
  TOverlayBaseForm form;
  // Ends the loop from outside, before any result is set.
  QTimer::singleShot(0, &form, [] { QCoreApplication::exit(0); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(ModalLevel(), 0);
  // Lets later loops of this process run again: the application's own loop clears the quit.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

TEST(OverlayBaseForm, MinimisingMinimisesTheApplication) {
  TOverlayBaseForm form;
  QWidget tool;
  form.show();
  tool.show();
  // The tool is no child of the form, so its minimising shows that the whole application followed.
  form.showMinimized();
  EXPECT_TRUE(tool.isMinimized());
}

}  // namespace
}  // namespace quorix
