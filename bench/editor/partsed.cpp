// The scene editor on the large project, each figure beside its reference measured in the same run:
//   Refresh/500 selected (recording renderer)  against  the bare selection box and valid commands
//   OpenFile of the project file                against  a bare container's loadFromFile
//   ApplyField to 500 boards                    against  the bare setters, flags renewed once
// Run on the offscreen platform: QT_QPA_PLATFORM=offscreen nice -n 10 bench_editor_partsed
#include "editor/partsed.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/editor/quiet_host.h"
#include "bench/scene/container/large_project.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"
#include "ui/forms/clr_sbox.h"

namespace quorix::bench {
namespace {

// A renderer that only counts what it is asked.
class TRecordingRenderer final : public Implements<TSafeInterfacedObject, IControlRenderer> {
 public:
  std::int64_t renders = 0;
  IPtr<IRenderSettings> getSettings() override { return nullptr; }
  void setSize(std::int32_t, std::int32_t) override {}
  TBox getWorkingBox() override { return {}; }
  IPtr<IDragObject> getDragObject() override { return nullptr; }
  void setDragObject(IDragObject*) override {}
  void setCursorAt(const TPoint&) override {}
  TCursor3D* getCursor() override { return nullptr; }
  TFrameDoneEvent getOnDone() override { return _onDone; }
  void setOnDone(TFrameDoneEvent onDone) override { _onDone = std::move(onDone); }
  bool getNoLightWarning() override { return false; }
  void setNoLightWarning(bool) override {}
  bool isBusy() override { return false; }
  void render(bool, bool, bool, bool, bool) override { ++renders; }
  TPickResult pickAt(const TPoint&, bool, bool) override { return {}; }
  TPickResult pickPosition(const TPoint&, bool) override { return {}; }
  bool findHandle(const TPoint&) override { return false; }
  IPtr<IEntityList> correlatePoint(const TPoint&) override { return nullptr; }
  IPtr<IEntityList> correlateFrame(const TRect&) override { return nullptr; }
  void activate() override {}
  void deactivate() override {}
  void showFrame(const TRect&) override {}
  void hideFrame(const TRect&) override {}
  void paint() override {}
  void showShadows() override {}
  void stop() override {}

 private:
  TFrameDoneEvent _onDone;
};

class TRecordingFactory final : public CRendererFactory {
 public:
  IPtr<IControlRenderer> createControlRenderer(TContainer*, QWidget*, IRenderSettings*) const override {
    return IPtr<IControlRenderer>(make<TRecordingRenderer>());
  }
};

TQuietHost kHost;

struct TWorld;
TWorld& World();

struct TWorld {
  TWorld() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app = std::make_unique<QApplication>(argc, argv);
    MainFiber();
    CreateDefaultFormatSettings();
    RegisterLargeProjectClasses();
    folder = std::filesystem::temp_directory_path() / ("quorix-bench-editor-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(World().folder, error);
    });
  }

  int argc = 1;
  char name[6] = "bench";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;
  std::filesystem::path folder;
};

// Lives to the end of the process: the application object outlasts every static of the units.
TWorld& World() {
  static TWorld* world = new TWorld;
  return *world;
}

// The editor on a shown control with the large project in its container.
struct TEditorOnLargeProject {
  explicit TEditorOnLargeProject(CRendererFactoryClass factory) {
    World();
    renderer_creator()->setFactory(factory);
    SetEditorHost(&kHost);
    box = std::make_unique<TClearScrollbox>();
    box->resize(400, 300);
    editor = std::make_unique<TPartsEditor>(box.get());
    box->show();
    QApplication::processEvents();
    BuildLargeProject(*editor->getContainer());
  }
  ~TEditorOnLargeProject() {
    editor.reset();
    box.reset();
    SetEditorHost(nullptr);
    renderer_creator()->setFactory(nullptr);
  }
  // The first n boards at the top level.
  void selectBoards(int n) {
    TContainer& c = *editor->getContainer();
    c.clearSelects();
    for (int i = kGroups; i < kGroups + n; ++i) c.addToSelection(c.getChild(i));
  }

  std::unique_ptr<TClearScrollbox> box;
  std::unique_ptr<TPartsEditor> editor;
};

const TRecordingFactory kRecording;

void Refresh(benchmark::State& state) {
  TEditorOnLargeProject world(&kRecording);
  world.selectBoards(500);
  for (auto _ : state) world.editor->update(false, true);
}
BENCHMARK(Refresh)->Unit(benchmark::kMillisecond);

void RefreshReference(benchmark::State& state) {
  TEditorOnLargeProject world(&kRecording);
  world.selectBoards(500);
  TContainer& c = *world.editor->getContainer();
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.getSelectionBox());
    benchmark::DoNotOptimize(c.getValidCommands());
  }
}
BENCHMARK(RefreshReference)->Unit(benchmark::kMillisecond);

std::string LargeProjectFile() {
  static const std::string path = [] {
    const std::string name = (World().folder / "large.prj").string();
    TContainer* c = make<TContainer>(true);
    BuildLargeProject(*c);
    c->saveToFile(name, false, false);
    c->free();
    return name;
  }();
  return path;
}

void OpenFile(benchmark::State& state) {
  const std::string file = LargeProjectFile();
  TEditorOnLargeProject world(&kRecording);
  const std::int64_t before = kHost.updates;
  for (auto _ : state) {
    if (!world.editor->openFile(file)) state.SkipWithError("not opened");
  }
  state.counters["refreshes"] =
      benchmark::Counter(double(kHost.updates - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(OpenFile)->Unit(benchmark::kMillisecond);

void OpenFileReference(benchmark::State& state) {
  const std::string file = LargeProjectFile();
  TContainer* c = make<TContainer>(true);
  for (auto _ : state) c->loadFromFile(file, nullptr, nullptr);
  c->free();
}
BENCHMARK(OpenFileReference)->Unit(benchmark::kMillisecond);

void ApplyField(benchmark::State& state) {
  TEditorOnLargeProject world(&kRecording);
  world.selectBoards(500);
  TPartData data;
  data.pdValidFields = PartDataField(pdfCutList);
  data.pdUsedFields = PartDataField(pdfCutList);
  bool value = false;
  for (auto _ : state) {
    data.pdCutList = value = !value;
    world.editor->setSelectionData(data);
  }
}
BENCHMARK(ApplyField)->Unit(benchmark::kMillisecond);

void ApplyFieldReference(benchmark::State& state) {
  TEditorOnLargeProject world(&kRecording);
  world.selectBoards(500);
  TContainer& c = *world.editor->getContainer();
  bool value = false;
  for (auto _ : state) {
    value = !value;
    ISelectedEntityList* selection = c.getSelection();
    for (std::int32_t i = 0; i < selection->getCount(); ++i)
      static_cast<TPart*>(selection->getItem(i))->setCutList(value);
    c.updateCollisionFlags();
  }
}
BENCHMARK(ApplyFieldReference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench
