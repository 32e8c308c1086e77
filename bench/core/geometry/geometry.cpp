// Throughput of the vector kernel against glm in the same run, and of face clipping.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <random>
#include <vector>

#include "core/geometry/clip3d.h"
#include "core/geometry/math_vector.h"

namespace quorix {
namespace {

// Times batches of 1024 matrix products, point transforms and triangle clips. All input comes from
// one engine with a fixed seed. The matrix and point benchmarks build their data in a
// function-local static on the first call and keep it for later calls; each has its own, so a
// kernel and its glm counterpart work on different values from the same ranges. The clip
// benchmarks share one loop and differ only in whether their triangles cross a plane.
constexpr int Count = 1024;

// Each draw advances the shared engine, so a benchmark's values depend on which others ran before
// it: a filtered run gets other inputs than a full one.
std::mt19937_64& random() {
  static std::mt19937_64 engine(42);
  return engine;
}

double uniform(double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(random());
}

float4x4 randomMatrix() {
  float4x4 m;
  for (int i = 0; i < 16; ++i) m.element(i) = uniform(-1, 1);
  // Replaces the last row so that w = 1 + ax + by + cz varies with the point and the divide
  // matters: a = 0.05, b = c = 0 and x = 10 give w = 1.5.
  m[3] = {uniform(-0.1, 0.1), uniform(-0.1, 0.1), uniform(-0.1, 0.1), 1};
  return m;
}

// The same matrix for glm, which stores columns: m[column][row].
glm::dmat4 toGlm(const float4x4& m) {
  glm::dmat4 g;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) g[c][r] = m[r][c];
  return g;
}

struct Matrices {
  std::vector<float4x4> a, b, out;
  std::vector<glm::dmat4> ga, gb, gout;
  Matrices() {
    for (int i = 0; i < Count; ++i) {
      a.push_back(randomMatrix());
      b.push_back(randomMatrix());
      ga.push_back(toGlm(a.back()));
      gb.push_back(toGlm(b.back()));
    }
    out.resize(Count);
    gout.resize(Count);
  }
};

struct Points {
  float4x4 m = randomMatrix();
  // Members are initialised in declaration order, so m must stay above gm.
  glm::dmat4 gm = toGlm(m);
  std::vector<float3> p, out;
  std::vector<glm::dvec3> gp, gout;
  Points() {
    for (int i = 0; i < Count; ++i) {
      p.push_back({uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)});
      gp.push_back({p.back().x, p.back().y, p.back().z});
    }
    out.resize(Count);
    gout.resize(Count);
  }
};

void BM_MultiplyFloat4x4(benchmark::State& state) {
  static Matrices m;
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) m.out[i] = MultiplyFloat4x4(m.a[i], m.b[i]);
    // Handing out the pointer and then clobbering memory makes the compiler treat the results as
    // read, so it cannot drop the stores.
    benchmark::DoNotOptimize(m.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_MultiplyFloat4x4);

void BM_GlmMultiplyDMat4(benchmark::State& state) {
  static Matrices m;
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) m.gout[i] = m.gb[i] * m.ga[i];  // a first, then b
    benchmark::DoNotOptimize(m.gout.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_GlmMultiplyDMat4);

void BM_TransformFloat3(benchmark::State& state) {
  static Points p;
  const float4x4 m = p.m;
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) p.out[i] = TransformFloat3(m, p.p[i]);
    benchmark::DoNotOptimize(p.out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_TransformFloat3);

void BM_GlmTransformPoint(benchmark::State& state) {
  static Points p;
  const glm::dmat4 m = p.gm;
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) {
      const glm::dvec4 h = m * glm::dvec4(p.gp[i], 1.0);
      p.gout[i] = glm::dvec3(h) / h.w;
    }
    benchmark::DoNotOptimize(p.gout.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_GlmTransformPoint);

void BM_MultiplyFloat4x4ByFloat4(benchmark::State& state) {
  static Points p;
  const float4x4 m = p.m;
  std::vector<float4> out(Count);
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) out[i] = MultiplyFloat4x4ByFloat4(m, {p.p[i].x, p.p[i].y, p.p[i].z, 1});
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_MultiplyFloat4x4ByFloat4);

void BM_GlmMultiplyDMat4ByDVec4(benchmark::State& state) {
  static Points p;
  const glm::dmat4 m = p.gm;
  std::vector<glm::dvec4> out(Count);
  for (auto _ : state) {
    for (int i = 0; i < Count; ++i) out[i] = m * glm::dvec4(p.gp[i], 1.0);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_GlmMultiplyDMat4ByDVec4);

TPointInfo vertex(double x, double y, double z, double w) {
  TPointInfo p;
  // Homogeneous position, scaled by w, so the planes lie at multiples of w: x = 0.5 with w = 4
  // gives point.x = 2, inside -4 to 4.
  p.point = {{x * w, y * w, z * w, w}};
  p.pointOrg = MakeVector(x, y, z);
  p.normal = MakeDirection(0, 0, 1);
  p.edgeVisible = true;
  p.shading = uniform(0, 1);
  // The reciprocals need z and w other than zero; triangles() draws z between -0.9 and -0.1 and w
  // between 1 and 5.
  p.OoZ = 1 / z;
  p.OoW = 1 / w;
  p.UoW = uniform(0, 1) / w;
  p.VoW = uniform(0, 1) / w;
  return p;
}

// Triangles inside the volume, or with one vertex beyond one of the six planes.
std::vector<std::array<TPointInfo, 3>> triangles(bool clipped) {
  std::vector<std::array<TPointInfo, 3>> r;
  for (int i = 0; i < Count; ++i) {
    std::array<TPointInfo, 3> t;
    for (TPointInfo& v : t)
      v = vertex(uniform(-0.9, 0.9), uniform(-0.9, 0.9), uniform(-0.9, -0.1), uniform(1, 5));
    if (clipped) {
      // The index picks both vertex and plane: i = 4 moves vertex 1 to z = -1.5 w. As 3 divides 6,
      // a given plane is always crossed by the same vertex.
      TVector_4& p = t[i % 3].point;
      switch (i % 6) {
        case 0:
          p.x = 1.5 * p.w;
          break;
        case 1:
          p.x = -1.5 * p.w;
          break;
        case 2:
          p.y = 1.5 * p.w;
          break;
        case 3:
          p.y = -1.5 * p.w;
          break;
        case 4:
          p.z = -1.5 * p.w;
          break;
        default:
          // The volume's depth runs from -w to 0, so half of w is already outside.
          p.z = 0.5 * p.w;
          break;
      }
    }
    r.push_back(t);
  }
  return r;
}

void clipFaces(benchmark::State& state, bool clipped) {
  const auto source = triangles(clipped);
  TFaceInfo face;
  // Room is made once, before edges are written by index and outside the timed loop. Cutting one
  // corner off a triangle leaves four edges.
  ReserveFaceEdges(face, 8);
  std::int64_t remaining = 0;
  for (auto _ : state) {
    for (const auto& t : source) {
      // Clipping changes the face in place, so edges and count are set anew for each triangle;
      // both clip benchmarks include this copying in their time.
      face.edges[0] = t[0];
      face.edges[1] = t[1];
      face.edges[2] = t[2];
      face.edgeCount = 3;
      remaining += ClipFace(face, true) ? face.edgeCount : 0;
    }
    benchmark::DoNotOptimize(remaining);
  }
  state.SetItemsProcessed(state.iterations() * Count);
}

void BM_ClipFaceInside(benchmark::State& state) {
  clipFaces(state, false);
}
BENCHMARK(BM_ClipFaceInside);

void BM_ClipFaceClipped(benchmark::State& state) {
  clipFaces(state, true);
}
BENCHMARK(BM_ClipFaceClipped);

}  // namespace
}  // namespace quorix
