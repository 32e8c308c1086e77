/*
 * Covers message boxes from text formatting to the answer returned. Some tests install an answerer
 * that stands in for the window, which lets them inspect text, caption, flags and modal level
 * without a loop. Others build the Qt box without running it, or run it and drive it from a timer
 * callback inside its own loop. The answerer and the modal level are shared by the whole process,
 * so a test has to leave both as it found them.
 */
#include "ui/forms/mbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "core/base/exceptions.h"
#include "support/grab_for_review.h"
#include "ui/forms/modal_level.h"
#include "ui/forms/product_name.h"

namespace quorix {
namespace {

TEST(FormatText, ReplacesThePlaceholdersInOrderAndInsertsArgumentsAsTheyAre) {
  EXPECT_EQ(FormatText("Неправильный тип или версия файла: %s (%s)", {"/проекты/a.sto", "PSTX"}),
            "Неправильный тип или версия файла: /проекты/a.sto (PSTX)");
  // The largest signed 64-bit value prints in full, so numbers are not narrowed to 32 bits; %%
  // gives one percent sign.
  EXPECT_EQ(FormatText("%d%% из %d", {std::int64_t{-40}, std::int64_t{9223372036854775807}}),
            "-40% из 9223372036854775807");
  // Inserted text is not scanned again, so a file name containing % cannot use up arguments or
  // raise.
  EXPECT_EQ(FormatText("%s", {"100%s %d"}), "100%s %d");
  EXPECT_EQ(FormatText("без аргументов", {}), "без аргументов");
  // Surplus arguments are ignored, whereas missing ones raise.
  EXPECT_EQ(FormatText("%s", {"a", "b"}), "a");
}

// A mismatch raises EConvertError instead of giving partial text, and numbers and texts are not
// converted into each other.
TEST(FormatText, RefusesWhatItCannotFill) {
  const struct {
    const char* format;
    std::vector<TFormatArgument> arguments;
  } cases[] = {
      {"%s и %s", {"один"}},         // too few
      {"%d", {"7"}},                 // a text for a number
      {"%s", {std::int64_t{7}}},     // a number for a text
      {"%x", {std::int64_t{7}}},     // no such placeholder
      {"100%", {}},                  // a lone % at the end
      {"%0.2d", {std::int64_t{5}}},  // widths are not ours
  };
  for (const auto& c : cases) EXPECT_THROW(FormatText(c.format, c.arguments), EConvertError) << c.format;
}

class Answered : public ::testing::Test {
 protected:
  struct TSeen {
    std::string text, caption;
    // The flags and the level start at -1, which no test expects, so an answerer that was not
    // called shows up.
    int flags = -1;
    int level = -1;
  };
  // Call it once per test: a second call would store the first answerer as the previous one, and
  // TearDown would then put back a lambda that points into a dying fixture.
  void answerWith(int answer) {
    _previous =
        SetMessageBoxAnswerer([this, answer](const std::string& text, const std::string& caption, int flags) {
          seen = {text, caption, flags, ModalLevel()};
          return answer;
        });
  }
  void TearDown() override { SetMessageBoxAnswerer(std::move(_previous)); }

  TSeen seen;

 private:
  TMessageBoxAnswerer _previous;
};

TEST_F(Answered, TheAnswererGetsTheFormattedTextTheCaptionAndTheCallersFlags) {
  answerWith(IDNO);
  EXPECT_EQ(
      FormatMessageBox("Сохранить %s (%d)?", {"план.sto", std::int64_t{2}}, MB_YESNOCANCEL | MB_ICONQUESTION),
      IDNO);
  EXPECT_EQ(seen.text, "Сохранить план.sto (2)?");
  EXPECT_EQ(seen.caption, "QUORIX");
  // 0x23 is MB_YESNOCANCEL (0x3) with MB_ICONQUESTION (0x20), passed on unchanged.
  EXPECT_EQ(seen.flags, 0x23);
  // The level is raised while the answerer runs, just as for a real box, and is back at 0 after
  // the call.
  EXPECT_EQ(seen.level, 1);
  EXPECT_EQ(ModalLevel(), 0);
}

TEST_F(Answered, TheModalLevelStaysInStepWhenTheBoxRaises) {
  int levelInside = -1;
  const TMessageBoxAnswerer previous =
      SetMessageBoxAnswerer([&](const std::string&, const std::string&, int) -> int {
        levelInside = ModalLevel();
        throw std::runtime_error("no box");
      });
  {
    // The scope raises the level to 1 and the box to 2; the throw has to undo the box's step
    // alone, leaving 1 until the scope ends.
    const TModalScope outerWindow;  // a modal window running its own loop
    EXPECT_THROW(ShowMessageBox("текст", MB_ICONERROR), std::runtime_error);
    EXPECT_EQ(levelInside, 2);
    EXPECT_EQ(ModalLevel(), 1);
  }
  EXPECT_EQ(ModalLevel(), 0);
  SetMessageBoxAnswerer(previous);
}

// The low digit picks the buttons, the next one the icon and the third the default button: 0x123
// is default button two (0x100), question icon (0x20) and Yes, No, Cancel (0x3), so the default is
// No.
TEST(MessageBoxWindow, IconButtonsAndDefaultFollowTheFlags) {
  using SB = QMessageBox::StandardButton;
  const struct {
    int flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    SB defaultButton;
    int defaultAnswer;
  } cases[] = {
      {MB_OK, QMessageBox::NoIcon, SB::Ok, SB::Ok, IDOK},
      {MB_ICONERROR, QMessageBox::Critical, SB::Ok, SB::Ok, IDOK},
      {MB_ICONWARNING, QMessageBox::Warning, SB::Ok, SB::Ok, IDOK},
      {MB_ICONINFORMATION, QMessageBox::Information, SB::Ok, SB::Ok, IDOK},
      {MB_YESNO, QMessageBox::NoIcon, SB::Yes | SB::No, SB::Yes, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, QMessageBox::NoIcon, SB::Yes | SB::No, SB::No, IDNO},
      {0x23, QMessageBox::Question, SB::Yes | SB::No | SB::Cancel, SB::Yes, IDYES},
      {0x123, QMessageBox::Question, SB::Yes | SB::No | SB::Cancel, SB::No, IDNO},
      {MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST, QMessageBox::Critical, SB::Ok, SB::Ok, IDOK},
  };
  for (const auto& c : cases) {
    const auto box = NewMessageBox("Текст", c.flags);
    EXPECT_EQ(box->windowTitle(), "QUORIX") << c.flags;
    EXPECT_EQ(box->icon(), c.icon) << c.flags;
    EXPECT_EQ(box->standardButtons(), c.buttons) << c.flags;
    EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton) << c.flags;
    // The box stays on top and application modal for every row, with or without MB_TOPMOST and
    // MB_TASKMODAL.
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint) << c.flags;
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal) << c.flags;
    EXPECT_EQ(DefaultMessageBoxAnswer(c.flags), c.defaultAnswer) << c.flags;
  }
  EXPECT_THROW(NewMessageBox("Текст", 0x1), EConvertError);  // OK and Cancel is no set of ours
}

// Runs work on the box once it is up, from inside its own loop. Any other modal window is closed, so
// that a failure ends the loop instead of hanging it.
void WithTheBox(std::function<void(QMessageBox&)> work) {
  // Must be called before ShowMessageBox, which blocks: the zero timer fires once the box's loop
  // is running.
  QTimer::singleShot(0, [work = std::move(work)] {
    QWidget* modal = nullptr;
    // Waits for the modal window to appear; if none does, the assertion leaves the callback and
    // work is not run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }));
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      FAIL() << "the modal window is no message box";
    }
    work(*box);
  });
}

TEST(MessageBoxWindow, AnswersTheButtonChosenWithItsWindowsNumber) {
  int levelInside = -1;
  WithTheBox([&](QMessageBox& box) {
    levelInside = ModalLevel();
    EXPECT_EQ(box.windowTitle(), "QUORIX");
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(box.isModal());
    // The key press and the picture need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    testing::GrabForReview(box, "message_box_question");
    QTest::keyClick(&box, Qt::Key_Return);
  });
  const std::string question = "Проект «Кухня» изменён.\r\n\r\nСохранить изменения?";
  EXPECT_EQ(ShowMessageBox(question, 0x123), IDNO);  // Enter takes the default, the second button
  EXPECT_EQ(levelInside, 1);
  EXPECT_EQ(ModalLevel(), 0);

  WithTheBox([](QMessageBox& box) { box.button(QMessageBox::Cancel)->click(); });
  EXPECT_EQ(ShowMessageBox(question, 0x23), IDCANCEL);
  // This box has no Cancel button, so Escape answers No.
  WithTheBox([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
  EXPECT_EQ(ShowMessageBox(question, MB_YESNO), IDNO);
  WithTheBox([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
  EXPECT_EQ(ShowMessageBox("Готово.", MB_ICONINFORMATION), IDOK);
}

}  // namespace
}  // namespace quorix
