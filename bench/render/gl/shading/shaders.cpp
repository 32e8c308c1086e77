// The shader system's costs beside their bare references in the same run: 12 values per buffer
// over 20,000 buffers, half of them unchanged, through the shaders against raw glUniform4fv calls
// of only the changed values; and a combo of 8 defines asked from the warm cache. Run it under a
// display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_shading_shaders
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/gl_bench_main.h"
#include "platform/gl/gl_platform.h"
#include "platform/program_files.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/shading/gl_cg_shaders.h"

namespace quorix {
namespace {

constexpr int kBuffers = 20000;
constexpr int kValues = 12;

constexpr const char* kProgram = R"(#ifdef STAGE_VERTEX
void bench_vertex() { gl_Position = gl_Vertex; }
#endif
#ifdef STAGE_FRAGMENT
uniform vec4 v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11;
void bench_fragment() {
  gl_FragColor = v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7 + v8 + v9 + v10 + v11;
}
#endif
)";

const std::array<std::string, kValues> kNames = {"v0", "v1", "v2", "v3", "v4",  "v5",
                                                 "v6", "v7", "v8", "v9", "v10", "v11"};
const TDefineList kDefines = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};

// The surface, the sources and a bound combo, made once for every benchmark.
struct TSetup {
  IPtr<IGLSurface> surface;
  std::filesystem::path folder;
  IPtr<IShaderCombo> combo;

  TSetup() {
    surface = NewPBufferSurface(16, 16);
    surface->getContext()->makeCurrent();
    folder = std::filesystem::temp_directory_path() / ("quorix-bench-shaders-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "shaders");
    std::ofstream(folder / "shaders" / "bench.glsl") << kProgram;
    platform::SetProgramFolder(folder.string());
    combo = MakePlainShaderCombo("bench_vertex", "bench_fragment");
    combo->bind();
  }
  ~TSetup() {
    combo->unbind();
    combo = nullptr;
    ReleaseShaderCache();
    surface = nullptr;
    std::filesystem::remove_all(folder);
  }
};

TSetup& Setup() {
  static TSetup* setup = [] {
    auto* s = new TSetup;
    AddOpenGLFinalizer([s] { delete s; });
    return s;
  }();
  return *setup;
}

// Buffer b's value of slot i: the odd slots never change.
TCgVector4f Value(int b, int i) {
  const float f = i % 2 == 1 ? 0.5f : static_cast<float>(b % 7) * 0.01f;
  return {f, f, f, 1};
}

void BM_ShaderValues(benchmark::State& state) {
  IShaderCombo& combo = *Setup().combo;
  const IPtr<IFragmentShader> shader = combo.getFragmentShader();
  // As the renderer does: the names are found once per pass, and each buffer sets its values by
  // slot in one call.
  std::array<TParameterValue, kValues> values{};
  for (int i = 0; i < kValues; ++i) values[i].slot = shader->getParameterSlot(kNames[i]);
  for (auto _ : state) {
    for (int b = 0; b < kBuffers; ++b) {
      for (int i = 0; i < kValues; ++i) values[i].value = TCgParameter(Value(b, i));
      shader->setParameters(values);
      combo.update();
    }
    glFinish();
  }
}
BENCHMARK(BM_ShaderValues)->Unit(benchmark::kMillisecond);

void BM_RawUniforms(benchmark::State& state) {
  Setup();
  auto* gl = QOpenGLContext::currentContext()->extraFunctions();
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  std::array<GLint, kValues> locations{};
  for (int i = 0; i < kValues; ++i)
    locations[i] = gl->glGetUniformLocation(static_cast<GLuint>(program), kNames[i].c_str());
  for (auto _ : state) {
    for (int b = 0; b < kBuffers; ++b) {
      for (int i = 0; i < kValues; i += 2) {
        const TCgVector4f v = Value(b, i);
        const float values[] = {v.x, v.y, v.z, v.w};
        gl->glUniform4fv(locations[i], 1, values);
      }
    }
    glFinish();
  }
}
BENCHMARK(BM_RawUniforms)->Unit(benchmark::kMillisecond);

void BM_CachedMakeShaderCombo(benchmark::State& state) {
  Setup();
  MakeShaderCombo("bench_vertex", "bench_fragment", kDefines);
  for (auto _ : state) benchmark::DoNotOptimize(MakeShaderCombo("bench_vertex", "bench_fragment", kDefines));
}
BENCHMARK(BM_CachedMakeShaderCombo)->Unit(benchmark::kMicrosecond);

void PrintFigures(const bench::TRatioReporter& report) {
  report.printRatio("shader values / raw glUniform of the changed ones (target <= 1.5)", "BM_ShaderValues",
                    "BM_RawUniforms");
  report.printTime("cached MakeShaderCombo of 8 defines (target < 20 us)", "BM_CachedMakeShaderCombo");
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks(argc, argv, quorix::PrintFigures);
}
