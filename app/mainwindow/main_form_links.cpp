/*
 * Holds one process-wide set of automation hooks and one of window hooks, each built empty on
 * first use; a setter replaces the whole set, and references already handed out see the new one.
 */
#include "app/mainwindow/main_form_links.h"

namespace quorix {

namespace {

TMainFormAutomation& Automation() {
  static TMainFormAutomation automation;
  return automation;
}

TMainFormWindows& Windows() {
  static TMainFormWindows windows;
  return windows;
}

}  // namespace

void SetMainFormAutomation(TMainFormAutomation automation) {
  Automation() = std::move(automation);
}

const TMainFormAutomation& MainFormAutomation() {
  return Automation();
}

void SetMainFormWindows(TMainFormWindows windows) {
  Windows() = std::move(windows);
}

const TMainFormWindows& MainFormWindows() {
  return Windows();
}

}  // namespace quorix
