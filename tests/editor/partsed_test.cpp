/*
 * Each test drives a live editor supplied by the fixture, together with a host that stores the
 * status texts and calls it receives. The refresh tests add boards, change the selection and call
 * update, then read the hint and the host's texts. The view tests set an orientation, zoom or
 * focus and read it back after ZoomCustom or setOrigin. One of them needs a real key state, so a
 * scoped helper presses Shift in the X server. The animation test replaces the global clock with a
 * lambda over its own locals and has to put it back before it returns.
 */
#include "editor/partsed.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "core/config/format_settings.h"
#include "editor/animated_path.h"
#include "support/test_plugin_host.h"
#include "tests/editor/editor_fixture.h"

namespace quorix::editor_test {
namespace {

// Holds Shift down on the X server, as the user's keyboard would (the editor asks the window
// system, not the events, whether it is held).
class THeldShift {
 public:
  // Both libraries are loaded at run time, so the test program does not link to them. A missing
  // library, symbol or display ends the constructor early with _held false, and the destructor
  // then releases only what was obtained.
  THeldShift() {
    _x11 = dlopen("libX11.so.6", RTLD_NOW);
    _xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!_x11 || !_xtst) return;
    // The signatures are written out by hand because no X header is included: void* stands for
    // Display*, unsigned long for KeySym. They have to match the C functions exactly, as nothing
    // checks the cast.
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(_x11, "XOpenDisplay"));
    auto keycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(_x11, "XKeysymToKeycode"));
    _sync = reinterpret_cast<int (*)(void*, int)>(dlsym(_x11, "XSync"));
    _fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(_xtst, "XTestFakeKeyEvent"));
    _close = reinterpret_cast<int (*)(void*)>(dlsym(_x11, "XCloseDisplay"));
    // All pointers are checked before the display is opened, so a non-null _display implies that
    // _fake, _sync and _close can be called. The destructor relies on this.
    if (!open || !keycode || !_sync || !_fake || !_close) return;
    // A null name selects the display given by the DISPLAY environment variable.
    _display = open(nullptr);
    if (!_display) return;
    _key = keycode(_display, 0xffe1);  // Shift_L
    // The third argument is 1 for a press and 0 for a release; the last one is a delay in
    // milliseconds.
    _fake(_display, _key, 1, 0);
    _sync(_display, 0);
    // The sync shows only that the server has processed the request. Qt is polled until it reports
    // the key too, and a timeout leaves _held false.
    _held =
        QTest::qWaitFor([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); });
  }
  // The key goes up before the connection closes, otherwise Shift would stay pressed for the tests
  // that follow. The libraries are unloaded last because the function pointers lead into them.
  ~THeldShift() {
    if (_display) {
      _fake(_display, _key, 0, 0);
      _sync(_display, 0);
      _close(_display);
    }
    if (_xtst) dlclose(_xtst);
    if (_x11) dlclose(_x11);
  }
  // A copy would release the key, close the display and unload the libraries a second time.
  THeldShift(const THeldShift&) = delete;
  THeldShift& operator=(const THeldShift&) = delete;
  bool held() const { return _held; }

 private:
  void* _x11 = nullptr;
  void* _xtst = nullptr;
  void* _display = nullptr;
  unsigned _key = 0;
  bool _held = false;
  int (*_sync)(void*, int) = nullptr;
  int (*_fake)(void*, unsigned, int, unsigned long) = nullptr;
  int (*_close)(void*) = nullptr;
};

TViewInfo& View(TPartsEditor& editor) {
  TViewInfo* view = editor.getViewInfo();
  EXPECT_NE(view, nullptr);
  return *view;
}

// ---- refresh -------------------------------------------------------------------------------------

TEST_F(TEditorTest, RefreshWritesHintsAndStatusBySelection) {
  editor->update(false, false);
  EXPECT_EQ(editor->hint(), "Элементов: 0");
  EXPECT_TRUE(host.statusCleared);

  // Bounds are the three minima, then the three maxima, in units of 0.1 mm: A measures 5000 x 180
  // x 6000, which is 0.5 x 0.018 x 0.6 m.
  TFlatShape* a = addBoard(TBox{1000, 2000, 3000, 6000, 2180, 9000}, "A");
  TFlatShape* b = addBoard(TBox{0, 0, 0, 1000, 1000, 1000}, "B");
  editor->update(false, false);
  EXPECT_EQ(editor->hint(), "Элементов: 2");

  container()->select(a, false);
  editor->update(false, false);
  EXPECT_EQ(editor->hint(), "Выделенный элемент: \"A\"");
  // Position from the working box's minimum, then the extents, in the "input" format.
  const TBox work = container()->getWorkingBox();
  // Taken while A alone is selected, so it describes A and not the pair selected further down.
  const TBox sel = container()->getSelectionBox();
  // The factor turns model units into metres, 5000 into 0.5. Using the formatter itself keeps the
  // expected texts independent of the configured format.
  auto shown = [](double model) { return InputFormatSettings->formatValue(1, model * 0.0001); };
  EXPECT_EQ(host.origin, shown(sel.xMin - work.xMin) + " x " + shown(sel.yMin - work.yMin) + " x " +
                             shown(sel.zMin - work.zMin));
  EXPECT_EQ(host.extent, shown(sel.xMax - sel.xMin) + " x " + shown(sel.yMax - sel.yMin) + " x " +
                             shown(sel.zMax - sel.zMin));

  container()->addToSelection(b);
  editor->update(false, false);
  EXPECT_EQ(editor->hint(), "Выделенных элементов: 2");
  // Reading the flag clears it: the first call reports the updates above, the second finds nothing
  // new.
  EXPECT_TRUE(editor->getUpdated());
  EXPECT_FALSE(editor->getUpdated());
}

TEST_F(TEditorTest, DimensionsAreOfferedOnlyInParallelViewsThatShowThem) {
  struct TCase {
    TNViewOrientation orientation;
    bool shown;
    bool offered;
  };
  // The custom and axonometric views refuse the command although the setting is on; the last row
  // keeps a parallel view and turns the setting off. Both conditions are therefore needed.
  const TCase cases[] = {{voPlan, true, true},
                         {voN, true, true},
                         {voCustom, true, false},
                         {voAxonometry, true, false},
                         {voPlan, false, false}};
  for (const TCase& c : cases) {
    View(*editor).setOrientation(c.orientation);
    editor->getRenderSettings()->setDimensions(c.shown);
    EXPECT_EQ(editor->getValidCommands().contains(vcDimensions), c.offered) << int(c.orientation) << c.shown;
  }
}

// ---- view ----------------------------------------------------------------------------------------

TEST_F(TEditorTest, WheelNotchScalesAParallelViewBy104) {
  TViewInfo& view = View(*editor);
  view.setOrientation(voPlan);
  view.setZoomScale(1.0);
  // A notch of 120 divided by 6 gives 20, which stands for a factor of 1.04. Zooming out divides
  // by it, so 1.0 becomes about 0.9615 and not 0.96, and the opposite notch leads back to 1.0.
  editor->ZoomCustom(-120 / 6);
  EXPECT_NEAR(view.getZoomScale(), 1.0 / 1.04, 1e-12);
  editor->ZoomCustom(120 / 6);
  EXPECT_NEAR(view.getZoomScale(), 1.0 / 1.04 * 1.04, 1e-12);
}

TEST_F(TEditorTest, NonFiniteZoomRaisesAndLeavesTheView) {
  TViewInfo& view = View(*editor);
  view.setOrientation(voPlan);
  // A positive amount enlarges the scale, and from the largest double the product overflows to
  // infinity. The error has to come before the result is stored, hence the exact comparison
  // afterwards.
  view.setZoomScale(std::numeric_limits<double>::max());
  EXPECT_THROW(editor->ZoomCustom(1000), EZeroDivide);
  EXPECT_EQ(view.getZoomScale(), std::numeric_limits<double>::max());
}

TEST_F(TEditorTest, ShiftWheelInPerspectiveStoresTheFocus) {
  TViewInfo& view = View(*editor);
  view.setOrientation(voCustom);
  view.setFocus(0.8);
  {
    // The inner block limits how long Shift is held: the second ZoomCustom below must run with the
    // key released.
    const THeldShift shift;
    ASSERT_TRUE(shift.held()) << "the display takes no synthetic key presses";
    editor->ZoomCustom(-20);
  }
  // In perspective a negative amount multiplies the focus, 0.8 to 0.832, while in the parallel
  // view it divides the scale. The new focus is also written to the global DisplayFocus.
  EXPECT_NEAR(view.getFocus(), 0.8 * 1.04, 1e-12);
  EXPECT_EQ(DisplayFocus, view.getFocus());
  // Without Shift the observer moves and the focus stays.
  const double distance = view.getDistance();
  editor->ZoomCustom(-20);
  EXPECT_NEAR(view.getFocus(), 0.8 * 1.04, 1e-12);
  EXPECT_NE(view.getDistance(), distance);
}

TEST_F(TEditorTest, AnimatedOriginRunsOnTheClockAndRestoresPreview) {
  auto now = std::chrono::steady_clock::time_point{};
  std::vector<double> seen;
  SetAnimatedPathClock([&] { return now; });
  FollowFocusSteps = 3;
  addBoard(TBox{0, 0, 0, 20000, 10000, 10000});
  container()->selectAll();
  TViewInfo& view = View(*editor);
  view.setOrigin(MakeVector(0, 0, 0));
  // Each step the clock moves on by 50 ms.
  const IPtr<IIterator<double>> path = newAnimatedPath();
  while (path->moveNext()) {
    seen.push_back(path->getCurrent());
    now += std::chrono::milliseconds(50);
  }
  ASSERT_FALSE(seen.empty());
  // The value is eased as t * t * (3 - 2t). At t = 1/3 that is 7/27, about 0.259, so the first
  // value already lies 100 ms into the path although the clock has not moved.
  EXPECT_NEAR(seen.front(), 1.0 / 3 * 1.0 / 3 * (3 - 2.0 / 3), 1e-12);
  // The last value, at t = 5/6, is 25/27. The path ends without yielding 1, yet setOrigin below is
  // expected to arrive at the target.
  EXPECT_EQ(seen.size(), 4u);  // 100, 150, 200, 250 ms of 300

  // Inside setOrigin every reading of the clock is 50 ms later than the one before.
  SetAnimatedPathClock([&] { return now += std::chrono::milliseconds(50); });
  editor->setPreview(false);
  editor->setOrigin(true);
  EXPECT_FALSE(editor->getPreview());
  const TVector_4 target = view.getOrigin();
  // The selected box spans 20000 x 10000 units in x and y; its centre at 10000, 5000 is 1.0, 0.5
  // in metres.
  EXPECT_NEAR(target.x, 1.0, 1e-9);
  EXPECT_NEAR(target.y, 0.5, 1e-9);
  // The installed lambda refers to the local now, so it must not remain in place after the test.
  SetAnimatedPathClock(nullptr);
}

// ---- events --------------------------------------------------------------------------------------

class TEventRecorder final : public Implements<TSafeInterfacedObject, IEditorEvents, IFileNameEvents> {
 public:
  // One list serves both interfaces, which makes the order between their events visible.
  std::vector<std::string> calls;
  void beforeRefresh(TPartsEditor*) override { calls.push_back("before"); }
  void afterRefresh(TPartsEditor*) override { calls.push_back("after"); }
  void editorDestroyed(TPartsEditor*) override { calls.push_back("destroyed"); }
  void fileNameChanged(TPartsEditor*) override { calls.push_back("fileName"); }
};

TEST_F(TEditorTest, EventsAreFiredAroundTheRefreshAndOnceForANewName) {
  const IPtr<TEventRecorder> recorder(make<TEventRecorder>());
  // Only the IEditorEvents pointer is handed over, yet the name change is expected in the list as
  // well.
  ConnectEvents(editor->eventSource(), static_cast<IEditorEvents*>(recorder.get()));
  editor->update(false, false);
  editor->setFileName("a.prj");
  // Setting the same name again must add no second "fileName".
  editor->setFileName("a.prj");
  // Destroying the editor here, while the local pointer still holds the recorder, lets the test
  // read the final "destroyed".
  editor.reset();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"before", "after", "fileName", "destroyed"}));
}

TEST_F(TEditorTest, LongOperationsNest) {
  editor->beginLongOperation();
  editor->beginLongOperation();
  // One end against two begins: the wait cursor must stay until the outer operation ends too.
  editor->endLongOperation();
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  editor->endLongOperation();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TEditorTest, ModeGoesThroughTheHost) {
  editor->setMode(emZoom);
  EXPECT_EQ(editor->getMode(), emZoom);
  // The host is asked before it is told. The whole list is compared, so an extra or repeated call
  // would fail as well.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"acceptMode", "setMode"}));
}

}  // namespace
}  // namespace quorix::editor_test
