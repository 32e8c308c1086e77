// The application object the window aids need, made once for the whole benchmark run: on the
// display when there is one, else on Qt's offscreen platform.
#pragma once

#include <QApplication>
#include <cstdlib>

namespace quorix::bench {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  const char* display = std::getenv("DISPLAY");
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: the run ends with the process, after Qt's own globals are gone.
  new QApplication(argc, argv);
}

}  // namespace quorix::bench
