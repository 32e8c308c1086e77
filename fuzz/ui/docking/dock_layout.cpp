// A layout file of any bytes, read and restored on an offscreen main window with docks and
// toolbars: the window keeps its docks and its central widget, and nothing crashes.
#include "ui/docking/dock_layout.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// The application and the window are made on the first call and kept for the life of the process,
// so each input restores onto the arrangement the previous one left. The argument count and array
// are static because QApplication keeps references to them.
QMainWindow& Window() {
  static int argc = 1;
  static char name[] = "fuzz_dock_layout";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    // Qt picks its platform while QApplication is constructed, so the variable has to be set
    // before that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  static QMainWindow* window = [] {
    auto* made = new QMainWindow;
    made->setCentralWidget(new QWidget(made));
    // Qt matches saved docks and toolbars to live ones by object name, so these names decide which
    // saved entries find a widget.
    for (const char* name : {"{00000041-0000-0000-0000-000000000000}", "Library", "Structure"}) {
      auto* dock = new QDockWidget(made);
      dock->setObjectName(name);
      dock->setWidget(new QWidget(dock));
      made->addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    for (const char* name : {"StandardToolbar", "ViewToolbar"}) {
      auto* bar = new QToolBar(made);
      bar->setObjectName(name);
      made->addToolBar(bar);
    }
    made->resize(800, 600);
    return made;
  }();
  (void)application;
  return *window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  QMainWindow& window = Window();
  QWidget* central = window.centralWidget();
  const QByteArray text(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
  quorix::RestoreLayout(window, quorix::DecodeLayout(text));
  // Three is the number of docks Window() makes; a dock added there has to be counted here too.
  if (window.centralWidget() != central || window.findChildren<QDockWidget*>().size() != 3)
    throw std::logic_error("the restore changed the window's widgets");
  return 0;
}
