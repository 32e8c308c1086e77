/*
 * Clicks, types into and triggers a real welcome window, then checks the result it closes with and
 * what closing does to the startup setting. That setting lives in the process-wide
 * ProgramSettings, so the fixture copies it before each test body runs and puts it back
 * afterwards.
 */
#include "app/dialogs/welcome_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>

#include "app/startup/program_settings.h"
#include "support/grab_for_review.h"
#include "ui/toolbars/toolbars.h"

namespace quorix {
namespace {

class WelcomeFormTest : public ::testing::Test {
 protected:
  void TearDown() override { ProgramSettings.general.startup = _startup; }
  std::int32_t _startup = ProgramSettings.general.startup;
};

TEST_F(WelcomeFormTest, EachButtonClosesWithItsResult) {
  TWelcomeForm form;
  // One form serves all four rounds, so a result left over from the round before would show up as
  // a mismatch.
  for (int i = 0; i < 4; ++i) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle().toStdString(), "Добро пожаловать в QUORIX");
    QTest::mouseClick(form.button(i), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), WelcomeActions[i].tag) << WelcomeActions[i].id;
  }
  EXPECT_EQ(form.action("welcomeLastOpened")->text().toStdString(), "открыть последний  проект");
}

TEST_F(WelcomeFormTest, EscapeGivesNone) {
  TWelcomeForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), 0);
}

TEST_F(WelcomeFormTest, AClearedBoxOffersNothingNextTime) {
  TWelcomeForm form;
  ProgramSettings.general.startup = 0;
  form.show();
  form.action("welcomeNewProject")->trigger();
  EXPECT_EQ(ProgramSettings.general.startup, 0);  // ticked: kept
  // Cleared while the form is hidden. The next show must keep the box cleared, so that even Escape
  // turns the stored 0 into 5.
  form.welcomeCheck()->setChecked(false);
  form.show();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_EQ(ProgramSettings.general.startup, 5);
}

TEST_F(WelcomeFormTest, LooksRight) {
  TWelcomeForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(519, 304));
  testing::GrabForReview(form, "welcome_form");
  form.reject();
}

}  // namespace
}  // namespace quorix
