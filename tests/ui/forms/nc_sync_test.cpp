/*
 * Checks the registry that keeps tool windows in step with the main window. Registering adds an
 * entry and a subclass record, and unregistering or destroying the window removes its entry. A
 * replacement service, once set, receives the calls and the registry stays untouched.
 */
#include "ui/forms/nc_sync.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <string>

#include "core/base/interfaced_objects.h"

namespace quorix {
namespace {

class CRecordingSync final : public Implements<TSafeInterfacedObject, INCSync> {
 public:
  std::string calls;
  void registerWindow(QWidget*) override { calls += "r"; }
  void unregisterWindow(QWidget*) override { calls += "u"; }
};

TEST(NCSync, KeepsOneEntryPerWindowAndForgetsDestroyedOnes) {
  QMainWindow main;
  auto tool = std::make_unique<QWidget>();
  QWidget unknown;
  RegisterNCSyncWindow(&main);
  RegisterNCSyncWindow(tool.get());
  // A repeated registration is ignored, so the count stays at 2.
  RegisterNCSyncWindow(tool.get());
  ASSERT_EQ(NCSyncWindows().size(), 2u);
  // Registering turns a plain widget into a tool window.
  EXPECT_EQ(tool->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(main.windowFlags() & Qt::WindowType_Mask, Qt::Window) << "the main window keeps its kind";
  // Unregistering a window that was not registered changes nothing and leaves no record behind.
  UnregisterNCSyncWindow(&unknown);
  EXPECT_EQ(NCSyncWindows().size(), 2u);
  EXPECT_EQ(FindSubclassRec(&unknown), nullptr);
  tool.reset();
  ASSERT_EQ(NCSyncWindows().size(), 1u);
  EXPECT_EQ(NCSyncWindows()[0].ncWnd, &main);
  UnregisterNCSyncWindow(&main);
  EXPECT_TRUE(NCSyncWindows().empty());
  EXPECT_EQ(FindSubclassRec(&main), nullptr);
}

TEST(NCSync, AShownToolWindowStaysAboveTheMainWindow) {
  QMainWindow main;
  QWidget tool;
  RegisterNCSyncWindow(&main);
  RegisterNCSyncWindow(&tool);
  main.show();
  tool.show();
  ASSERT_NE(tool.windowHandle(), nullptr);
  // The transient parent is what keeps the tool above the main window.
  EXPECT_EQ(tool.windowHandle()->transientParent(), main.windowHandle());
  UnregisterNCSyncWindow(&tool);
  UnregisterNCSyncWindow(&main);
}

TEST(NCSync, AReplacementServiceGetsTheCalls) {
  IPtr<CRecordingSync> service(make<CRecordingSync>());
  // Null here means that no replacement was set before.
  EXPECT_EQ(SetNCSyncService(service.get()), nullptr);
  QWidget window;
  RegisterNCSyncWindow(&window);
  UnregisterNCSyncWindow(&window);
  EXPECT_EQ(service->calls, "ru");
  EXPECT_TRUE(NCSyncWindows().empty());
  EXPECT_EQ(FindSubclassRec(&window), nullptr);
  // Hands back the recorder and clears the replacement, so later tests get the registry again.
  EXPECT_EQ(SetNCSyncService(nullptr).get(), service.get());
}

}  // namespace
}  // namespace quorix
