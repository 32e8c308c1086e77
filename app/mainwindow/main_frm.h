// The main window: the project the user works on, shown in a 3-D view by the engine the renderer
// creator holds. The window is made once at start-up, handles the command line (what it opens and
// whether it shows) and keeps one project for its whole life.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

class TCommandLine;
class TContainer;
struct IControlRenderer;
struct IRenderSettings;
class TSceneView;

class TMainForm : public QMainWindow {
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Opens the command line's file, if any, and shows the window unless the program was started
  // for automation ("Embedding").
  void handleCommandLine(const TCommandLine& commandLine);
  // Loads a project file in place of the current project. A failure is told to the user in the
  // system's words and leaves the project as it was; false then.
  bool openFile(const std::string& fileName);

  TContainer* container() const { return _container; }
  // The view's renderer; nil until the view has its drawing surface.
  IControlRenderer* renderer() const;
  // Called once, when the first frame drawn from now on is done.
  void setOnFirstFrame(std::function<void()> onFirstFrame);

 private:
  void updateCaption();

  TContainer* _container = nullptr;
  IPtr<IRenderSettings> _settings;
  TSceneView* _view = nullptr;
  std::string _fileName;
};

}  // namespace quorix
