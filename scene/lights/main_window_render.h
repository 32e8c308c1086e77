// The main window as the light model sees it: the anti-aliasing and reflections flags of its scene
// editor's render settings, and the window's two switches, which also show its commands as on or
// off and keep the values in the display settings. The shell installs it while the window lives.
#pragma once

namespace quorix {

class TMainWindowRender {
 public:
  virtual bool getAntialias() = 0;
  virtual bool getReflections() = 0;
  virtual void setAntialias(bool value) = 0;
  virtual void setReflections(bool value) = 0;

 protected:
  ~TMainWindowRender() = default;
};

// Nullptr before the main window exists and after it is gone.
TMainWindowRender* GetMainWindowRender() noexcept;
void SetMainWindowRender(TMainWindowRender* window) noexcept;

}  // namespace quorix
