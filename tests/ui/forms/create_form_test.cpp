/*
 * Checks that forms are built on first demand, handed back on later calls and torn down in a fixed
 * order. The forms report through globals: their constructors note the override cursor, and TForm
 * also counts constructions and logs destructions. The fixture clears those globals before a test
 * and frees the forms after it; its pointers are the variables that creation fills and freeing
 * empties.
 */
#include "ui/forms/create_form.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorix {
namespace {

std::vector<std::string> destroyedForms;
int made = 0;
// Read from inside a constructor, as the wait cursor is gone again once the creating call returns.
std::optional<Qt::CursorShape> cursorWhileMade;

std::optional<Qt::CursorShape> OverrideCursor() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

template <char Name>
class TForm : public QWidget {
 public:
  TForm() {
    ++made;
    cursorWhileMade = OverrideCursor();
  }
  ~TForm() override { destroyedForms.push_back(std::string(1, Name)); }
};
using TToolForm = TForm<'t'>;
using TOtherForm = TForm<'o'>;
using TMainForm = TForm<'m'>;

class TRaisingForm : public QWidget {
 public:
  TRaisingForm() {
    cursorWhileMade = OverrideCursor();
    if (raise) throw std::runtime_error("not now");
  }
  static inline bool raise = true;
};

class CreateForm : public ::testing::Test {
 protected:
  void SetUp() override {
    destroyedForms.clear();
    made = 0;
    cursorWhileMade.reset();
  }
  // Frees while the pointers still exist, since freeing writes null into them.
  void TearDown() override { FreeOnDemandForms(); }

  TToolForm* tool = nullptr;
  TOtherForm* other = nullptr;
  TMainForm* main = nullptr;
  TRaisingForm* raising = nullptr;
};

TEST_F(CreateForm, OnceMakesOneFormUnderTheWaitCursorAndThenReturnsIt) {
  TToolForm* first = CreateFormOnce(tool);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(tool, first);
  EXPECT_EQ(cursorWhileMade, Qt::WaitCursor);
  EXPECT_EQ(OverrideCursor(), std::nullopt);

  cursorWhileMade.reset();
  EXPECT_EQ(CreateFormOnce(tool), first);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(cursorWhileMade, std::nullopt);  // no second construction, no wait cursor
}

TEST_F(CreateForm, ARaisingConstructorLeavesNoFormRestoresTheCursorAndIsTriedAgain) {
  TRaisingForm::raise = true;
  // The variable has to stay null after a throw, or the next call would return a dead form instead
  // of trying again.
  EXPECT_THROW(CreateFormOnce(raising), std::runtime_error);
  EXPECT_EQ(raising, nullptr);
  EXPECT_EQ(cursorWhileMade, Qt::WaitCursor);
  EXPECT_EQ(OverrideCursor(), std::nullopt);

  TRaisingForm::raise = false;
  EXPECT_NE(CreateFormOnce(raising), nullptr);
  EXPECT_EQ(OverrideCursor(), std::nullopt);
}

TEST_F(CreateForm, FormsGoBeforeTheApplicationMainFormFirstAndEmptyTheirVariables) {
  // Creation order is t, m, o; the main form goes first and the others newest first, which gives
  // m, o, t.
  CreateFormOnce(tool);
  QWidget* mainForm = CreateApplicationForm(main);
  CreateFormOnce(other);
  EXPECT_EQ(ApplicationMainForm(), mainForm);

  FreeOnDemandForms();
  EXPECT_EQ(destroyedForms, (std::vector<std::string>{"m", "o", "t"}));
  EXPECT_EQ(tool, nullptr);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(main, nullptr);
  EXPECT_EQ(ApplicationMainForm(), nullptr);
}

TEST_F(CreateForm, AFormDestroyedElsewhereIsMadeAgainOnTheNextCall) {
  // The delete logs one destruction and the final freeing a second, so a size of 2 shows that the
  // dead form was not freed again.
  delete CreateFormOnce(tool);
  EXPECT_EQ(tool, nullptr);
  EXPECT_NE(CreateFormOnce(tool), nullptr);
  EXPECT_EQ(made, 2);
  FreeOnDemandForms();
  EXPECT_EQ(destroyedForms.size(), 2u);
}

}  // namespace
}  // namespace quorix
