// The 3-D view of the main window: a drawing surface for the current engine and the renderer that
// draws the project into it. The GL engine draws into an OpenGL widget; the software engine hands
// finished pictures over, which the view paints. The renderer is made when the surface can take
// it (the GL widget's context exists) and follows the view's size.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "core/base/interfaces.h"

namespace quorix {

class TContainer;
struct IControlRenderer;
struct IRenderSettings;

class TSceneView : public QWidget {
 public:
  TSceneView(TContainer* container, IRenderSettings* settings, QWidget* parent = nullptr);
  ~TSceneView() override;
  TSceneView(const TSceneView&) = delete;
  TSceneView& operator=(const TSceneView&) = delete;

  IControlRenderer* renderer() const { return _renderer.get(); }
  // Drops the renderer and makes one for another project (the view keeps its surface).
  void setContainer(TContainer* container);
  // A new frame of the whole scene, at the view's size.
  void refresh();
  // Called after each finished frame.
  void setOnFrameDone(std::function<void()> onFrameDone) { _onFrameDone = std::move(onFrameDone); }

  // The software engine's picture for this view.
  void showPicture(const QImage& picture);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TGLSurface;
  void makeRenderer();

  TContainer* _container;
  IPtr<IRenderSettings> _settings;
  IPtr<IControlRenderer> _renderer;
  TGLSurface* _gl = nullptr;  // the GL engine's surface, else nil
  QImage _picture;            // the software engine's last picture
  std::function<void()> _onFrameDone;
};

}  // namespace quorix
