// Any layout file restores what it can: every strip ends in a dock, its floating window or where
// it was, a shown floating window lies in the screen's work area, and nothing crashes.
#include <unistd.h>

#include <QApplication>
#include <QBoxLayout>
#include <QScreen>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/config/config_impl.h"
#include "ui/toolbars/dock_io.h"
#include "ui/toolbars/toolbars.h"

#if defined(QUORIX_ASAN)
// What fontconfig keeps of the fonts it knows for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer reads this list itself and drops the leaks whose stack passes through a matching
  // library.
  return "leak:libfontconfig\n";
}
#endif

namespace {

using namespace quorix;

// The window under test: two strips start in the top dock and one in the bottom dock, with a
// stretching widget between them. The vector keeps the strips in creation order for loading and
// for the checks afterwards, while Qt parentage owns them.
struct TWindow {
  TWindow() {
    window.setObjectName("MainForm");
    auto* layout = new QVBoxLayout(&window);
    top = new TToolbarDock(&window, TAlign::alTop);
    top->setObjectName("TopDock");
    bottom = new TToolbarDock(&window, TAlign::alBottom);
    bottom->setObjectName("BottomDock");
    auto* scene = new QWidget(&window);
    scene->setObjectName("Scene");
    layout->addWidget(top);
    layout->addWidget(scene, 1);
    layout->addWidget(bottom);
    const char* names[] = {"StandardToolbar", "ViewToolbar", ""};
    for (int i = 0; i < 3; ++i) {
      auto* strip = new TToolbarRibbon(i == 2 ? bottom : top);
      strip->setObjectName(names[i]);
      strip->setCaption("Размеры");
      // Strip i gets i + 1 buttons, so the three strips hold 1, 2 and 3 buttons and differ in
      // length.
      for (int b = 0; b <= i; ++b) new TToolbarButtonEx(strip);
      new TToolbarSeperator(strip);
      strip->loaded();
      strips.push_back(strip);
    }
    window.resize(600, 400);
    window.show();
  }
  QWidget window;
  TToolbarDock *top, *bottom;
  std::vector<QWidget*> strips;
};

// No widget may exist before QApplication does, so the fuzz entry calls this ahead of building its
// static window.
QApplication& Application() {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// file.
std::string LayoutFile() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("quorix-toolbar-fuzz-" + std::to_string(getpid()) + ".dsk"))
          .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Application();
  // One window serves all inputs, so a strip starts where the previous layout put it.
  static TWindow w;
  {
    // The block closes the stream, which flushes the bytes to disk before LoadToolbars reads the
    // file.
    std::ofstream out(LayoutFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  LoadToolbars(w.strips, CreateFileINI(LayoutFile()).get());
  // Events posted during the load are delivered first, so the checks see the settled state.
  QCoreApplication::processEvents();
  const QRect area = w.window.screen()->availableGeometry();
  for (QWidget* widget : w.strips) {
    auto* strip = static_cast<TToolbarRibbon*>(widget);
    QWidget* parent = strip->parentWidget();
    if (parent != w.top && parent != w.bottom && parent != strip->form())
      throw std::logic_error("a strip restored outside its docks and its window");
    // A partial overlap with the work area is enough, and a hidden floating window is not checked
    // for position.
    if (strip->form()->isVisible() && !area.intersects(strip->form()->frameGeometry()))
      throw std::logic_error("a floating window shown off the screen");
  }
  std::filesystem::remove(LayoutFile());
  return 0;
}
