// The reference of the start-up benchmark: the least a Qt program with an OpenGL view does before
// its first frame, an application object and one shown QOpenGLWidget, which ends the program from
// its first paintGL.
#include <QApplication>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

namespace {

class TFirstFrame final : public QOpenGLWidget {
 protected:
  void paintGL() override {
    QOpenGLFunctions* gl = context()->functions();
    gl->glClearColor(1, 1, 1, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TFirstFrame view;
  view.resize(960, 720);
  view.show();
  return application.exec();
}
