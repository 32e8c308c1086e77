// Filling render data the way a frame does.
//  - 10,000 display-list entries over 50 textures, a fifth of them transparent, then one walk in
//    drawing order; the reference pushes the same entries into a plain vector and sorts their
//    positions by the same key once. The two orders must agree.
//  - Locking, filling and unlocking a vertex buffer of 1M vertices; the reference fills a
//    reserved std::vector<TvbVertex> and computes the same tangents in a plain loop.
// Both report their own time, the reference's and the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "bench/support/references.h"
#include "render/data/renderer_geometry.h"
#include "tests/support/named_texture.h"

namespace quorix {
namespace {

constexpr int kEntries = 10000;
constexpr int kTextures = 50;
constexpr int kVertices = 1000000;

// Entries are told apart by their entity, which nothing here dereferences.
TEntity* Tag(int i) {
  return reinterpret_cast<TEntity*>(static_cast<std::uintptr_t>(i + 1) * alignof(std::max_align_t));
}

struct TScene {
  std::vector<IPtr<ITexture>> textures;
  std::vector<TGeometryMaterial> materials;  // one per entry
  IPtr<IGeometryBufferList> buffers = make<CGeometryBufferList>();
  float4x4 matrix;

  TScene() {
    for (int t = 0; t < kTextures; ++t)
      textures.push_back(testing::NamedTexture("texture" + std::to_string(t)));
    for (int i = 0; i < kEntries; ++i) {
      TGeometryMaterial material;
      material.gmTexture = textures[static_cast<std::size_t>((i * 7) % kTextures)];
      if (i % 5 == 0) material.gmFlags.include(mfTransparent);
      materials.push_back(material);
    }
    buffers->add(vbTriangles, {});
    MakeIdentityFloat4x4(matrix);
  }
};

// The reference: all entries in a vector, then their positions sorted once by the drawing order.
std::vector<TEntity*> ReferenceOrder(const TScene& scene) {
  struct TEntry {
    TDisplayListRec record;
    bool transparent;
    std::string name;
  };
  std::vector<TEntry> entries;
  entries.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    const TGeometryMaterial& material = scene.materials[static_cast<std::size_t>(i)];
    TEntry& entry = entries.emplace_back();
    entry.record.dlBuffers = scene.buffers;
    entry.record.dlMaterial = material;
    entry.record.dlObj = Tag(i);
    entry.transparent = material.gmFlags.contains(mfTransparent);
    entry.name = material.gmTexture ? material.gmTexture->getName() : std::string();
  }
  std::vector<int> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    const TEntry& x = entries[static_cast<std::size_t>(a)];
    const TEntry& y = entries[static_cast<std::size_t>(b)];
    if (x.transparent != y.transparent) return !x.transparent;
    if (const int c = x.name.compare(y.name); c != 0) return c < 0;
    return a > b;  // the newer of equal entries first
  });
  std::vector<TEntity*> result;
  result.reserve(order.size());
  for (int i : order) result.push_back(entries[static_cast<std::size_t>(i)].record.dlObj);
  return result;
}

void BM_AddBuffers(benchmark::State& state) {
  const TScene scene;
  const IPtr<IDisplayList> list = new_display_list();
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    for (int i = 0; i < kEntries; ++i) {
      list->addBuffers(scene.buffers.get(), scene.matrix, scene.matrix,
                       scene.materials[static_cast<std::size_t>(i)], {}, Tag(i));
    }
    std::vector<TEntity*> drawn;
    drawn.reserve(kEntries);
    for (TDisplayListRec* record : *list) drawn.push_back(record->dlObj);
    timer.startReference();
    const std::vector<TEntity*> expected = ReferenceOrder(scene);
    timer.stop(state);
    if (drawn != expected) state.SkipWithError("the display list and the reference disagree on the order");
    list->clear();
  }
  timer.report(state, "ours_ms", "reference_ms");
}
BENCHMARK(BM_AddBuffers)->UseManualTime()->Unit(benchmark::kMillisecond);

TvbVertex Vertex(int i) {
  TvbVertex vertex;
  const auto f = static_cast<float>(i);
  vertex.vbPosition = MakeHalf3(f, f * 0.5f, 1);
  vertex.vbNormal = MakeHalf3(0, 0, 1);
  vertex.vbTexCoord = MakeHalf2(f * 0.25f, (i & 3) * 0.5f);
  return vertex;
}

// The same basis as the buffer's unlock, over whole quads.
void ReferenceTangents(std::vector<TvbVertex>& vertices) {
  for (std::size_t first = 0; first + 4 <= vertices.size(); first += 4) {
    TvbVertex* face = &vertices[first];
    const half3 e1 =
        MakeHalf3(face[1].vbPosition.x - face[0].vbPosition.x, face[1].vbPosition.y - face[0].vbPosition.y,
                  face[1].vbPosition.z - face[0].vbPosition.z);
    const half3 e2 =
        MakeHalf3(face[2].vbPosition.x - face[0].vbPosition.x, face[2].vbPosition.y - face[0].vbPosition.y,
                  face[2].vbPosition.z - face[0].vbPosition.z);
    const float du1 = face[1].vbTexCoord.x - face[0].vbTexCoord.x;
    const float dv1 = face[1].vbTexCoord.y - face[0].vbTexCoord.y;
    const float du2 = face[2].vbTexCoord.x - face[0].vbTexCoord.x;
    const float dv2 = face[2].vbTexCoord.y - face[0].vbTexCoord.y;
    const float r = du1 * dv2 - du2 * dv1;
    half3 tangent = MakeHalf3(1, 1, 1);
    half3 binormal = tangent;
    if (r != 0) {
      tangent = MakeHalf3((dv2 * e1.x - dv1 * e2.x) / r, (dv2 * e1.y - dv1 * e2.y) / r,
                          (dv2 * e1.z - dv1 * e2.z) / r);
      binormal = MakeHalf3((du1 * e2.x - du2 * e1.x) / r, (du1 * e2.y - du2 * e1.y) / r,
                           (du1 * e2.z - du2 * e1.z) / r);
    }
    for (int i = 0; i < 4; ++i) {
      face[i].vbTangent = tangent;
      face[i].vbBinormal = binormal;
    }
  }
}

void BM_FillVertexBuffer(benchmark::State& state) {
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    {
      const IPtr<IVertexBuffer> buffer(make<CVertexBuffer>(vbQuads));
      buffer->lock(kVertices / 4);
      for (int i = 0; i < kVertices; ++i) buffer->add(Vertex(i));
      buffer->unlock();
      benchmark::DoNotOptimize(buffer->getData());
    }
    timer.startReference();
    {
      std::vector<TvbVertex> vertices;
      vertices.reserve(kVertices);
      for (int i = 0; i < kVertices; ++i) vertices.push_back(Vertex(i));
      ReferenceTangents(vertices);
      benchmark::DoNotOptimize(vertices.data());
    }
    timer.stop(state);
  }
  timer.report(state, "ours_ms", "reference_ms");
}
BENCHMARK(BM_FillVertexBuffer)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
