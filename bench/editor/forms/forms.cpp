// The property dialogs on a large selection and a large template file. Filling the element dialog
// for 500 selected boards (gathering and merging their records, then the dialog's fill with the
// mapping frame's walk over the selection) against the bare gathering and merge loop; loading and
// matching 500 lighting templates against reading the file into an INI store.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "automation/binder/data_binder.h"
#include "bench/support/ratio_timer.h"
#include "core/config/config_impl.h"
#include "core/config/format_settings.h"
#include "core/config/ini_files.h"
#include "editor/forms/flat_form.h"
#include "editor/forms/material_schemes.h"
#include "tests/editor/forms/part_doubles.h"
#include "tests/support/temp_folder.h"

namespace quorix {
namespace {

constexpr int kSelected = 500;
constexpr int kTemplates = 500;

// The widgets need an application; benchmarks have no main of their own.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CreateDefaultFormatSettings();
    RegisterDataBinderAssigners();
    return std::make_unique<QApplication>(argc, argv);
  }();
}

// The record of one part, as the editor gathers it.
TPartData PartRecord(INPart& part) {
  TPartData data;
  data.pdName = part.getName();
  const float3 position = part.getPosition();
  const float3 size = part.getDimensions();
  data.pdLeft = position.x;
  data.pdBottom = position.y;
  data.pdBack = position.z;
  data.pdWidth = size.x;
  data.pdHeight = size.y;
  data.pdDepth = size.z;
  data.pdLocked = part.getLocked();
  InitPartData(data);
  data.pdUsedFields = AllPartDataFields;
  return data;
}

TPartData GatherAndMerge(const std::vector<IPtr<forms_test::TBoardStub>>& parts) {
  TPartData merged = PartRecord(*parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) MergePartData(merged, PartRecord(*parts[i]));
  return merged;
}

void BM_FillElementDialog(benchmark::State& state) {
  EnsureApplication();
  const IPtr<forms_test::TProjectStub> project = make<forms_test::TProjectStub>();
  std::vector<IPtr<forms_test::TBoardStub>> parts;
  for (int i = 0; i < kSelected; ++i) {
    parts.push_back(make<forms_test::TBoardStub>((i % 4) * std::numbers::pi / 2));
    project->selection->items.emplace_back(parts.back().get());
  }
  TFlatForm form;
  form.setContainer(project.get());
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    form.setData(GatherAndMerge(parts));
    timer.startReference();
    benchmark::DoNotOptimize(GatherAndMerge(parts));
    timer.stop(state);
  }
  timer.report(state, "fill_ms", "merge_ms");
}
BENCHMARK(BM_FillElementDialog)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadAndMatchTemplates(benchmark::State& state) {
  const testing::TTempFolder temp;
  std::string text;
  for (int i = 0; i < kTemplates; ++i) {
    const std::string v = std::to_string(double(i) / kTemplates);
    text += "[Шаблон " + std::to_string(i) + "]\r\n";
    for (const char* color : {"emission", "ambient", "diffuse", "specular"})
      for (const char* channel : {"red", "green", "blue"})
        text += std::string(color) + "." + channel + "=" + v + "\r\n";
    text += "specular.exponent=16\r\nspecular.proportion=0.5\r\ntransparency=0\r\nreflectivity=" + v + "\r\n";
  }
  const std::string file = temp.write("materialsScheme.ini", text);
  TMaterialInfo last;
  {
    const IPtr<IINI> ini = CreateFileINI(file);
    last = LoadMaterialSchemes(ini.get()).rbegin()->second;
  }
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    const IPtr<IINI> ini = CreateFileINI(file);
    const TMaterialSchemes schemes = LoadMaterialSchemes(ini.get());
    benchmark::DoNotOptimize(MatchingScheme(schemes, last));
    timer.startReference();
    const TMemIniFile bare(file);
    benchmark::DoNotOptimize(&bare);
    timer.stop(state);
  }
  timer.report(state, "load_match_ms", "ini_read_ms");
}
BENCHMARK(BM_LoadAndMatchTemplates)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
