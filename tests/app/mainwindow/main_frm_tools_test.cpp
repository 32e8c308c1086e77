// The main window's engine switch and graphics-problem answer, the drawing-scale frame, the tool
// palette and the part factories.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <stdexcept>

#include "app/mainwindow/entity_factories.h"
#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/render_engine.h"
#include "app/mainwindow/scale_frame.h"
#include "app/mainwindow/tool_palette.h"
#include "app/startup/program_settings.h"
#include "core/base/events.h"
#include "core/base/sys_utils.h"
#include "core/geometry/papi_structure.h"
#include "core/view/view3d.h"
#include "platform/qt/window_messages.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/software/software_renderers.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"
#include "support/grab_for_review.h"
#include "ui/forms/mbox.h"
#include "ui/toolbars/dock_io.h"
#include "ui/toolbars/toolbars.h"

namespace quorix {
namespace {

// Checks the main window's engine switch, its graphics-problem warning, the drawing-scale frame,
// the tool palette and the part factories. The listener below hangs on the renderer creator and
// counts factory changes, so a test can tell a skipped switch from a single one or a full rebuild.
// ToolsTest swaps process-wide hooks and settings for its own, and a test sets up what the window
// depends on before it calls make_form. The palette is one shared object, so PaletteTest closes it
// after each test. The factory tests compare made boards with reference boards built directly.
class TFactoryListener final : public Implements<TSafeInterfacedObject, IRendererFactoryEvents> {
 public:
  void factoryChanged() override {
    // Counts before it may throw, so a raising notification is counted too.
    ++calls;
    if (raises) throw std::runtime_error("the renderer cannot be made");
  }
  int calls = 0;
  // Makes a factory change fail in the middle of a switch, for the tests of clean-up after an
  // error.
  bool raises = false;
};

// The program's settings, the engine, the probe, the boxes and the window's services as the test
// found them, restored after it.
class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A full copy, taken before the first change, so that TearDown can put back whatever a test
    // alters.
    _savedSettings = ProgramSettings;
    ProgramSettings.display.openglShow = true;
    // Answers boxes with OK, so no test waits for a user. The answerer that was set before comes
    // back as the result and is kept for TearDown.
    _answerer = SetMessageBoxAnswerer([this](const std::string& text, const std::string&, int) {
      // The text is stored before onBox runs, so boxes is already up to date when the hook sends
      // further messages.
      boxes.push_back(text);
      if (onBox) onBox();
      return IDOK;
    });
    // Claims that OpenGL is there without asking the machine, so the switch tests do not depend on
    // its driver.
    SetOpenGLProbe([] { return true; });
    listener = make<TFactoryListener>();
    ConnectEvents(renderer_creator().get(), listener.get());
  }
  void TearDown() override {
    // The window goes first, while the slots, hooks and settings it was made with are still in
    // place.
    form.reset();
    // Disconnected before the factory is set back, because a listener left with raises on could
    // throw out of the teardown.
    DisconnectEventTarget(listener.get());
    renderer_creator()->setFactory(GetSoftwareRendererFactory());
    SetMainFormSlots({});
    SetMainFormEditorFactory(nullptr);
    SetShaderProblemPage(nullptr);
    SetOpenGLProbe(nullptr);
    SetMessageBoxAnswerer(_answerer);
    ProgramSettings = _savedSettings;
  }

  // The fixture owns the window. Hooks and settings that the window reads while it is built have
  // to be set before this call.
  TMainForm& make_form() {
    form = std::make_unique<TMainForm>();
    return *form;
  }

  IPtr<TFactoryListener> listener;
  std::vector<std::string> boxes;
  // Optional step run while a box counts as open, that is, before its answer is returned.
  std::function<void()> onBox;
  std::unique_ptr<TMainForm> form;

 private:
  TProgramSettings _savedSettings;
  TMessageBoxAnswerer _answerer;
};

TEST_F(ToolsTest, TheEngineActionSwitchesAtOnceAndStoresTheChoice) {
  TMainForm& main = make_form();
  QAction* engine = main.action("ViewEngineOpenGL");
  // A disabled action ignores trigger, and the checks below would then fail for another reason.
  ASSERT_TRUE(engine->isEnabled());
  SetMainFormOpenGL(main, true);
  // The set-up call above may have notified too, so the count starts again and covers the triggers
  // alone.
  listener->calls = 0;

  engine->trigger();
  EXPECT_FALSE(engine->isChecked());
  EXPECT_FALSE(ProgramSettings.display.openglUse);
  EXPECT_EQ(renderer_creator()->getFactory(), GetSoftwareRendererFactory());
  // One switch gives one notification. The second trigger below brings the count to 2, not back to
  // 1, as it is not reset between them.
  EXPECT_EQ(listener->calls, 1);

  engine->trigger();
  EXPECT_TRUE(engine->isChecked());
  EXPECT_TRUE(ProgramSettings.display.openglUse);
  EXPECT_EQ(renderer_creator()->getFactory(), GetOpenGLRendererFactory());
  EXPECT_EQ(listener->calls, 2);
}

TEST_F(ToolsTest, WithoutOpenGLTheChoiceIsStoredAndTheSoftwareEngineStays) {
  // Replaced before the window is made, so the window never sees the fixture's positive answer.
  SetOpenGLProbe([] { return false; });
  TMainForm& main = make_form();
  SetMainFormOpenGL(main, true);
  // The stored choice and the engine in use differ here: the setting and the checked action say
  // OpenGL, while the creator keeps the software factory.
  EXPECT_TRUE(ProgramSettings.display.openglUse);
  EXPECT_TRUE(main.action("ViewEngineOpenGL")->isChecked());
  EXPECT_EQ(renderer_creator()->getFactory(), GetSoftwareRendererFactory());
  listener->calls = 0;
  main.recreateRenderer();
  // With the software factory in place there is nothing to rebuild, whatever the stored choice
  // says.
  EXPECT_EQ(listener->calls, 0);
}

TEST_F(ToolsTest, AFailingRebuildStillRestoresTheWindowAndGoesOn) {
  TMainForm& main = make_form();
  listener->raises = true;
  // The listener's error has to reach the caller, but only after the switch has turned updates on
  // again and removed its override cursor. Otherwise the window would stay frozen after a failed
  // switch.
  EXPECT_THROW(SwitchRenderer(main, GetOpenGLRendererFactory()), std::runtime_error);
  EXPECT_TRUE(main.updatesEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The same rule holds one level up, where the switch is started through the stored choice.
  EXPECT_THROW(SetMainFormOpenGL(main, false), std::runtime_error);
  EXPECT_TRUE(main.updatesEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ToolsTest, RecreatingRebuildsOnlyTheOpenGLEngineThroughTheSoftwareOne) {
  TMainForm& main = make_form();
  SetMainFormOpenGL(main, false);
  listener->calls = 0;
  main.recreateRenderer();
  EXPECT_EQ(listener->calls, 0);

  SetMainFormOpenGL(main, true);
  listener->calls = 0;
  main.recreateRenderer();
  // The rebuild goes from OpenGL to software and back to OpenGL. Each step notifies once, which
  // makes 2, and the OpenGL factory is in place again at the end.
  EXPECT_EQ(listener->calls, 2);
  EXPECT_EQ(renderer_creator()->getFactory(), GetOpenGLRendererFactory());
}

TEST_F(ToolsTest, TheSceneRendererFollowsTheEngine) {
  if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "needs a display with OpenGL";
  // Drops the fixture's stub, since this test needs OpenGL to really work.
  SetOpenGLProbe(nullptr);
  InstallOpenGLSurfaceFactory(GetOpenGLRendererFactory());
  // Set before the window is made, so that it comes up with the OpenGL renderer, which the first
  // rendererIs check waits for.
  ProgramSettings.display.openglUse = true;
  TMainFormSlots services;
  services.set_opengl = SetMainFormOpenGL;
  SetMainFormSlots(services);
  SetMainFormEditorFactory(CreatePartsEditorLink);
  TMainForm& main = make_form();
  main.resize(900, 600);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The argument is a null pointer used only for its type, which becomes the target of the
  // dynamic_cast. The check is polled for up to five seconds because the editor may have no
  // renderer yet, or still the old one, just after a switch.
  auto rendererIs = [&](auto* kind) {
    return QTest::qWaitFor(
        [&] {
          IControlRenderer* renderer = main.editor()->controlRenderer();
          return renderer && dynamic_cast<decltype(kind)>(renderer) != nullptr;
        },
        5000);
  };
  ASSERT_TRUE(rendererIs(static_cast<CControlRenderer*>(nullptr)));
  main.action("ViewEngineOpenGL")->trigger();
  EXPECT_TRUE(rendererIs(static_cast<TControlRenderer*>(nullptr)));
  EXPECT_FALSE(ProgramSettings.display.openglUse);
  main.action("ViewEngineOpenGL")->trigger();
  EXPECT_TRUE(rendererIs(static_cast<CControlRenderer*>(nullptr)));
  // The window is destroyed while the surface factory is still installed. The reset in TearDown
  // then finds nothing left to do.
  form.reset();
  InstallOpenGLSurfaceFactory(nullptr);
}

TEST_F(ToolsTest, AGraphicsProblemTurnsPhotorealismOffAndShowsOneWarning) {
  TMainForm& main = make_form();
  const IPtr<IRenderSettings> settings(make<CRenderSettings>());
  main.setRenderSettings(settings.get());
  main.setShadowMap(true);
  // Goes through the event queue, so the window's own message handling is tested and not just the
  // handler. The queue takes ownership of the event, hence the bare new.
  const auto post = [&] {
    QCoreApplication::postEvent(&main, new platform::TWindowMessageEvent(ShadowMapFailedMessage(), 0, 0));
  };
  // The second problem comes while the first one's box is open.
  onBox = [&] {
    onBox = nullptr;
    post();
    QCoreApplication::processEvents();
  };
  post();
  QCoreApplication::processEvents();
  // Two messages were sent, but the second was handled while the first one's box was open and was
  // dropped.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], GraphicsProblemText(GetGLRendererName()));
  // Photorealism has to go off in three places: the menu action, the render settings object and
  // the stored setting. If one stayed on, they would disagree.
  EXPECT_FALSE(main.action("ViewShadowMap")->isChecked());
  EXPECT_FALSE(settings->getShadowMap());
  EXPECT_FALSE(ProgramSettings.display.shadowMap);

  // The page, where it can show, takes the box's place.
  std::string pageAdapter = "none";
  // Returning true reports that the page was shown, so no box follows. The adapter name starts as
  // "none" to reveal a page that was never called.
  SetShaderProblemPage([&](const std::string& adapter) {
    pageAdapter = adapter;
    return true;
  });
  post();
  QCoreApplication::processEvents();
  // Still the one box from the first part of the test.
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(pageAdapter, GetGLRendererName());
}

TEST_F(ToolsTest, TheWarningNamesTheAdapterTwiceAndARaisingStepReleasesTheLock) {
  const std::string text = GraphicsProblemText("Adapter 9");
  EXPECT_TRUE(text.starts_with("Обнаружена проблема с графическим адаптером (Adapter 9).\r\n\r\n"));
  EXPECT_NE(text.find("• Драйверы видеокарты (Adapter 9) требуют обновления."), std::string::npos);
  EXPECT_NE(text.find("В случае вопросов, свяжитесь с нашей службой поддержки линии:\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("(например, отражения) не будут доступны.\r\n\r\n"));

  TMainForm& main = make_form();
  TBinaryLock lock;
  // The bool has to be spelled out: a lambda that only throws would be deduced to return void,
  // which does not fit the hook.
  SetShaderProblemPage([](const std::string&) -> bool { throw std::runtime_error("the page failed"); });
  EXPECT_THROW(HandleGraphicsProblem(main, lock), std::runtime_error);
  // A lock left held after an error would silently drop every later problem.
  EXPECT_FALSE(lock.locked());
  SetShaderProblemPage(nullptr);
  // With no page set the handler falls back to the box, which also proves that the lock can be
  // taken again.
  HandleGraphicsProblem(main, lock);
  EXPECT_EQ(boxes.size(), 1u);
  // Held by a problem being shown: dropped.
  const TBinaryLock::TGuard held(lock);
  HandleGraphicsProblem(main, lock);
  EXPECT_EQ(boxes.size(), 1u);
}

// ---- the drawing scale ----------------------------------------------------------------------

TEST_F(ToolsTest, TheScaleListFillsTheComboAndItsDropDown) {
  struct TCase {
    std::string list;
    int count;
    // Rows shown by the open list. They follow the count but stay between 2 and 10: one entry
    // gives 2, seven give 7, twelve give 10.
    int visible;
    QString first;
  };
  // Each piece between semicolons becomes an entry with "1:" in front, without a check that it is
  // a number. So "abc;;x y" gives three entries, the middle one from an empty piece.
  const TCase cases[] = {
      {"10;20;25;30;40;50;100", 7, 7, "1:10"},
      {"5", 1, 2, "1:5"},
      {"1;2;3;4;5;6;7;8;9;10;11;12", 12, 10, "1:1"},
      {"abc;;x y", 3, 3, "1:abc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.list);
    // Set before the frame is made, because the frame fills its combo from the setting when it is
    // built.
    ProgramSettings.display.drawingScaleList = c.list;
    TScaleFrame frame;
    EXPECT_EQ(frame.scaleCombo()->count(), c.count);
    EXPECT_EQ(frame.scaleCombo()->maxVisibleItems(), c.visible);
    EXPECT_EQ(frame.scaleCombo()->itemText(0), c.first);
    EXPECT_TRUE(frame.scaleCombo()->isEditable());
  }
  ProgramSettings.display.drawingScaleList = "10;20;25;30;40;50;100";
  TScaleFrame frame;
  EXPECT_EQ(frame.scaleCombo()->itemText(6), "1:100");
  std::string many;
  // Each number is followed by a semicolon, so an empty piece remains after the last one: 10000
  // numbers give 10001 entries.
  for (int i = 1; i <= 10000; ++i) many += std::to_string(i) + ";";
  ProgramSettings.display.drawingScaleList = many;
  TScaleFrame large;
  EXPECT_EQ(large.scaleCombo()->count(), 10001);
  EXPECT_EQ(large.scaleCombo()->maxVisibleItems(), 10);
}

TEST_F(ToolsTest, TheScaleSelectsItsEntryAndReadsWhatIsTyped) {
  TScaleFrame frame;
  int changes = 0;
  frame.onScaleChange = [&] { ++changes; };
  frame.setScale(25);
  EXPECT_EQ(frame.scaleCombo()->currentText(), "1:25");
  EXPECT_EQ(frame.scale(), 25);
  // 12.6 is looked up as "1:13", which the list lacks, so the combo goes blank instead of showing
  // the nearest entry.
  frame.setScale(12.6);
  EXPECT_EQ(frame.scaleCombo()->currentText(), "");
  frame.setScale(33);
  EXPECT_EQ(frame.scaleCombo()->currentIndex(), -1);
  EXPECT_EQ(frame.scaleCombo()->currentText(), "");
  // The frame keeps the set value itself. The blank combo does not lose it.
  EXPECT_EQ(frame.scale(), 33);
  // Setting the scale from code does not notify; only edits in the combo do. Otherwise refreshing
  // the frame from a view would write back to that view.
  EXPECT_EQ(changes, 0);

  struct TCase {
    QString typed;
    double scale;
  };
  // 33 is the scale set last and the answer for text that gives no finite positive number:
  // letters, zero, a negative, an overflow, a value too small for a double, or two colons. The
  // "1:" may be left out, as in "150". The last case follows 150 and still gives 33, so a typed
  // scale does not replace the kept one.
  const TCase cases[] = {
      {"1:75", 75},     {"abc", 33}, {"1:0", 33},      {"1:-5", 33}, {"1:1e999", 33},
      {"1:2e-917", 33}, {"1:", 33},  {"1:12.5", 12.5}, {"150", 150}, {"1:1:4", 33},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    const int before = changes;
    frame.scaleCombo()->setEditText(c.typed);
    EXPECT_EQ(frame.scale(), c.scale);
    // Each edit notifies once, even when the text cannot be read. Neighbouring cases need
    // different texts, since Qt signals no change for equal ones.
    EXPECT_EQ(changes, before + 1);
  }
  ProgramSettings.display.drawingScaleList = "10;13;20";
  TScaleFrame thirteen;
  // The same 12.6 that found nothing above now selects an entry, because this list holds 13.
  thirteen.setScale(12.6);
  EXPECT_EQ(thirteen.scaleCombo()->currentText(), "1:13");
  // Halves round up, so 12.5 gives 13 and not the even 12. A scale below one half shows as "1:0".
  EXPECT_EQ(FormatDrawingScale(12.5), "1:13");
  EXPECT_EQ(FormatDrawingScale(0.4), "1:0");
}

TEST_F(ToolsTest, TheScaleFollowsTheDecimalSeparator) {
  // The separator is shared by the whole process, so it has to be put back for the other tests.
  const char saved = DecimalSeparator();
  SetDecimalSeparator(',');
  EXPECT_EQ(ParseDrawingScale("1:12,5", 7), 12.5);
  // Under a decimal comma the point is no longer accepted, and the fallback 7 comes back instead
  // of a partly read 12.
  EXPECT_EQ(ParseDrawingScale("1:12.5", 7), 7);
  SetDecimalSeparator(saved);
}

TEST_F(ToolsTest, APickSetsTheCurrentViewsDrawScaleAndTheFrameFollowsTheView) {
  SetMainFormEditorFactory(CreatePartsEditorLink);
  TMainForm& main = make_form();
  ASSERT_NE(main.editor(), nullptr);
  // The frame works in the plan view and is disabled in the custom one, which the end of the test
  // checks.
  main.setOrientation(voPlan);
  main.view_changed(main.editor()->cameras()->getCurrent().get());
  ASSERT_TRUE(main.scaleFrame()->isEnabled());
  QComboBox* combo = main.scaleFrame()->scaleCombo();
  // Relies on the scale list holding 50: findText gives -1 for a missing entry, which would clear
  // the selection.
  combo->setCurrentIndex(combo->findText("1:50"));
  TViewInfo* info = QueryViewEx(main.editor()->cameras()->getCurrent().get())->getViewInfo();
  EXPECT_NEAR(info->getDrawScale(), 50, 1e-9);

  info->setDrawScale(20);
  // The other direction: a scale set on the view reaches the combo through the command update.
  main.update_commands(main.editor()->validCommands());
  EXPECT_EQ(combo->currentText(), "1:20");
  testing::GrabForReview(*main.scaleFrame(), "scale_frame");
  main.setOrientation(voCustom);
  EXPECT_FALSE(main.scaleFrame()->isEnabled());
}

// ---- the tool palette -----------------------------------------------------------------------

// Longer than the palette's fade.
constexpr int FadeWaitMs = 300;

// A shown, active window with nine actions. Each action adds its index to ran, so a test sees
// which buttons fired and in what order.
class PaletteTest : public ::testing::Test {
 protected:
  PaletteTest() {
    for (int i = 0; i < 9; ++i) {
      // The window is the parent and deletes the actions, so the vector holds plain pointers.
      auto* each = new QAction(QString("Действие %1").arg(i), &owner);
      QObject::connect(each, &QAction::triggered, [this, i] { ran.push_back(i); });
      actions.push_back(each);
    }
    owner.resize(300, 200);
    owner.show();
    owner.activateWindow();
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
  }
  // Runs before the members are destroyed, so the shared palette is closed while the actions on
  // its buttons still exist.
  ~PaletteTest() override { GetToolPalette()->closeUp(); }

  // n must not exceed the nine actions made, or the range runs past the end.
  std::vector<QAction*> first(std::size_t n) const { return {actions.begin(), actions.begin() + n}; }

  QWidget owner;
  std::vector<QAction*> actions;
  std::vector<int> ran;
};

TEST_F(PaletteTest, TheGridFollowsTheButtonsAndTheRows) {
  TToolPalette* palette = GetToolPalette();
  EXPECT_EQ(palette, GetToolPalette());
  struct TCase {
    std::size_t count;
    int rows;
    int hidden;  // an action made invisible, or -1
    QSize size;
    std::size_t buttons;
  };
  // A cell is 24 by 23 with a border of 2 on each side. Nine buttons in three rows need three
  // columns: 3*24+4 = 76 wide and 3*23+4 = 73 high. With one of three actions hidden two buttons
  // remain, yet the height stays at three rows. Zero rows act as one.
  const TCase cases[] = {
      {9, 3, -1, {76, 73}, 9}, {4, 1, -1, {100, 27}, 4}, {3, 3, 1, {28, 73}, 2},
      {6, 3, -1, {52, 73}, 6}, {5, 0, -1, {124, 27}, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.count);
    // Undoes the hiding done by the case before.
    for (QAction* each : actions) each->setVisible(true);
    if (c.hidden >= 0) actions[c.hidden]->setVisible(false);
    PopupToolPalette(QPoint(40, 50), first(c.count), c.rows);
    EXPECT_EQ(palette->geometry(), QRect(QPoint(40, 50), c.size));
    ASSERT_EQ(palette->buttons().size(), c.buttons);
    EXPECT_TRUE(palette->isVisible());
    // Works the column count back from the expected width: (76-4)/24 = 3.
    const int columns = (c.size.width() - 4) / 24;
    for (std::size_t i = 0; i < c.buttons; ++i) {
      const int n = static_cast<int>(i);
      // Buttons fill row by row. With three columns, button 4 lies in column 1 and row 1, so it
      // starts at 26, 25.
      EXPECT_EQ(palette->buttons()[i]->geometry(),
                QRect((n % columns) * 24 + 2, (n / columns) * 23 + 2, 24, 23));
    }
  }
  for (QAction* each : actions) each->setVisible(true);
}

TEST_F(PaletteTest, ANoneEntryIsADisabledBlank) {
  std::vector<QAction*> entries = {actions[0], nullptr, actions[1]};
  PopupToolPalette(QPoint(10, 10), entries, 1);
  TToolPalette* palette = GetToolPalette();
  // The null entry keeps its cell, unlike a hidden action, which is left out of the grid.
  ASSERT_EQ(palette->buttons().size(), 3u);
  EXPECT_EQ(palette->buttons()[1]->action(), nullptr);
  EXPECT_FALSE(palette->buttons()[1]->isEnabled());
  EXPECT_TRUE(palette->buttons()[0]->isEnabled());
  EXPECT_EQ(palette->buttons()[2]->action(), actions[1]);
}

TEST_F(PaletteTest, AClickOnAButtonRunsItsActionAndClosesThePalette) {
  const QPoint at = owner.mapToGlobal(QPoint(20, 20));
  PopupToolPalette(at, first(9), 3);
  TToolPalette* palette = GetToolPalette();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
  // The palette opens without taking activation, so the window behind keeps the focus.
  EXPECT_EQ(QApplication::activeWindow(), &owner);
  EXPECT_FALSE(palette->isActiveWindow());
  testing::GrabForReview(*palette, "tool_palette");

  QTest::mouseMove(palette->buttons()[4], QPoint(12, 11));
  QTest::mouseClick(palette->buttons()[4], Qt::LeftButton, {}, QPoint(12, 11));
  // Polled, because the palette need not be gone as soon as the click returns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !palette->isVisible(); }, 1000));
  EXPECT_EQ(ran, std::vector<int>{4});
  EXPECT_EQ(QApplication::activeWindow(), &owner);
}

TEST_F(PaletteTest, AClickOrAKeyElsewhereClosesIt) {
  TToolPalette* palette = GetToolPalette();
  auto* edit = new QLineEdit(&owner);
  edit->setGeometry(10, 120, 200, 24);
  edit->show();
  using TAct = std::function<void()>;
  const TAct acts[] = {
      [&] { QTest::mouseClick(&owner, Qt::LeftButton, {}, QPoint(250, 20)); },
      [&] { QTest::mouseClick(&owner, Qt::RightButton, {}, QPoint(250, 20)); },
      [&] { QTest::keyClick(edit, Qt::Key_A); },
  };
  for (const TAct& act : acts) {
    // Reopened for each act. Four buttons in one row cover 100 by 27 from 20, 20, so the clicks at
    // x 250 and the line edit at y 120 lie outside.
    PopupToolPalette(owner.mapToGlobal(QPoint(20, 20)), first(4), 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(palette));
    act();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !palette->isVisible(); }, 1000));
    EXPECT_EQ(QApplication::activeWindow(), &owner);
  }
  EXPECT_TRUE(ran.empty());
}

TEST_F(PaletteTest, ThePopupActionsOpenTheirPalettes) {
  TMainForm main;
  main.resize(1000, 700);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  struct TCase {
    const char* popup;
    QSize size;
  };
  const TCase cases[] = {
      {"ElementAlignRoomPopup", {52, 73}}, {"ElementAlignPopup", {76, 73}},
      {"ElementDistancePopup", {76, 73}},  {"ElementDistributePopup", {28, 73}},
      {"ViewZoomPopup", {100, 27}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.popup);
    // Trigger does nothing on a disabled action, so the test does not depend on the command's
    // state in a window without an editor.
    main.action(c.popup)->setEnabled(true);
    main.action(c.popup)->trigger();
    TToolPalette* palette = GetToolPalette();
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->size(), c.size);
    QWidget* button = main.toolbar("ToolsToolbar")->widgetForAction(main.action(c.popup));
    // The palette's top left corner sits at the top right corner of the button that opened it.
    EXPECT_EQ(palette->pos(), button->mapToGlobal(QPoint(button->width(), 0)));
    palette->closeUp();
  }
  main.setOrientation(voPlan);
  main.action("ViewZoomPopup")->trigger();
  QTest::qWait(FadeWaitMs);
  const QString path = QDir::current().absoluteFilePath("main_window_zoom_palette.png");
  // Window 0 means the whole screen. The palette is a window of its own and would be missing from
  // a picture of the main window alone.
  EXPECT_TRUE(main.screen()->grabWindow(0).save(path, "PNG"));
  std::printf("review picture: %s\n", path.toLocal8Bit().constData());
}

// ---- the part factories ---------------------------------------------------------------------

std::vector<std::pair<double, double>> Outline(TFlatShape& board) {
  // Copies the points out in their stored order, so two outlines can be compared exactly with ==.
  const IPtr<IShapeData> data = query<IShapeData>(board.getShape());
  std::vector<std::pair<double, double>> points;
  for (std::int32_t i = 0; i < data->getCount(); ++i)
    points.emplace_back(data->getPoint(i).X, data->getPoint(i).Y);
  return points;
}

TEST(PartFactories, BoardsTakeTheKeptOutlineOrTheNewBoardsOne) {
  // Made directly with the same position and face as the factory's board, as the reference for the
  // case without a kept outline.
  auto* fresh = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(10, 20, 30, TFace::Front));
  const IPtr<IEntityFactory> plain(make<TFlatShapeFactory>(nullptr));
  auto* board = dynamic_cast<TFlatShape*>(plain->createEntity(nullptr, TFace::Front, 10, 20, 30));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(Outline(*board), Outline(*fresh));

  const IPtr<IShapeFS> triangle = CreateClosedShape(0);
  const IPtr<IShapeData> points = query<IShapeData>(triangle.get());
  // Starts from no points, whatever the new shape holds. The shape is closed, so the three points
  // below need no repeat of the first.
  points->clear();
  points->add(TShapePoint{0, 0});
  points->add(TShapePoint{600, 0});
  points->add(TShapePoint{0, 400});
  const IPtr<IEntityFactory> shaped(make<TFlatShapeFactory>(triangle.get()));
  auto* cut = dynamic_cast<TFlatShape*>(shaped->createEntity(nullptr, TFace::Bottom, 0, 0, 0));
  ASSERT_NE(cut, nullptr);
  // The reference gets the triangle through setShape, so the comparison covers what a board itself
  // does to a shape it is given.
  auto* reference = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
  reference->setShape(triangle.get());
  EXPECT_EQ(Outline(*cut).size(), 3u);
  EXPECT_EQ(Outline(*cut), Outline(*reference));
  // The board must not hold the kept shape itself, or editing one board would change the outline
  // for later ones.
  EXPECT_NE(cut->getInternalShape(), static_cast<IShapeFS*>(triangle.get()));

  const IPtr<IEntityFactory> meshed(make<TMeshedShapeFactory>());
  TEntity* sphere = meshed->createEntity(nullptr, TFace::Top, 0, 0, 0);
  EXPECT_NE(dynamic_cast<TMeshedShape*>(sphere), nullptr);
  // The entities come as plain pointers and nothing else in the test owns them, so they are freed
  // by hand.
  for (TEntity* each : {static_cast<TEntity*>(fresh), static_cast<TEntity*>(board),
                        static_cast<TEntity*>(cut), static_cast<TEntity*>(reference), sphere})
    each->free();
}

TEST_F(ToolsTest, TheShapeComboGivesTheEditorTheFactoryOfItsEntry) {
  // Set before the window is made, so that its combo offers the sphere entry searched for below.
  ProgramSettings.features.sphere = true;
  SetShapeFactorySlot(SetEditorShapeFactory);
  SetMainFormEditorFactory(CreatePartsEditorLink);
  TMainForm& main = make_form();
  TPartsEditor* editor = main.getEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_NE(dynamic_cast<TFlatShapeFactory*>(editor->getFactory()), nullptr);
  QComboBox* combo = main.shapeCombo();
  combo->setCurrentIndex(combo->findText(SphereShapeEntry));
  EXPECT_NE(dynamic_cast<TMeshedShapeFactory*>(editor->getFactory()), nullptr);
  combo->setCurrentIndex(0);
  EXPECT_NE(dynamic_cast<TFlatShapeFactory*>(editor->getFactory()), nullptr);
  // The fixture's TearDown does not reset this slot, so the test clears it itself.
  SetShapeFactorySlot(nullptr);
}

}  // namespace
}  // namespace quorix
