// The box of a meshed part under a matrix, over 1,000,000 vertices in two meshes, against a bare
// loop that transforms the same positions and boxes them, in the same run (to meet: within 1.5
// times the loop). The loop walks a std::vector of the same 32-byte vertex records the meshes hold
// (bare_ms, the ratio's reference); the positions packed alone into 12-byte records are timed too
// (packed_ms, packed_ratio), which shows what the record layout itself costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "scene/materials/renderer_textures.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace {

using namespace quorix;
using TClock = std::chrono::steady_clock;

constexpr std::int32_t kVertices = 500'000;

half3 PositionAt(std::int32_t i, std::int32_t mesh) {
  return {float(i % 1000) / 1000, float(i / 1000) / 500, float(mesh + (i % 7)) / 10};
}

TMatrix_4x4 Placement() {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  ScaleMatrix(m, 10000, 10000, 10000);
  RotateMatrixY(m, 0.4);
  RotateMatrixX(m, -0.2);
  TranslateMatrix(m, 1500, 200, -300);
  return m;
}

const half3& PositionOf(const half3& p) {
  return p;
}
const half3& PositionOf(const TMeshVertex& v) {
  return v._position;
}

template <class Record>
TBox BareBox(const TMatrix_4x4& m, const std::vector<Record>& records) {
  const half3& p0 = PositionOf(records.front());
  const TVector_4 v0 = TransformVector(m, MakeVector(p0.x, p0.y, p0.z));
  TBox box{v0.x, v0.y, v0.z, v0.x, v0.y, v0.z};
  for (const Record& record : records) {
    const half3& p = PositionOf(record);
    const TVector_4 v = TransformVector(m, MakeVector(p.x, p.y, p.z));
    box.xMin = std::min(box.xMin, v.x);
    box.yMin = std::min(box.yMin, v.y);
    box.zMin = std::min(box.zMin, v.z);
    box.xMax = std::max(box.xMax, v.x);
    box.yMax = std::max(box.yMax, v.y);
    box.zMax = std::max(box.zMax, v.z);
  }
  return box;
}

void BM_TransformedBoxAgainstABareLoop(benchmark::State& state) {
  LoadBuiltinTexturesFromResources();
  const TStreamablePtr<TMeshedShape> part(static_cast<TMeshedShape*>(TMeshedShape::classInfo.create()));
  IPtr<IProgressiveMesh> second;
  part->getMeshes().add(second);
  std::vector<TMeshVertex> records;
  std::vector<half3> positions;
  for (std::int32_t m = 0; m < 2; ++m) {
    const IPtr<IProgressiveMesh> mesh = part->getMeshes().getItem(m);
    mesh->clear();
    for (std::int32_t i = 0; i < kVertices; ++i) {
      positions.push_back(PositionAt(i, m));
      records.push_back(MakeMeshVertex(positions.back(), {0, 0, 1}, {0, 0}));
      mesh->addVertex(records.back());
    }
  }
  const TMatrix_4x4 m = Placement();
  TClock::duration shape{}, bare{}, packed{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    benchmark::DoNotOptimize(part->getTransformedBox(m));
    const TClock::time_point t1 = TClock::now();
    benchmark::DoNotOptimize(BareBox(m, records));
    const TClock::time_point t2 = TClock::now();
    benchmark::DoNotOptimize(BareBox(m, positions));
    const TClock::time_point t3 = TClock::now();
    shape += t1 - t0;
    bare += t2 - t1;
    packed += t3 - t2;
  }
  const double runs = double(state.iterations());
  const auto ms = [](TClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  state.counters["shape_ms"] = ms(shape) / runs;
  state.counters["bare_ms"] = ms(bare) / runs;
  state.counters["ratio"] = ms(shape) / ms(bare);
  state.counters["packed_ms"] = ms(packed) / runs;
  state.counters["packed_ratio"] = ms(shape) / ms(packed);
}
BENCHMARK(BM_TransformedBoxAgainstABareLoop)->Unit(benchmark::kMillisecond);

}  // namespace
