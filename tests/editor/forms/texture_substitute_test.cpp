/*
 * Checks how missing texture names are replaced. CTextureSubstitute receives a name, looks among
 * the answers it remembers and otherwise calls an ask function, which returns a choice and a
 * substitute. Most tests pass in a scripted function and count the questions, so a remembered
 * answer shows as a count that stays put. The last one runs the real dialog and operates it from a
 * timer.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "core/runtime/fibers.h"
#include "editor/forms/texture_substitute_impl.h"
#include "support/grab_for_review.h"

namespace quorix {
namespace {

// Answers the substitute's questions from a script and counts them.
struct TScriptedAsk {
  // The fields are filled in this order by the braces in the tests: result, substitute, count,
  // list.
  int result = srReplace;
  std::string alias;
  int asked = 0;
  std::vector<std::string> shownLeaks;

  // The function holds a pointer to this script, so the script must outlive the substitute. In
  // return, changing result or alias later affects the next question.
  TSubstituteAsk ask() {
    return [this](const std::string&, const std::vector<std::string>& leaks, const std::vector<std::string>&,
                  std::string& out) {
      ++asked;
      shownLeaks = leaks;
      out = alias;
      return result;
    };
  }
};

TEST(TextureSubstitute, AReplacedNameIsAnsweredFromTheListsIgnoringCase) {
  TScriptedAsk script{srReplace, "oak.jpg", 0, {}};
  const IPtr<CTextureSubstitute> substitute = make<CTextureSubstitute>(script.ask());
  std::string name = "Дуб.JPG";
  EXPECT_TRUE(substitute->substitute(name));
  EXPECT_EQ(name, "oak.jpg");
  // Differs from the first name in letter case alone, Cyrillic letters included, so it is answered
  // from memory and the count stays at 1.
  std::string again = "дуб.jpg";
  EXPECT_TRUE(substitute->substitute(again));
  EXPECT_EQ(again, "oak.jpg");
  EXPECT_EQ(script.asked, 1);
  // The next question shows the substitutions made.
  std::string other = "pine.jpg";
  substitute->substitute(other);
  // One entry for two requests, in the spelling that was asked first.
  EXPECT_EQ(script.shownLeaks, std::vector<std::string>{"Дуб.JPG"});
}

TEST(TextureSubstitute, SkipsAreRememberedUntilReset) {
  TScriptedAsk script{srSkip, "", 0, {}};
  const IPtr<CTextureSubstitute> substitute = make<CTextureSubstitute>(script.ask());
  std::string name = "a.jpg";
  EXPECT_FALSE(substitute->substitute(name));
  // The same name again: still false, but without a second question.
  EXPECT_FALSE(substitute->substitute(name));
  EXPECT_EQ(script.asked, 1);

  script.result = srSkipAll;
  std::string b = "b.jpg";
  // "Skip all" was the answer for b, so c is refused without asking and the count stops at 2.
  std::string c = "c.jpg";
  EXPECT_FALSE(substitute->substitute(b));
  EXPECT_FALSE(substitute->substitute(c));
  EXPECT_EQ(script.asked, 2);

  // Clears both the "skip all" choice and the single skips. That is why c and then a.jpg are asked
  // about anew, giving 3 and 4.
  substitute->resetChoices();
  script.result = srReplace;
  script.alias = "x.jpg";
  EXPECT_TRUE(substitute->substitute(c));
  EXPECT_EQ(script.asked, 3);
  EXPECT_TRUE(substitute->substitute(name));  // the skip went with the reset
  EXPECT_EQ(script.asked, 4);
}

TEST(TextureSubstitute, ReplaceAllAnswersEveryFurtherNameAndAnEmptySubstituteIsTrue) {
  // The substitute is empty on purpose: the result is still true and the name becomes empty,
  // unlike a skip, which returns false.
  TScriptedAsk script{srReplaceAll, "", 0, {}};
  const IPtr<CTextureSubstitute> substitute = make<CTextureSubstitute>(script.ask());
  std::string a = "a.jpg";
  std::string b = "b.jpg";
  EXPECT_TRUE(substitute->substitute(a));
  EXPECT_EQ(a, "");
  EXPECT_TRUE(substitute->substitute(b));
  EXPECT_EQ(b, "");
  EXPECT_EQ(script.asked, 1);
}

TEST(TextureSubstitute, AMicroThreadGetsNoDialog) {
  TScriptedAsk script{srReplace, "oak.jpg", 0, {}};
  const IPtr<CTextureSubstitute> substitute = make<CTextureSubstitute>(script.ask());
  // Starts as true, so the false checked below must have been written inside the fiber.
  bool answer = true;
  std::string name = "a.jpg";
  TFiberPtr fiber = CreateFiber([&] {
    answer = substitute->substitute(name);
    // Hands control back to the test before the lambda ends; the second switch below resumes here
    // so that it can return.
    SwitchFiber(MainFiber());
  });
  SwitchFiber(fiber.get());
  EXPECT_FALSE(answer);
  EXPECT_EQ(script.asked, 0);
  EXPECT_EQ(name, "a.jpg");
  SwitchFiber(fiber.get());  // lets the fiber finish
}

TEST(TextureSubstitute, OnlyAnInteractiveSubstituteIsMade) {
  EXPECT_EQ(MakeTextureSubstitute(false), nullptr);
  EXPECT_NE(MakeTextureSubstitute(true), nullptr);
}

TEST(TextureSubstituteForm, ReplaceKeepsTheTypedSubstituteInTheSortedList) {
  TTextureSubstituteForm* form = GetTextureSubstituteForm();
  EXPECT_EQ(GetTextureSubstituteForm(), form);
  // The form is a single shared object, so entries from earlier use are removed before the index
  // is checked.
  form->aliasComboBox()->clear();
  bool grabbed = false;
  // Queued before the dialog opens, because the call below does not return until it is closed. The
  // lambda runs from the dialog's own event loop, types the substitute and presses the button.
  QTimer::singleShot(0, form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->setAliasName("walnut.jpg");
    testing::GrabForReview(*form, "texture_substitute_form");
    grabbed = true;
    for (QPushButton* button : form->findChildren<QPushButton*>())
      if (button->text() == kReplaceButton) button->click();
  });
  std::string alias;
  const int result =
      AskTextureSubstitute("oak.jpg", {"ash.jpg", "elm.jpg"}, {"beech.jpg", "pine.jpg"}, alias);
  EXPECT_TRUE(grabbed);
  EXPECT_EQ(result, srReplace);
  EXPECT_EQ(alias, "walnut.jpg");
  EXPECT_EQ(form->getLeakName(), "oak.jpg");
  EXPECT_EQ(form->aliasListView()->topLevelItemCount(), 2);
  EXPECT_EQ(form->aliasComboBox()->findText("walnut.jpg"), 0);
  // Without the library dialog there is nothing to browse.
  EXPECT_FALSE(form->browseButton()->isEnabled());
}

}  // namespace
}  // namespace quorix
