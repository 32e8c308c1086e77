// A main window standing in for the program's: it makes the docks the docked forms ask for.
#pragma once

#include <QDockWidget>
#include <QMainWindow>
#include <memory>

#include "core/base/interfaced_objects.h"
#include "ui/docking/docker_base.h"

namespace quorix::testing {

class TFakeDockingHost final : public Implements<TSafeUncountedObject, IDockingHost> {
 public:
  TFakeDockingHost() {
    window.setObjectName("MainForm");
    window.setCentralWidget(new QWidget(&window));
    SetDockingHost(this);
  }
  ~TFakeDockingHost() override { SetDockingHost(nullptr); }

  QDockWidget* createDockingControl() override {
    auto* dock = new QDockWidget(&window);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    ++created;
    return dock;
  }
  void releaseDockingControl(QDockWidget*) override { ++released; }

  QMainWindow window;
  int created = 0;
  int released = 0;
};

}  // namespace quorix::testing
