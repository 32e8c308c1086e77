// The move step of 500 selected boards on the large project with the OpenGL control renderer, beside
// its reference in the same run:
//   MoveStepGL: a pointer move sent to the editor's surface in the move state (the drag step,
//   move_selected with collisions and the room limit, the refresh request and the frame's first
//   slice, which the non-lazy request runs at once on the main thread)  against  a bare
//   TContainer::moveSelectsBy of the same delta, same checks.
// The plan view at 800 x 600 shows the whole project, or is zoomed on the dragged board; each
// iteration moves the pointer 10 pixels along x and back, the delta those pixels make in that view
// (delta_units). Between two steps the event loop runs the rest of the frame, untimed.
// Figures: the p99 and median of each side, in milliseconds; budget 16 ms p99. slice_*: the
// renderer's part alone, the same request with nothing moved, timed after each reference.
// The step with a renderer that only records: partsed_states. Run it under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" nice -n 10 bench_editor_partsed_states_gl
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLWidget>

#include "bench/editor/move_step.h"
#include "bench/support/gl_bench_main.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "editor/partsed_transforms.h"
#include "render/gl/frame/gl_renderer.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::bench {
namespace {

constexpr int kWaitMs = 20000;
constexpr QSize kView{800, 600};
// The cursor keeps whole millimetres and the move rounds to them: the delta of the step pixels can
// differ from the view's scale by one rounding of each.
constexpr double kRounding = 20;

// Runs the event loop until done says so; false when it took longer than kWaitMs.
template <class Done>
bool Await(Done done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > kWaitMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The pointer as mouse events sent to the editor's surface with the left button held; between two
// events the event loop runs until the frame is done.
struct TSurfacePointer {
  TClearScrollbox& box;
  TPartsEditor& editor;

  void send(QEvent::Type type, std::int32_t x, std::int32_t y, Qt::MouseButton button,
            Qt::MouseButtons buttons) {
    QWidget* surface = box.viewport();
    const QPointF at(x, y);
    QMouseEvent event(type, at, surface->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(surface, &event);
  }
  void press(std::int32_t x, std::int32_t y) {
    send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
  }
  void move(std::int32_t x, std::int32_t y) { send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
  void release(std::int32_t x, std::int32_t y) {
    send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
  }
  void settle() {
    Await([this] { return !editor.getRenderer()->isBusy(); });
    QApplication::processEvents();
  }
  // The refresh request of a step (a redraw, no geometry) with nothing moved, up to the end of
  // its first slice; the rest of the frame runs untimed.
  double sliceAlone() {
    IControlRenderer* renderer = editor.getRenderer();
    const auto t0 = std::chrono::steady_clock::now();
    renderer->render(false, true, true, editor.getPreview(), editor.getLazyrefresh());
    const double ms = Milliseconds(std::chrono::steady_clock::now() - t0);
    settle();
    return ms;
  }
};

// The window point of a model point in the editor's view.
QPointF OnScreen(const TViewInfo& view, const TVector_4& model) {
  const TVector_4 screen = TransformVector(
      view.scaleMtx,
      Dehomogenize(TransformVector(view.obsViewMtx, ScaleVector(model, 1 / ModelUnitsPerViewUnit))));
  return {screen.x, screen.y};
}

void MoveStepGL(benchmark::State& state) {
  MainFiber();
  const CMicroThreadsPump pump;
  CreateDefaultFormatSettings();
  RegisterLargeProjectClasses();
  InstallOpenGLSurfaceFactory(GetOpenGLRendererFactory());
  renderer_creator()->setFactory(GetOpenGLRendererFactory());
  TQuietHost host;
  SetEditorHost(&host);
  InstallSelectionMoves();
  InstallEditorStates();
  {
    TClearScrollbox box;
    box.resize(kView);
    TPartsEditor editor(&box);
    box.show();
    TSurfacePointer pointer{box, editor};
    const auto gl = [&box] { return qobject_cast<QOpenGLWidget*>(box.surface()); };
    if (!Await([&] { return editor.getRenderer() && gl() && gl()->isValid(); })) {
      state.SkipWithError("the OpenGL control renderer did not come");
    } else {
      BuildSelectedLargeProject(*editor.getContainer());
      editor.setOrientation(voPlan);
      editor.ZoomPage();
      // The drag starts over the middle board of the selection (its neighbours overlap it).
      TViewInfo& view = *editor.getViewInfo();
      TEntity* board = editor.getContainer()->getSelection()->getItem(kSelected / 2);
      const TVector_4 centre = BoxCenter(board->getBox());
      if (const std::int64_t zoom = state.range(0); zoom > 1) {
        const QPointF page = OnScreen(view, centre);
        const double w = kView.width() / 2.0 / double(zoom), h = kView.height() / 2.0 / double(zoom);
        view.setZoomRect({static_cast<std::int32_t>(page.x() - w), static_cast<std::int32_t>(page.y() - h),
                          static_cast<std::int32_t>(page.x() + w), static_cast<std::int32_t>(page.y() + h)});
      }
      editor.update(true, true);
      pointer.settle();
      // 1 m along x gives the view's scale.
      const QPointF at = OnScreen(view, centre);
      const double pixelsPerUnit =
          (OnScreen(view, AddVectors(centre, MakeDirection(10000, 0, 0))).x() - at.x()) / 10000;
      const TPoint start{static_cast<std::int32_t>(at.x()), static_cast<std::int32_t>(at.y())};
      const TEntity* picked = editor.getRenderer()->pickAt(start, false, false).entity;
      if (!picked || !picked->getSelected()) {
        state.SkipWithError("no selected board under the window point of the drag");
      } else {
        MeasureMoveSteps(state, editor, start, kStepPixels / pixelsPerUnit, kRounding, pointer);
      }
    }
  }
  SetEditorStates({});
  SetSelectionMoves({});
  SetEditorHost(nullptr);
  renderer_creator()->setFactory(nullptr);
  InstallOpenGLSurfaceFactory(nullptr);
}
// zoom 1: the whole project; 25: the view zoomed on the dragged board so far that the step moves 1 cm,
// as with the recording renderer.
BENCHMARK(MoveStepGL)
    ->ArgName("zoom")
    ->Arg(1)
    ->Arg(25)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

}  // namespace
}  // namespace quorix::bench

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks<QApplication>(argc, argv,
                                                      [](const quorix::bench::TRatioReporter&) {});
}
