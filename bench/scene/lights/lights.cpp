// The light tree the renderer builds every frame: a project of 10,000 parts (1,000 groups of ten,
// 50 materials, none glowing, so every part's texture is asked), 100 of them lighting parts, built
// and dropped. The reference in the same run walks the same tree depth first through the same
// enumerators and asks every part for its texture. The figures are both times and their ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/references.h"
#include "core/config/paths.h"
#include "scene/lights/figures_lights.h"
#include "scene/parts/parts.h"
#include "tests/support/bare_project.h"

namespace quorix {
namespace {

constexpr int kGroups = 1000;
constexpr int kPartsPerGroup = 10;
constexpr int kLightEvery = 100;  // one lighting part in a hundred
constexpr int kMaterials = 50;

class TBenchPart final : public Streamable<TBenchPart, TFreeBase, "TBenchLightPart"> {
 public:
  TBox getTransformedBox(const TMatrix_4x4&) override { return {0, 0, 0, 1000, 1000, 1000}; }
  TMatrix_4x4 getLightMtx(double) override { return _matrix; }
};

using TProject = scene_test::TBareProject;

struct TScene {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "quorix-bench-lights" / "Materials";
  TProject* project = nullptr;

  TScene() {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    MaterialsFolder = root.string() + "/";
    for (int m = 0; m < kMaterials; ++m) {
      std::ofstream(root / ("Board" + std::to_string(m) + ".jpg"), std::ios::binary) << "image";
    }
    project = make<TProject>();
    int n = 0;
    for (int g = 0; g < kGroups; ++g) {
      auto* group = make<TGroup>();
      group->setOwner(project);
      group->setParent(project);
      for (int p = 0; p < kPartsPerGroup; ++p, ++n) {
        auto* part = make<TBenchPart>();
        part->setOwner(project);
        part->setParent(group);
        part->setMaterialName("Board" + std::to_string(n % kMaterials) + ".jpg");
        if (n % kLightEvery == 0) part->setIsLight(true);
      }
    }
  }
  ~TScene() {
    project->free();
    ReleaseTextureCache();
    std::filesystem::remove_all(root.parent_path());
  }
};

std::uintptr_t BareWalk(TEntity* entity) {
  std::uintptr_t sum = 0;
  for (TEntity* child : entity->getEnumerator()) {
    if (auto* part = dynamic_cast<TPart*>(child)) sum += reinterpret_cast<std::uintptr_t>(part->getTexture());
    sum += BareWalk(child);
  }
  return sum;
}

void BM_BuildLightTree(benchmark::State& state) {
  const TScene scene;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    std::int32_t nodes = 0;
    {
      const IPtr<IList<ILightProxy>> tops = GetLightTree(scene.project);
      nodes = FlattenLightTree(tops.get())->getCount();
    }
    timer.startReference();
    benchmark::DoNotOptimize(BareWalk(scene.project));
    timer.stop(state);
    if (nodes != 10 + 2 + kGroups * kPartsPerGroup / kLightEvery) state.SkipWithError("nodes missing");
  }
  timer.report(state, "build_ms", "bare_ms");
}
BENCHMARK(BM_BuildLightTree)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
