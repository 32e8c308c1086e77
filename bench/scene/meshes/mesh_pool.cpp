// Building and changing meshes through handles among many pooled meshes. Every change searches the
// pool for equal data, so these show that the search stays constant per element:
// - building 100,000 triangles and 50,000 vertices one element at a time with 1,000 other meshes
//   pooled, against appending the same records to std::vector in the same run (to meet: under
//   50 ms and within 10 times the vectors);
// - setVertex over every vertex of a freshly copied 50,000-vertex mesh while a mesh of the same
//   size is pooled (to meet: under 50 ms), against copying and overwriting a vector's records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "scene/meshes/pimp_structure_mesh.h"

namespace {

using namespace quorix;
using TClock = std::chrono::steady_clock;

constexpr std::int32_t kVertices = 50'000;
constexpr std::int32_t kTriangles = 100'000;

TMeshVertex VertexAt(std::int32_t i) {
  const float x = float(i % 250);
  const float y = float(i / 250);
  return MakeMeshVertex({x, y, 0}, {0, 0, 1}, {x / 250, y / 200});
}

TMeshTriangle TriangleAt(std::int32_t i) {
  return MakeMeshTriangle(i / 2, (i / 2 + 1) % kVertices, (i / 2 + 250) % kVertices);
}

// A thousand small meshes, each of other content.
std::vector<IPtr<IProgressiveMesh>> OtherMeshes() {
  std::vector<IPtr<IProgressiveMesh>> meshes;
  for (std::int32_t m = 0; m < 1000; ++m) {
    const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
    mesh->clear();
    for (std::int32_t i = 0; i < 3 + m % 5; ++i) mesh->addVertex(VertexAt(i + m));
    mesh->addTriangle(MakeMeshTriangle(0, 1, 2));
    meshes.push_back(mesh);
  }
  return meshes;
}

double Milliseconds(TClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Both figures per run, and their ratio handle / vectors.
void Report(benchmark::State& state, TClock::duration handle, TClock::duration vectors) {
  const double runs = double(state.iterations());
  state.counters["handle_ms"] = Milliseconds(handle) / runs;
  state.counters["vector_ms"] = Milliseconds(vectors) / runs;
  state.counters["ratio"] = Milliseconds(handle) / Milliseconds(vectors);
}

void BM_BuildThroughHandleAgainstVectors(benchmark::State& state) {
  const std::vector<IPtr<IProgressiveMesh>> others = OtherMeshes();
  TClock::duration handle{}, vectors{};
  for (auto _ : state) {
    const TClock::time_point t0 = TClock::now();
    {
      const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
      mesh->clear();
      for (std::int32_t i = 0; i < kVertices; ++i) mesh->addVertex(VertexAt(i));
      for (std::int32_t i = 0; i < kTriangles; ++i) mesh->addTriangle(TriangleAt(i));
      benchmark::DoNotOptimize(mesh->getTriangleCount());
    }
    const TClock::time_point t1 = TClock::now();
    {
      std::vector<TMeshVertex> vertices;
      std::vector<TMeshTriangle> triangles;
      for (std::int32_t i = 0; i < kVertices; ++i) vertices.push_back(VertexAt(i));
      for (std::int32_t i = 0; i < kTriangles; ++i) triangles.push_back(TriangleAt(i));
      benchmark::DoNotOptimize(vertices.data());
      benchmark::DoNotOptimize(triangles.data());
    }
    const TClock::time_point t2 = TClock::now();
    handle += t1 - t0;
    vectors += t2 - t1;
  }
  Report(state, handle, vectors);
}
BENCHMARK(BM_BuildThroughHandleAgainstVectors)->Unit(benchmark::kMillisecond);

IPtr<IProgressiveMesh> Grid(std::int32_t shift) {
  const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
  mesh->clear();
  for (std::int32_t i = 0; i < kVertices; ++i) mesh->addVertex(VertexAt(i + shift));
  return mesh;
}

// The reference copies the records and overwrites each.
void BM_SetEveryVertexOfACopy(benchmark::State& state) {
  const std::vector<IPtr<IProgressiveMesh>> others = OtherMeshes();
  const IPtr<IProgressiveMesh> original = Grid(0);
  // A member of the same size, so the counts alone never tell the changing copy apart.
  const IPtr<IProgressiveMesh> sameSize = Grid(1);
  std::vector<TMeshVertex> source;
  for (std::int32_t i = 0; i < kVertices; ++i) source.push_back(original->getVertex(i));
  TClock::duration handle{}, vectors{};
  for (auto _ : state) {
    state.PauseTiming();
    // Equal content is pooled once: the handle shares that data until its first change copies it.
    const IPtr<IProgressiveMesh> copy = Grid(0);
    state.ResumeTiming();
    const TClock::time_point t0 = TClock::now();
    for (std::int32_t i = 0; i < kVertices; ++i) copy->setVertex(i, VertexAt(kVertices - 1 - i));
    benchmark::DoNotOptimize(copy->getVertexCount());
    const TClock::time_point t1 = TClock::now();
    std::vector<TMeshVertex> records = source;
    for (std::int32_t i = 0; i < kVertices; ++i) records[std::size_t(i)] = VertexAt(kVertices - 1 - i);
    benchmark::DoNotOptimize(records.data());
    const TClock::time_point t2 = TClock::now();
    handle += t1 - t0;
    vectors += t2 - t1;
  }
  Report(state, handle, vectors);
}
BENCHMARK(BM_SetEveryVertexOfACopy)->Unit(benchmark::kMillisecond);

}  // namespace
