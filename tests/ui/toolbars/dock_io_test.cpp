/*
 * Checks that toolbar positions survive a trip through an INI file and that damaged entries do no
 * harm. Each layout test starts from the same window with three docked strips, loads a store and
 * compares parents, places and visibility. Stored docks are named by a path of window and dock
 * name, so the object names set by the fixture must match the paths in the INI texts. The last
 * test stands apart and asks for the name of the OpenGL renderer.
 */
#include "ui/toolbars/dock_io.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTest>
#include <string>

#include "core/config/config_impl.h"
#include "support/temp_folder.h"
#include "ui/toolbars/toolbar_fixture.h"

namespace quorix {
namespace {

class ToolbarLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    a = w.strip(w.top, "bb|b", "StandardToolbar");
    b = w.strip(w.top, "bbb", "ViewToolbar");
    c = w.strip(w.bottom, "bb", "MoveToolbar");
    ASSERT_TRUE(w.show());
    // Away from the dock's origin, so a load that lost the position could not pass by chance. The
    // dock then settles its strips before a test measures them.
    a->move(w.top->clientOrigin() + QPoint(120, 0));
    w.top->alignControls();
  }
  // Every call writes the same layout.dsk anew, so with no text it starts from an empty file.
  IPtr<IINI> ini(const std::string& text = "") { return CreateFileINI(temp.write("layout.dsk", text)); }
  std::vector<QWidget*> strips() const { return {a, b, c}; }
  // Only for a docked strip: the parent of a floating one is its form, for which the cast gives
  // null.
  QPoint clientPos(const TToolbarRibbon* s) const {
    return s->pos() - dynamic_cast<const TToolbarDock*>(s->parentWidget())->clientOrigin();
  }

  testing::TTempFolder temp;
  testing::TDockedWindow w;
  // Borrowed pointers: the strips are created as children of their docks.
  TToolbarRibbon *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(ToolbarLayout, SavedAndLoadedComesBackAsItWas) {
  b->setVisible(false);
  c->makeFloating(QRect(300, 200, 80, 60));
  const QRect floating = c->form()->geometry();
  const QPoint aPos = clientPos(a);
  {
    const std::vector<QWidget*> list = strips();
    const IPtr<IINI> store = ini();
    SaveToolbars(list, store.get());
  }
  // Moved about after the save.
  a->dockAt(QRect(w.left->mapToGlobal(QPoint(0, 0)), QSize(30, 90)), w.left);
  b->setVisible(true);
  c->dockAt(QRect(w.top->mapToGlobal(QPoint(300, 0)), c->size()), w.top);
  const std::vector<QWidget*> list = strips();
  // Opens the file afresh after the saving store has gone out of scope, so the values come from
  // the disk.
  LoadToolbars(list, CreateFileINI(temp.file("layout.dsk")).get());
  EXPECT_EQ(a->parentWidget(), w.top);
  EXPECT_EQ(clientPos(a), aPos);
  EXPECT_EQ(a->position(), TToolbarPosition::tpHorizontal);
  EXPECT_FALSE(b->getVisible());
  EXPECT_EQ(b->parentWidget(), w.top);
  ASSERT_EQ(c->parentWidget(), c->form());
  EXPECT_EQ(c->form()->geometry(), floating);
  EXPECT_TRUE(c->form()->isVisible());
}

TEST_F(ToolbarLayout, SectionsAndPaths) {
  TToolbarRibbon unnamed;
  unnamed.setCaption("Размеры");
  // Without an object name the caption names the section; with one, as for a below, the object
  // name does.
  EXPECT_EQ(GetToolbarSection(unnamed), "toolbar.Размеры");
  EXPECT_EQ(GetToolbarSection(*a), "toolbar.StandardToolbar");
  EXPECT_EQ(GetComponentPath(w.top), "MainForm.TopDock");
  EXPECT_EQ(GetComponentPath(nullptr), "NIL");
  // A strip with neither name nor parent has no path, so it gets the same NIL as a null pointer.
  EXPECT_EQ(GetComponentPath(&unnamed), "NIL");
  EXPECT_EQ(FindComponentByPath("MainForm.BottomDock"), w.bottom);
  // Both halves must be present and known: a missing dot, an empty half, an unknown dock or an
  // unknown window each give null.
  for (const char* path : {"NIL", "", "MainForm.", ".TopDock", "MainForm.Nothing", "Other.TopDock"})
    EXPECT_EQ(FindComponentByPath(path), nullptr) << path;
}

TEST_F(ToolbarLayout, AnInvisibleFloatingStripComesBackWithItsWindowHidden) {
  const IPtr<IINI> store = ini(
      "[toolbar.MoveToolbar]\nundocked.left=200\nundocked.top=150\nundocked.right=300\nundocked.bottom=250\n"
      "docked=0\nvisible=0\n");
  const std::vector<QWidget*> list = strips();
  // The hidden strip must still move into its floating window, so that showing it later brings it
  // up at the stored place.
  LoadToolbars(list, store.get());
  EXPECT_EQ(c->parentWidget(), c->form());
  EXPECT_FALSE(c->getVisible());
  EXPECT_FALSE(c->form()->isVisible());
  EXPECT_EQ(c->form()->pos(), QPoint(200, 150));
}

TEST_F(ToolbarLayout, EachDockLaysOutOnceWithAllItsStrips) {
  const IPtr<IINI> store =
      ini("[toolbar.StandardToolbar]\ndocked=1\npath=MainForm.BottomDock\ndocked.left=200\ndocked.top=0\n"
          "[toolbar.ViewToolbar]\ndocked=1\npath=MainForm.BottomDock\ndocked.left=0\ndocked.top=0\n");
  // Showing the window has already arranged the dock, so only the difference counts.
  const std::uint64_t before = w.bottom->arrangements();
  const std::vector<QWidget*> list = strips();
  LoadToolbars(list, store.get());
  // Two strips arrive but the dock arranges once, after both are in. Arranging after the first
  // would place it without regard to the second and could shift it from its stored place.
  EXPECT_EQ(w.bottom->arrangements(), before + 1);
  EXPECT_EQ(a->parentWidget(), w.bottom);
  EXPECT_EQ(b->parentWidget(), w.bottom);
  // The hold on arranging must be released after loading, or the dock would ignore later changes.
  EXPECT_FALSE(w.bottom->noAlign());
  // One row: b first, then c's and a's places kept apart by their gaps.
  EXPECT_EQ(clientPos(b).y(), clientPos(a).y());
  EXPECT_GE(clientPos(a).x(), 200);
}

TEST_F(ToolbarLayout, BadEntriesLeaveTheirStripsAsDesigned) {
  const QRect bGeometry = b->geometry();
  const QPoint cPos = clientPos(c);
  const std::string longName(10000, 'x');
  const IPtr<IINI> store = ini(
      // A path to something that is no dock abandons this strip only.
      "[toolbar.StandardToolbar]\ndocked=1\npath=MainForm.Scene\n"
      // Bounds no screen shows count as missing; a path of nothing leaves the strip where it is.
      "[toolbar.ViewToolbar]\ndocked.left=99999999\ndocked.top=-40000\ndocked.right=abc\ndocked=1\npath=NIL\n"
      "[toolbar.MoveToolbar]\ndocked=1\npath=MainForm." +
      longName + "\nvisible=maybe\n");
  const std::vector<QWidget*> list = strips();
  // One call gets all three bad sections, which also shows that a failure in the first strip does
  // not stop the others.
  LoadToolbars(list, store.get());
  EXPECT_EQ(a->parentWidget(), w.top);
  EXPECT_EQ(b->parentWidget(), w.top);
  EXPECT_EQ(b->geometry(), bGeometry);
  EXPECT_EQ(c->parentWidget(), w.bottom);
  EXPECT_EQ(clientPos(c), cPos);
  // "maybe" is no valid flag, so the strip keeps the visibility it had.
  EXPECT_TRUE(c->getVisible());
  // No keys at all: nothing changes.
  const QRect aGeometry = a->geometry();
  LoadToolbars(list, ini("garbage\n[[[\n").get());
  EXPECT_EQ(a->geometry(), aGeometry);
  EXPECT_EQ(a->parentWidget(), w.top);
}

TEST(GLRendererName, AnswersTheCurrentContextsRenderer) {
  EXPECT_EQ(GetGLRendererName(), "");
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  const bool made = context.create() && context.makeCurrent(&surface);
  // Only on xcb is a missing context a failure; on other platforms the test ends early without
  // one.
  if (QGuiApplication::platformName() == "xcb") {
    ASSERT_TRUE(made);
  }
  if (!made) return;
  const std::string name = GetGLRendererName();
  EXPECT_FALSE(name.empty());
  context.doneCurrent();
  // The name is asked of the current context each time, so an earlier answer must not linger once
  // none is current.
  EXPECT_EQ(GetGLRendererName(), "");
}

}  // namespace
}  // namespace quorix
