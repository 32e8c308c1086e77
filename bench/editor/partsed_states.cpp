// A move step of 500 selected boards on the large project, beside its reference in the same run:
//   MoveStep: a pointer move through the editor's state machine in the move state (the drag step,
//   move_selected with collisions and the room limit, the refresh request) with a renderer that
//   only records  against  a bare TContainer::moveSelectsBy of the same delta, same checks.
// Each iteration moves 10 pixels (1 cm) along x and back; the working box holds the project with a
// margin, so every step is a real move (the counter moved_fraction says how many moved in full).
// The same step with the OpenGL control renderer: partsed_states_gl.
// Figures: the p99 and median of each side, in milliseconds; budget 6 ms p99.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen nice -n 10 bench_editor_partsed_states
#include "editor/partsed_states.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "bench/editor/move_step.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/view/cur3d.h"
#include "editor/partsed.h"
#include "editor/partsed_transforms.h"
#include "render/data/renderer_intf.h"
#include "scene/entities/figures_entity_list.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::bench {
namespace {

// Model units a pointer pixel moves over the floor.
constexpr double kUnitsPerPixel = 10;

// A renderer that draws nothing: the pointer's pixels map onto the floor, the selection's first
// board lies under every point, and refreshes are only counted.
class TRecordingRenderer final : public Implements<TSafeInterfacedObject, IControlRenderer> {
 public:
  explicit TRecordingRenderer(TContainer* container) : _container(container) {}

  std::int64_t renders = 0;

  IPtr<IRenderSettings> getSettings() override { return nullptr; }
  void setSize(std::int32_t, std::int32_t) override {}
  TBox getWorkingBox() override { return _container->getWorkingBox(); }
  IPtr<IDragObject> getDragObject() override { return nullptr; }
  void setDragObject(IDragObject*) override {}
  void setCursorAt(const TPoint& point) override {
    const TBox box = _container->getWorkingBox();
    _cursor.set_box(box);
    _cursor.set_location(MakeVector(box.xMin + kMargin + point.X * kUnitsPerPixel, box.yMin,
                                    box.zMin + kMargin + point.Y * kUnitsPerPixel));
  }
  TCursor3D* getCursor() override { return &_cursor; }
  TFrameDoneEvent getOnDone() override { return _onDone; }
  void setOnDone(TFrameDoneEvent onDone) override { _onDone = std::move(onDone); }
  bool getNoLightWarning() override { return false; }
  void setNoLightWarning(bool) override {}
  bool isBusy() override { return false; }
  void render(bool, bool, bool, bool, bool) override { ++renders; }
  TPickResult pickAt(const TPoint& point, bool, bool placeCursor) override {
    if (placeCursor) setCursorAt(point);
    return {true, firstSelected(), 0};
  }
  TPickResult pickPosition(const TPoint& point, bool placeCursor) override {
    return pickAt(point, false, placeCursor);
  }
  bool findHandle(const TPoint&) override { return false; }
  IPtr<IEntityList> correlatePoint(const TPoint&) override {
    const IPtr<IEntityList> list = CreateEntityList();
    if (TEntity* entity = firstSelected()) list->add(entity);
    return list;
  }
  IPtr<IEntityList> correlateFrame(const TRect&) override { return CreateEntityList(); }
  void activate() override {}
  void deactivate() override {}
  void showFrame(const TRect&) override {}
  void hideFrame(const TRect&) override {}
  void paint() override {}
  void showShadows() override {}
  void stop() override {}

 private:
  TEntity* firstSelected() const {
    ISelectedEntityList* selection = _container->getSelection();
    return selection->getCount() > 0 ? selection->getItem(0) : nullptr;
  }

  TContainer* _container;
  TCursor3D _cursor;
  TFrameDoneEvent _onDone;
};

class TRecordingFactory final : public CRendererFactory {
 public:
  IPtr<IControlRenderer> createControlRenderer(TContainer* container, QWidget*,
                                               IRenderSettings*) const override {
    last = make<TRecordingRenderer>(container);
    return IPtr<IControlRenderer>(last.get());
  }
  mutable IPtr<TRecordingRenderer> last;
};

// The application object lives to the end of the process: it outlasts every static of the units.
void StartApplication() {
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    auto* made = new QApplication(argc, argv);
    MainFiber();
    CreateDefaultFormatSettings();
    RegisterLargeProjectClasses();
    return made;
  }();
  benchmark::DoNotOptimize(app);
}

// The pointer straight into the state manager; the recording renderer leaves nothing to settle.
struct TManagerPointer {
  CStateManager& manager;
  void press(std::int32_t x, std::int32_t y) { manager.mouseDown(nullptr, mbLeft, {ssLeft}, x, y); }
  void move(std::int32_t x, std::int32_t y) { manager.mouseMove(nullptr, {ssLeft}, x, y); }
  void release(std::int32_t x, std::int32_t y) { manager.mouseUp(nullptr, mbLeft, {}, x, y); }
  void settle() {}
};

void MoveStep(benchmark::State& state) {
  StartApplication();
  TQuietHost host;
  TRecordingFactory factory;
  renderer_creator()->setFactory(&factory);
  SetEditorHost(&host);
  InstallSelectionMoves();
  InstallEditorStates();
  {
    TClearScrollbox box;
    box.resize(400, 300);
    TPartsEditor editor(&box);
    box.show();
    QApplication::processEvents();
    BuildSelectedLargeProject(*editor.getContainer());
    editor.setOrientation(voPlan);
    TRecordingRenderer& renderer = *factory.last;
    renderer.getCursor()->axis = yAxis;
    const std::int64_t rendersBefore = renderer.renders;
    TManagerPointer pointer{*editor.getStateManager()};
    MeasureMoveSteps(state, editor, {100, 100}, kStepPixels * kUnitsPerPixel, 1e-6, pointer);
    state.counters["refreshes"] =
        benchmark::Counter(double(renderer.renders - rendersBefore), benchmark::Counter::kAvgIterations);
  }
  SetEditorStates({});
  SetSelectionMoves({});
  SetEditorHost(nullptr);
  renderer_creator()->setFactory(nullptr);
}
BENCHMARK(MoveStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace
}  // namespace quorix::bench
