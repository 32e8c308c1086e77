// A move step of 500 selected boards on the large project, beside its reference in the same run:
//   MoveStep: a pointer move through the editor's state machine in the move state (the drag step,
//   move_selected with collisions and the room limit, the refresh request) with a renderer that
//   only records  against  a bare TContainer::moveSelectsBy of the same delta, same checks.
// Each iteration moves 10 pixels (1 cm) along x and back; the working box holds the project with a
// margin, so every step is a real move (the counter moved_fraction says how many moved in full).
// Figures: the p99 and median of each side, in milliseconds; budget 6 ms p99.
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen nice -n 10 bench_editor_partsed_states
#include "editor/partsed_states.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/scene/container/large_project.h"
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

constexpr int kSelected = 500;
// Model units a pointer pixel moves over the floor.
constexpr double kUnitsPerPixel = 10;
constexpr double kMargin = 20000;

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

// A main window that takes what the editor tells it and does nothing with it.
class TQuietHost final : public Implements<TSafeUncountedObject, IEditorHost> {
 public:
  TEditorMode acceptMode(TEditorMode mode) override { return mode; }
  void setMode(TEditorMode) override {}
  void setFlags(TEditorFlags) override {}
  bool canCloseProject() override { return true; }
  void setStatusTexts(const std::string& origin, const std::string& extent) override {
    benchmark::DoNotOptimize(origin.size() + extent.size());
  }
  void clearStatusTexts() override {}
  void updateCommands(TValidCommands commands) override { benchmark::DoNotOptimize(commands); }
  void recreateRenderer() override {}
  TPartsEditor* getEditor() override { return nullptr; }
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

TBox Inflated(TBox box, double margin) {
  box.xMin -= margin;
  box.yMin -= margin;
  box.zMin -= margin;
  box.xMax += margin;
  box.yMax += margin;
  box.zMax += margin;
  return box;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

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
    TContainer& container = *editor.getContainer();
    BuildLargeProject(container);
    container.setWorkingBox(Inflated(container.getBox(), kMargin));
    editor.setOrientation(voPlan);
    // The first boards at the top level: five rows of the project's grid.
    container.clearSelects();
    for (int i = kGroups; i < kGroups + kSelected; ++i) container.addToSelection(container.getChild(i));
    TRecordingRenderer& renderer = *factory.last;
    renderer.getCursor()->axis = yAxis;

    CStateManager& manager = *editor.getStateManager();
    manager.setState(&SelectState);
    manager.mouseDown(nullptr, mbLeft, {ssLeft}, 100, 100);
    manager.mouseMove(nullptr, {ssLeft}, 106, 100);
    if (manager.state() != &MoveState || container.getSelection()->getCount() != kSelected) {
      state.SkipWithError("the press did not start a move of the selection");
    }
    // The move that started the drag only changed the state: the selection catches up first.
    manager.mouseMove(nullptr, {ssLeft}, 106, 100);

    std::vector<double> steps, bares;
    std::int64_t full = 0;
    const std::int64_t rendersBefore = renderer.renders;
    std::int32_t x = 106;
    double sign = 1;
    const float3 modifiers{1, 0, 1};
    for (auto _ : state) {
      const double before = container.getSelectionBox().xMin;
      x += static_cast<std::int32_t>(10 * sign);
      const auto t0 = std::chrono::steady_clock::now();
      manager.mouseMove(nullptr, {ssLeft}, x, 100);
      const auto t1 = std::chrono::steady_clock::now();
      const double made = container.getSelectionBox().xMin - before;
      if (std::abs(made - 100 * sign) < 1e-6) ++full;
      // The bare move of the same delta, the other way: the selection comes back.
      float3 delta{-made, 0, 0};
      const auto t2 = std::chrono::steady_clock::now();
      container.moveSelectsBy(delta, true, true, false, modifiers, 0);
      const auto t3 = std::chrono::steady_clock::now();
      // The pointer stays where the move step left it: the next step starts there.
      sign = -sign;
      steps.push_back(Milliseconds(t1 - t0));
      bares.push_back(Milliseconds(t3 - t2));
      state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    manager.mouseUp(nullptr, mbLeft, {}, x, 100);
    const double stepP99 = Percentile(steps, 0.99);
    const double bareP99 = Percentile(bares, 0.99);
    state.counters["step_p99_ms"] = stepP99;
    state.counters["step_median_ms"] = Percentile(steps, 0.5);
    state.counters["bare_p99_ms"] = bareP99;
    state.counters["bare_median_ms"] = Percentile(bares, 0.5);
    state.counters["ratio_p99"] = bareP99 > 0 ? stepP99 / bareP99 : 0;
    state.counters["moved_fraction"] = steps.empty() ? 0 : double(full) / double(steps.size());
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
