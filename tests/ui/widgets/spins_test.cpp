/*
 * Tests the integer and float spin edits and their arrow button: stepping, rounding, limits, keys,
 * wheel, focus and layout. Values go in through setValue(), text or steps and come back through
 * getValue(), which reads the text, applies the limits and raises when they are inverted. The
 * keyboard tests share a fixture with an active window and a focused edit that counts its beeps;
 * the button tests drive the slider strip and the repeating arrow directly.
 */
#include "ui/widgets/spins.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/base/sys_utils.h"
#include "support/wait_for.h"

namespace quorix {
namespace {

// Counts the beeps instead of sounding them.
template <class Edit>
class TQuiet : public Edit {
 public:
  using Edit::Edit;
  void invalidInput() override { ++beeps; }
  int beeps = 0;
};

TEST(Spins, IntegerStepsSnapOntoTheIncrementAndStopAtTheLimits) {
  // The results match adding the step first and then cutting the sum towards zero to a multiple of
  // the increment: 7 + 3 = 10 gives 9, 5 - 2 = 3 gives 2, and -3 + 2 = -1 gives 0. A result past a
  // limit is dropped, not clamped: 9 + 3 = 12 leaves 9, not 10.
  const struct {
    std::int32_t min, max, increment, from;
    bool up;
    std::int32_t expected;
  } cases[] = {
      {0, 10, 3, 9, true, 9},  // 12 lies outside: the value stays
      {0, 10, 3, 9, false, 6},   {0, 10, 3, 7, true, 9}, {0, 10, 2, 5, false, 2},
      {-10, 10, 2, -3, true, 0}, {0, 10, 0, 4, true, 4},  // no increment, no step
  };
  for (const auto& c : cases) {
    TIntSpinEdit edit;
    edit.setMinValue(c.min);
    edit.setMaxValue(c.max);
    edit.setIncrement(c.increment);
    edit.setValue(c.from);
    c.up ? edit.incrementValue(false) : edit.decrementValue(false);
    EXPECT_EQ(edit.getValue(), c.expected) << c.from << (c.up ? " up by " : " down by ") << c.increment;
  }
}

TEST(Spins, FloatStepsSnapOntoMultiplesOfTheStepHalvesToEven) {
  // Here the sum goes to the nearest multiple: 1.3 + 0.5 = 1.8 is 3.6 steps, so 4 steps, which is
  // 2. Exact halves go to the even count: 13.5 gives 14 and 12.5 gives 12.
  const struct {
    long double increment, from;
    bool up, page;
    long double expected;
  } cases[] = {
      {0.5L, 1.3L, true, false, 2}, {0.5L, 1.3L, false, false, 1}, {1, 12.5L, true, false, 14},
      {1, 11.5L, true, false, 12},  {0.5L, 1.3L, true, true, 5},   {0, 1.3L, true, false, 1.3L},
  };
  for (const auto& c : cases) {
    TFloatSpinEdit edit;
    edit.setUseMinValue(false);
    edit.setUseMaxValue(false);
    edit.setDecimals(3);
    edit.setIncrement(c.increment);
    edit.setValue(c.from);
    c.up ? edit.incrementValue(c.page) : edit.decrementValue(c.page);
    EXPECT_NEAR(static_cast<double>(edit.getValue()), static_cast<double>(c.expected), 1e-12) << c.from;
  }
}

TEST(Spins, FloatTextRoundsHalvesAwayFromZeroWithTheProgramsSeparator) {
  // The separator is a setting of the whole program, so it is put back at the end. The checks in
  // between are EXPECT, so a failed one does not skip that.
  const char separator = DecimalSeparator();
  SetDecimalSeparator(',');
  TFloatSpinEdit edit;
  edit.setMaxValue(10);
  // 1.125 is exact in binary, so this is a true half, and 1,13 rather than 1,12 shows the
  // direction of the rounding. The value read back is the rounded one, since it comes from the
  // text.
  edit.setValue(1.125L);
  EXPECT_EQ(edit.text(), "1,13");
  EXPECT_NEAR(static_cast<double>(edit.getValue()), 1.13, 1e-15);
  EXPECT_TRUE(edit.isValidValue());
  edit.setText("1,5");
  EXPECT_FALSE(edit.isValidValue());  // "1,50" is its own text
  edit.setText("1.5");                // not this program's separator: the default value
  EXPECT_EQ(edit.getValue(), 0);
  SetDecimalSeparator(separator);
}

TEST(Spins, LimitsClampReadingAndWritingAndInvertedOnesRaise) {
  TIntSpinEdit integer;
  integer.setMinValue(1);
  integer.setMaxValue(5);
  integer.setDefaultValue(3);
  // An empty text reads as the default, and a number outside the limits as the nearest limit;
  // setValue() clamps before it writes the text.
  integer.setText("");
  EXPECT_EQ(integer.getValue(), 3);
  integer.setText("77");
  EXPECT_EQ(integer.getValue(), 5);
  integer.setValue(-4);
  EXPECT_EQ(integer.text(), "1");

  TFloatSpinEdit real;
  real.setMinValue(0.01L);
  real.setMaxValue(1);
  real.setText("");  // a cleared field reads as the minimum, never as a 0 below it
  EXPECT_EQ(real.getValue(), 0.01L);
  real.setValue(3);
  EXPECT_EQ(real.text(), "1.00");
  real.setUseMaxValue(false);
  real.setValue(3);
  EXPECT_EQ(real.getValue(), 3);

  // 6 lies above the maximum of 5. The setter accepts it, so limits can be changed one after the
  // other; the error comes when a value is read or written.
  integer.setMinValue(6);
  EXPECT_THROW(integer.getValue(), EInvertedMinMax);
  EXPECT_THROW(integer.setValue(1), EInvertedMinMax);
  real.setUseMaxValue(true);
  real.setMinValue(2);
  EXPECT_THROW(real.getValue(), EInvertedMinMax);
  real.setUseMinValue(false);  // one limit alone never raises
  EXPECT_EQ(real.getValue(), 1);
}

// An edit at 10 with a maximum of 100, and a button beside it to take the focus away. SetUp()
// waits for the active window and the focus, because keys and wheel depend on them.
class SpinKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    edit = new TQuiet<TIntSpinEdit>(&window);
    other = new QPushButton("other", &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    edit->setMaxValue(100);
    edit->setValue(10);
    window.show();
    ASSERT_TRUE(testing::ActivateWindow(&window));
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  }

  // Sends the event straight to the edit, whether or not it has the focus. The delta counts
  // eighths of a degree; 120 is one notch of a usual wheel.
  void wheel(int delta) {
    const QPointF at = edit->rect().center();
    QWheelEvent event(at, edit->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit, &event);
  }

  QWidget window;
  TQuiet<TIntSpinEdit>* edit = nullptr;
  QPushButton* other = nullptr;
};

TEST_F(SpinKeys, EditorDisabledRefusesTypingButStepsByKeysWheelAndArrows) {
  edit->setEditorEnabled(false);
  QTest::keyClick(edit, Qt::Key_End);
  // The 5, Backspace and Delete beep once each, which makes three; End only moves the cursor, and
  // the refused paste below is silent.
  QTest::keyClick(edit, Qt::Key_5);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(edit->beeps, 3);
  QApplication::clipboard()->setText("77");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "10");

  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(edit->getValue(), 11);
  QTest::keyClick(edit, Qt::Key_PageDown);  // integers step by the increment either way
  EXPECT_EQ(edit->getValue(), 10);
  // Part turns add up: the full notch gives 11, and two halves of 60 make the second step, 12.
  wheel(120);
  wheel(60);
  wheel(60);
  EXPECT_EQ(edit->getValue(), 12);
  wheel(-120);
  EXPECT_EQ(edit->getValue(), 11);
  QTest::mouseClick(edit->getButton()->getDownButton(), Qt::LeftButton);
  EXPECT_EQ(edit->getValue(), 10);
  EXPECT_EQ(edit->beeps, 3);

  edit->setEditorEnabled(true);
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_5);
  QTest::keyClick(edit, Qt::Key_X);  // no digit
  EXPECT_EQ(edit->text(), "105");
  EXPECT_EQ(edit->beeps, 4);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "10");
}

TEST_F(SpinKeys, ReadOnlyBeepsOnStepsAndRefusesPasteAndCut) {
  edit->setReadOnly(true);
  QTest::keyClick(edit, Qt::Key_Up);
  QTest::mouseClick(edit->getButton()->getUpButton(), Qt::LeftButton);
  EXPECT_EQ(edit->getValue(), 10);
  EXPECT_EQ(edit->beeps, 2);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "10");
  EXPECT_EQ(edit->selectedText(), "10");
}

TEST_F(SpinKeys, PressingAnArrowGivesTheEditTheFocus) {
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  QTest::mouseClick(edit->getButton()->getUpButton(), Qt::LeftButton);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->getValue(), 11);
}

TEST_F(SpinKeys, TheWheelStepsOnlyWithTheFocus) {
  other->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  wheel(120);
  EXPECT_EQ(edit->getValue(), 10);
}

TEST_F(SpinKeys, ContextMenuOffersNoPasteOrCutWhileTypingIsOff) {
  edit->setEditorEnabled(false);
  QContextMenuEvent event(QContextMenuEvent::Mouse, edit->rect().center(),
                          edit->mapToGlobal(edit->rect().center()));
  QApplication::sendEvent(edit, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(menu);
  int gated = 0;
  for (QAction* action : menu->actions()) {
    // The text may carry a shortcut after a tab, so only the part before it is compared. The names
    // come through tr(), so a translated menu matches too.
    const QString name = action->text().section('\t', 0, 0);
    if (name == QLineEdit::tr("Cu&t") || name == QLineEdit::tr("&Paste") || name == QLineEdit::tr("Delete")) {
      EXPECT_FALSE(action->isEnabled()) << name.toStdString();
      ++gated;
    }
  }
  // Guards against a loop that matched no entry and so checked nothing.
  EXPECT_EQ(gated, 3);
  menu->close();
}

TEST(Spins, EnterValidatesAnInvalidTextAndOtherwiseReachesTheDefaultButton) {
  QDialog dialog;
  auto* edit = new TIntSpinEdit(&dialog);
  auto* ok = new QPushButton("OK", &dialog);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(edit);
  layout->addWidget(ok);
  ok->setDefault(true);
  int pressed = 0, validated = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
  edit->setOnValidate([&](QObject*) { ++validated; });
  edit->setMaxValue(100);
  // 150 exceeds the maximum, so the first Enter is spent on correcting the text to 100 and
  // selecting it. The second finds a valid text and goes on to the dialog's default button.
  edit->setText("150");
  dialog.show();
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "100");
  EXPECT_EQ(edit->selectedText(), "100");
  EXPECT_EQ(validated, 1);
  EXPECT_EQ(pressed, 0);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(pressed, 1);

  // Without return validation an empty text passes Enter on, validating nothing and not beeping.
  edit->setValidationFlags({vfValidateOnReturn});
  edit->setText("");
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(validated, 1);
}

TEST(Spins, SliderStepsOncePerPixelAndItsReleaseStepsNothing) {
  TSpinButton button;
  int up = 0, down = 0;
  button.setOnUpClick([&](QObject*) { ++up; });
  button.setOnDownClick([&](QObject*) { ++down; });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QWidget* slider = button.getSlider();
  ASSERT_EQ(slider->geometry(), QRect(0, 12, 20, 1));  // 25 high: two arrows of 12 and the strip
  EXPECT_EQ(slider->cursor().shape(), Qt::SplitVCursor);

  const auto send = [&](QEvent::Type type, int dy, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local(5, dy);
    QMouseEvent event(type, local, slider->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(slider, &event);
  };
  send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(button.getUpButton()->isDown());
  EXPECT_TRUE(button.getDownButton()->isDown());
  // A move steps by the distance since the one before: to -2 is 2 up, to -5 is 3 more, and back to
  // -3 is 2 down. Both arrows look pressed while the slider is held.
  send(QEvent::MouseMove, -2, Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseMove, -5, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(up, 5);
  send(QEvent::MouseMove, -3, Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(down, 2);
  send(QEvent::MouseButtonRelease, -3, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(up, 5);
  EXPECT_EQ(down, 2);
  EXPECT_FALSE(button.getUpButton()->isDown());
  send(QEvent::MouseMove, -9, Qt::NoButton, Qt::NoButton);  // released: moves step nothing
  EXPECT_EQ(up, 5);
}

TEST(Spins, AHeldArrowRepeatsAndItsReleaseClicksOnceMore) {
  TSpinButton button;
  int up = 0;
  button.setOnUpClick([&](QObject*) { ++up; });
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  TTimerSpeedButton* arrow = button.getUpButton();
  QTest::mousePress(arrow, Qt::LeftButton);
  const auto repeat = [&] { return arrow->findChild<QTimer*>(); };
  ASSERT_TRUE(repeat());
  EXPECT_EQ(repeat()->interval(), TTimerSpeedButton::RepeatDelay);
  // The press itself does not click; clicks start when the delay has run out, and the timer then
  // changes to RepeatInterval.
  EXPECT_EQ(up, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return up >= 3; }, 3000));
  EXPECT_EQ(repeat()->interval(), TTimerSpeedButton::RepeatInterval);
  const int held = up;
  QTest::mouseRelease(arrow, Qt::LeftButton);
  EXPECT_EQ(up, held + 1);  // the release clicks as well
  // Delivers any pending deferred delete, so that the lookup does not find a timer the arrow has
  // already given up.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(repeat());  // and ends the repeat
}

TEST(Spins, TheButtonSitsAtTheRightEdgeAndTheTextKeepsClearOfIt) {
  TIntSpinEdit edit;
  edit.resize(80, 10);
  edit.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
  EXPECT_GE(edit.height(), edit.minimumEditHeight());
  const QRect button = edit.getButton()->geometry();
  EXPECT_EQ(button.width(), 13);  // the spin button's least width
  EXPECT_LE(button.right(), edit.width() - 1);
  EXPECT_GE(button.right(), edit.width() - 4);
  EXPECT_GE(button.height(), edit.height() - 6);
  EXPECT_EQ(edit.textMargins().right(), 15);
  const QFontMetrics metrics(edit.font());
  EXPECT_EQ(edit.minimumEditHeight(), 4 + metrics.height() + metrics.height() / 4 + 1);
  QFont large = edit.font();
  large.setPointSize(large.pointSize() * 3);
  edit.setFont(large);  // the height follows the font, a quarter of the smaller font as room
  const int own = QFontMetrics(large).height(), system = QFontMetrics(QApplication::font()).height();
  // With a font height of 48 against 16 for the application font this is 4 + 48 + 16 / 4 + 1 = 57;
  // a quarter of the larger font would make it 65.
  EXPECT_EQ(edit.minimumHeight(), 4 + own + std::min(own, system) / 4 + 1);
  EXPECT_GE(edit.height(), edit.minimumHeight());
}

}  // namespace
}  // namespace quorix
