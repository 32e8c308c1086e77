/*
 * Holds one plain pointer that it doesn't own; a later set replaces the earlier, and nothing is
 * locked.
 */
#include "scene/lights/main_window_render.h"

namespace quorix {

namespace {

TMainWindowRender* MainWindowRender = nullptr;

}  // namespace

TMainWindowRender* GetMainWindowRender() noexcept {
  return MainWindowRender;
}

void SetMainWindowRender(TMainWindowRender* window) noexcept {
  MainWindowRender = window;
}

}  // namespace quorix
