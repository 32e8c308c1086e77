/*
 * Drives toolbar strips and their buttons with synthetic mouse and key events in a window with
 * docks, then checks geometry, parents, states and signal counts. The strip tests follow a strip
 * between docks and its floating window; the button tests share a fixture with one button on an
 * empty strip. The expected lengths have common parts: 26 for a button without caption, 7 for a
 * separator, 10 before the buttons when docked or 2 when floating, and 2 after them. So "bb|b" is
 * 10 + 78 + 7 + 2 = 97 long in a dock.
 */
#include "ui/toolbars/toolbars.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <memory>

#include "support/grab_for_review.h"
#include "support/wait_for.h"
#include "ui/toolbars/toolbar_fixture.h"

namespace quorix {
namespace {

using testing::TDockedWindow;

QPoint CentreOf(const QWidget* w) {
  return w->mapToGlobal(w->rect().center());
}

// Drags the strip by its grip to the screen point and drops it there.
void DragStrip(QWidget* pressed, QPoint at, TToolbarRibbon* strip, QPoint to) {
  QTest::mousePress(pressed, Qt::LeftButton, {}, at);
  ASSERT_TRUE(strip->moving());
  QTest::mouseMove(strip, strip->mapFromGlobal(to));
  QTest::mouseRelease(strip, Qt::LeftButton, {}, strip->mapFromGlobal(to));
  ASSERT_FALSE(strip->moving());
}

TEST(ToolbarDock, RowsAndTheEmptyDock) {
  TDockedWindow w;
  ASSERT_TRUE(w.show());
  EXPECT_EQ(w.top->height(), 1);
  TToolbarRibbon* strip = w.strip(w.left, "bb|b");
  ASSERT_TRUE(strip->docked());
  EXPECT_EQ(strip->position(), TToolbarPosition::tpVertical);
  EXPECT_EQ(strip->size(), QSize(30, 97));
  // Dropped on the empty top dock, it docks and the dock takes its height.
  const std::uint64_t before = w.top->arrangements();
  strip->dockAt(QRect(w.top->mapToGlobal(QPoint(40, 0)), QSize(97, 30)), w.top);
  EXPECT_EQ(strip->parentWidget(), w.top);
  EXPECT_EQ(strip->size(), QSize(97, 30));
  EXPECT_EQ(w.top->clientRect().height(), 30);
  EXPECT_EQ(strip->geometry().topLeft(), w.top->clientOrigin() + QPoint(40, 0));
  EXPECT_GT(w.top->arrangements(), before);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.left->width(), 1);
  // Two strips whose tops differ by 7 go to two rows.
  TToolbarRibbon* second = w.strip(w.top, "bbb|");
  // The trailing separator takes no room: 10 + 3 * 26 + 2 = 90.
  EXPECT_EQ(second->width(), 90);
  second->move(0, w.top->clientOrigin().y() + 7);
  w.top->alignControls();
  // The first row is 30 high and 2 pixels part the rows, so the second starts at 32 and the dock
  // needs 32 + 30 = 62.
  EXPECT_EQ(second->y() - w.top->clientOrigin().y(), 32);
  EXPECT_EQ(w.top->clientRect().height(), 62);
  testing::GrabForReview(w.window, "toolbar_docks");
}

TEST(ToolbarRibbon, DragsBetweenDocksAndFloats) {
  TDockedWindow w;
  TToolbarRibbon* strip = w.strip(w.top, "bb|b", "StandardToolbar");
  strip->setCaption("Стандартная");
  strip->setValidDocks({TDockType::dtTop, TDockType::dtBottom});
  ASSERT_TRUE(w.show());
  // Without dtLeft, a drop on the left dock floats the strip.
  DragStrip(strip, QPoint(4, 15), strip, CentreOf(w.left));
  EXPECT_EQ(strip->position(), TToolbarPosition::tpFloating);
  ASSERT_TRUE(strip->form()->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strip->form()));
  testing::GrabForReview(*strip->form(), "toolbar_floating");
  // A drag by the floating window's caption over the bottom dock docks it there.
  TToolbarRibbonForm* form = strip->form();
  DragStrip(form, QPoint(8, form->clientOffset().y() / 2 + 1), strip, CentreOf(w.bottom));
  EXPECT_EQ(strip->parentWidget(), w.bottom);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(strip->lastDock(), w.bottom);
  // Released over nothing by a strip that may not float: it stays.
  strip->setCanFloat(false);
  // A drop outside the permitted docks floated the strip earlier; with floating switched off it
  // keeps its parent instead.
  DragStrip(strip, QPoint(4, 15), strip, CentreOf(w.central));
  EXPECT_EQ(strip->parentWidget(), w.bottom);
  // A press on an enabled button does not drag.
  QTest::mousePress(strip->alignList()[0], Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(strip->moving());
  QTest::mouseRelease(strip->alignList()[0], Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(ToolbarRibbon, FloatingStripsWrapAndKeepTheirArea) {
  TDockedWindow w;
  TToolbarRibbon* strip = w.strip(w.top, "bb|b");
  // The size before loaded() gives the area kept for floating: 300 * 30 = 9000. The resize by an
  // edge further down divides this number by the new height.
  strip->resize(300, 30);
  strip->loaded();
  EXPECT_EQ(strip->getArea(), 9000);
  ASSERT_TRUE(w.show());
  strip->makeFloating(QRect(100, 100, 200, 60));
  TToolbarRibbonForm* form = strip->form();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  EXPECT_EQ(form->clientRect().size(), QSize(89, 30));  // one line
  // Narrowed: the group after the separator starts a new line below a break band.
  form->setBoundsChecked(QRect(form->pos(), QSize(70, 100) + form->borderSize()));
  // The first line ends at 2 + 26 = 28, and a band of 7 puts the next one at 35. The separator is
  // hidden while the break stands in its place.
  EXPECT_EQ(strip->lineBreaks(), std::vector<int>{28});
  EXPECT_TRUE(strip->alignList()[2]->isHidden());
  EXPECT_EQ(strip->alignList()[3]->geometry(), QRect(2, 35, 26, 26));
  EXPECT_EQ(strip->size(), form->clientRect().size());
  testing::GrabForReview(*form, "toolbar_floating_wrapped");
  // A resize by the bottom edge to a client height of 60 asks width 9000 / 60.
  const QPoint edge(form->width() / 2, form->height() - 1);
  QTest::mousePress(form, Qt::LeftButton, {}, edge);
  EXPECT_EQ(form->lastHitTest(), htBottom);
  const int toHeight = 60 + form->borderSize().height();
  QTest::mouseMove(form, edge + QPoint(0, toHeight - form->height()));
  // A resize from below leaves the top edge where it was, so the same local point still serves for
  // the release.
  QTest::mouseRelease(form, Qt::LeftButton, {}, edge + QPoint(0, toHeight - form->height()));
  EXPECT_EQ(form->clientRect().size(), strip->calcFloatingSize(QSize(150, 60)));
}

TEST(ToolbarRibbon, TheBoundEntryFollowsVisibility) {
  TDockedWindow w;
  TToolbarRibbon* strip = w.strip(w.top, "bb");
  strip->setCaption("Стандартная");
  ASSERT_TRUE(w.show());
  QAction item("x"), action("y");
  int hidden = 0, shown = 0;
  strip->onHide = [&] { ++hidden; };
  strip->onShow = [&] { ++shown; };
  strip->setMenuItem(&item);
  EXPECT_TRUE(item.isChecked());
  EXPECT_EQ(item.text(), "Стандартная");
  // A strip follows one entry at a time: binding the action drops the menu item, clears its check
  // mark and gives the action the strip's current visibility.
  strip->setMenuAction(&action);
  EXPECT_EQ(strip->menuItem(), nullptr);
  EXPECT_FALSE(item.isChecked());
  EXPECT_TRUE(action.isChecked());
  action.trigger();
  EXPECT_FALSE(strip->getVisible());
  EXPECT_FALSE(action.isChecked());
  EXPECT_EQ(hidden, 1);
  strip->setCaption("Вид");
  EXPECT_EQ(action.text(), "Вид");
  EXPECT_EQ(strip->form()->windowTitle(), "Вид");
  // Floating, shown again, then closed by the window's close button.
  strip->makeFloating(QRect(50, 50, 100, 60));
  // Floating a hidden strip changes where it will appear, not whether it is shown; the window
  // opens only with the next trigger.
  EXPECT_FALSE(strip->form()->isVisible());
  action.trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(strip->form()->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(strip->form()));
  QTest::mouseClick(strip->form(), Qt::LeftButton, {}, strip->form()->closeButtonRect().center());
  EXPECT_FALSE(strip->getVisible());
  EXPECT_FALSE(strip->form()->isVisible());
  EXPECT_FALSE(action.isChecked());
  strip->setMenuAction(nullptr);
  action.trigger();
  EXPECT_FALSE(strip->getVisible());
}

// Counts the tool tips that reach a widget.
class TToolTipCounter final : public QObject {
 public:
  int count = 0;
  // Returns false so that the event goes on to the button. A count that stays at 0 means the tip
  // was stopped before it reached this filter.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip) ++count;
    return false;
  }
};

TEST(ToolbarRibbon, ToolTipsAreHeldBackWhileDragging) {
  TDockedWindow w;
  TToolbarRibbon* strip = w.strip(w.top, "bb");
  ASSERT_TRUE(w.show());
  QWidget* button = strip->alignList()[1];
  TToolTipCounter counter;
  button->installEventFilter(&counter);
  auto askTip = [&] {
    QHelpEvent tip(QEvent::ToolTip, QPoint(3, 3), button->mapToGlobal(QPoint(3, 3)));
    QCoreApplication::sendEvent(button, &tip);
  };
  QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(4, 15));
  ASSERT_TRUE(strip->moving());
  askTip();
  EXPECT_EQ(counter.count, 0);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(4, 15));
  askTip();
  EXPECT_EQ(counter.count, 1);
}

class ToolbarButton : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.show());
    strip = w.strip(w.top, "");
    button = new TToolbarButtonEx(strip);
    action = w.action("&Открыть");
    button->setAction(action);
    button->show();
    QCoreApplication::processEvents();
    // With the pointer over it the button would start hot, which would upset the checks for
    // bsNormal and for single pixels.
    QTest::mouseMove(w.central, QPoint(5, 5));  // the pointer off the button
  }
  TDockedWindow w;
  TToolbarRibbon* strip = nullptr;
  TToolbarButtonEx* button = nullptr;
  QAction* action = nullptr;
};

TEST_F(ToolbarButton, ClicksOnlyWhenReleasedOverIt) {
  QSignalSpy triggered(action, &QAction::triggered);
  const QPoint inside(5, 5), outside(60, 5);
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(button->state(), TButtonState::bsPressed);
  QTest::mouseMove(button, outside);
  // Leaving with the mouse button held lifts the press but keeps the button hot, and a release out
  // there clicks nothing. Going back in before the release, as in the second round, clicks once.
  EXPECT_EQ(button->state(), TButtonState::bsHot);
  QTest::mouseRelease(button, Qt::LeftButton, {}, outside);
  EXPECT_EQ(triggered.count(), 0);
  QTest::mousePress(button, Qt::LeftButton, {}, inside);
  QTest::mouseMove(button, outside);
  QTest::mouseMove(button, inside);
  QTest::mouseRelease(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(triggered.count(), 1);
  // Disabled: no press takes.
  action->setEnabled(false);
  EXPECT_EQ(button->state(), TButtonState::bsDisabled);
  QTest::mouseClick(button, Qt::LeftButton, {}, inside);
  EXPECT_EQ(triggered.count(), 1);
}

TEST_F(ToolbarButton, TheCaptionsMnemonicClicks) {
  QSignalSpy triggered(action, &QAction::triggered);
  ASSERT_TRUE(testing::ActivateWindow(&w.window));
  // Qt's key code for such a letter is the Unicode code point of its upper case; the event's text
  // is the lower-case letter 0x043E, as typed without Shift.
  const auto letter = static_cast<Qt::Key>(0x041E);  // "&Открыть": Alt and the Cyrillic letter
  QTest::sendKeyEvent(QTest::Click, &w.window, letter, QString(QChar(0x043E)), Qt::AltModifier);
  EXPECT_EQ(triggered.count(), 1);
  action->setEnabled(false);
  QTest::sendKeyEvent(QTest::Click, &w.window, letter, QString(QChar(0x043E)), Qt::AltModifier);
  EXPECT_EQ(triggered.count(), 1);
}

TEST_F(ToolbarButton, TheActionsCheckDrawsItDown) {
  QSignalSpy triggered(action, &QAction::triggered);
  action->setCheckable(true);
  action->setChecked(true);
  EXPECT_TRUE(button->down());
  EXPECT_EQ(button->state(), TButtonState::bsChecked);
  action->setChecked(false);
  EXPECT_FALSE(button->down());
  EXPECT_EQ(button->state(), TButtonState::bsNormal);
  EXPECT_EQ(triggered.count(), 0);
  int doubles = 0;
  button->onDblClick = [&] { ++doubles; };
  QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(doubles, 0);
  button->setDown(true);
  QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(doubles, 1);
}

TEST_F(ToolbarButton, ALongerCaptionWidensItAndMovesTheNextOnes) {
  button->setShowCaption(true);
  auto* next = new TToolbarButtonEx(strip);
  // The x position only sets the order: 500 places this button after the first, and loaded() then
  // packs them together.
  next->move(500, 0);
  next->setAction(w.action("Сохранить"));
  strip->loaded();
  const int width = button->getValidSize().width();
  EXPECT_EQ(width, 26 + button->fontMetrics().horizontalAdvance("&Открыть") + 6);
  const int nextX = next->x();
  action->setText("&Открыть проект");
  button->repaint();
  QCoreApplication::processEvents();
  EXPECT_GT(button->width(), width);
  EXPECT_EQ(next->x(), nextX + button->width() - width);
  testing::GrabForReview(*strip, "toolbar_captions");
}

TEST_F(ToolbarButton, ClassicPlacesTheImageAndOffsetsItPressed) {
  std::unique_ptr<QStyle> classic(QStyleFactory::create("Windows"));
  ASSERT_TRUE(classic);
  button->setStyle(classic.get());
  ASSERT_FALSE(button->themed());
  button->resize(26, 26);
  const QColor red(Qt::red);
  QImage normal = button->grab().toImage();
  // The image fills pixels 6 to 21, 16 each way, in a button of 26. The pixels just outside must
  // differ, so a shift by one fails the test. Pressed, the image starts one pixel further right
  // and down.
  EXPECT_EQ(normal.pixelColor(6, 6), red);
  EXPECT_NE(normal.pixelColor(5, 5), red);
  EXPECT_EQ(normal.pixelColor(21, 21), red);
  EXPECT_NE(normal.pixelColor(22, 22), red);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(3, 3));
  QImage pressed = button->grab().toImage();
  EXPECT_EQ(pressed.pixelColor(7, 7), red);
  EXPECT_NE(pressed.pixelColor(6, 6), red);
  EXPECT_EQ(*button->imageOrigin(), QPoint(7, 7));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(3, 3));
  // Without an image list: only the caption, or nothing at all.
  auto* bare = new QAction("Без картинки");
  button->setAction(bare);
  EXPECT_FALSE(button->imageOrigin());
  QTest::mouseMove(w.central, QPoint(5, 5));
  button->resize(26, 26);
  QImage nothing = button->grab().toImage();
  EXPECT_EQ(nothing.pixelColor(3, 3), nothing.pixelColor(13, 13));
  button->setShowCaption(true);
  button->resize(button->getValidSize());
  QImage caption = button->grab().toImage();
  bool drawn = false;
  // Fonts differ between machines, so one pixel in the middle row that differs from the background
  // is enough to prove that text was drawn.
  for (int x = 0; x < caption.width() && !drawn; ++x)
    drawn = caption.pixelColor(x, 13) != caption.pixelColor(1, 1);
  EXPECT_TRUE(drawn);
  // setStyle() does not take ownership, and the local style is destroyed before the fixture's
  // button, so the button lets go of it first. The action has no parent and is deleted by hand.
  button->setStyle(nullptr);
  delete bare;
}

}  // namespace
}  // namespace quorix
