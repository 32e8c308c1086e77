// Fonts need a GUI application: tests that draw text make one on the offscreen platform for their
// own run.
#pragma once

#include <QGuiApplication>

namespace quorix::testing {

class TOffscreenGui {
 public:
  TOffscreenGui() : _application((qputenv("QT_QPA_PLATFORM", "offscreen"), _argc), _argv) {}

 private:
  int _argc = 1;
  char _name[22] = "render_software_tests";
  char* _argv[2] = {_name, nullptr};
  QGuiApplication _application;
};

}  // namespace quorix::testing
