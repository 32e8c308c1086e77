// The GL layer's two costs per frame and per picture, each beside its bare OpenGL reference in the
// same run: memory accumulation of a 1920 x 1080 pass against one glReadPixels of that frame, and a
// mipmapped texture of a 1024 x 1024 bitmap against glTexImage2D with glGenerateMipmapEXT. Run it
// under a display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_platform_gl_layer
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/gl_bench_main.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/platform/gl_mipmaps.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

IPtr<IGLSurface> Frame() {
  IPtr<IGLSurface> surface = bench::CurrentBenchSurface(kWidth, kHeight);
  glClearColor(0.2f, 0.4f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return surface;
}

void BM_ReadPixels(benchmark::State& state) {
  IPtr<IGLSurface> surface = Frame();
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(DIBStride(kWidth, 3)) * kHeight);
  glReadBuffer(CurrentColorBuffer(GL_BACK));
  for (auto _ : state) {
    glReadPixels(0, 0, kWidth, kHeight, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ReadPixels)->Unit(benchmark::kMillisecond);

void BM_Accumulate(benchmark::State& state) {
  IPtr<IGLSurface> surface = Frame();
  IPtr<IAccumBuffer> accum = surface->getAccumBuffer();
  accum->begin(1 << 30);
  for (auto _ : state) accum->accumulate();
}
BENCHMARK(BM_Accumulate)->Unit(benchmark::kMillisecond);

TDIBHolder Bitmap() {
  TDIBHolder dib(CreateDIB(1024, 1024, 3));
  for (std::int32_t y = 0; y < 1024; ++y)
    for (std::int32_t i = 0; i < 1024 * 3; ++i) dib->scanLine(y)[i] = static_cast<std::uint8_t>(i ^ y);
  return dib;
}

void BM_TexImageAndGenerateMipmap(benchmark::State& state) {
  Frame();
  const TDIBHolder dib = Bitmap();
  for (auto _ : state) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1024, 1024, 0, GL_BGR, GL_UNSIGNED_BYTE, dib->dibData);
    glGenerateMipmapEXT(GL_TEXTURE_2D);
    glFinish();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &id);
  }
}
BENCHMARK(BM_TexImageAndGenerateMipmap)->Unit(benchmark::kMillisecond);

void BM_TextureFromDIB(benchmark::State& state) {
  Frame();
  const TDIBHolder dib = Bitmap();
  for (auto _ : state) {
    IPtr<IRenderTarget> texture = TextureFromDIB(dib.get(), GLMaxTextureSize);
    glFinish();
  }
}
BENCHMARK(BM_TextureFromDIB)->Unit(benchmark::kMillisecond);

void PrintFigures(const bench::TRatioReporter& report) {
  report.printRatio("accumulate / glReadPixels (target <= 1.5)", "BM_Accumulate", "BM_ReadPixels");
  report.printRatio("TextureFromDIB / glTexImage2D + glGenerateMipmapEXT (target: TextureFromDIB < 15 ms)",
                    "BM_TextureFromDIB", "BM_TexImageAndGenerateMipmap");
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks(argc, argv, quorix::PrintFigures);
}
