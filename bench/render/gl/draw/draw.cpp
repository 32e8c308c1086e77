// Drawing costs of a frame, each beside its bare OpenGL reference in the same run: the display-list
// loop with the solid renderer over 10,000 entries of 100 triangles against a bare vertex-array
// loop over the same buffers and matrices, and 1,000 labels of 20 characters from the glyph atlas
// against the same number of bitmaps of that size drawn directly. Run it under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_draw_draw
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/gl_bench_main.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/gl_font.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

constexpr int kSize = 512;
constexpr int kEntries = 10000;
constexpr int kTriangles = 100;

IPtr<IGLSurface> Frame() {
  IPtr<IGLSurface> surface = bench::CurrentBenchSurface(kSize, kSize);
  glViewport(0, 0, kSize, kSize);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return surface;
}

// kEntries small fans of triangles spread over the view, each with a matrix of its own.
IPtr<IDisplayList> Scene() {
  static IPtr<IDisplayList> list = [] {
    IPtr<IDisplayList> l = new_display_list();
    for (int e = 0; e < kEntries; ++e) {
      float4x4 matrix;
      MakeIdentityFloat4x4(matrix);
      ScaleFloat4x4Uniform(matrix, 0.01);
      TranslateFloat4x4(matrix, (e % 100) / 50.0 - 1, (e / 100) / 50.0 - 1, 0);
      float4x4 identity;
      MakeIdentityFloat4x4(identity);
      TGeometryMaterial material;
      material.gmMaterialInfo.miDiffuse = MakeSingleRGB(0.8f, 0.6f, 0.4f);
      const IPtr<IGeometryBufferList> buffers =
          l->add(matrix, identity, material, {dlfVisible, dlfCCW}, nullptr);
      TGeometryBuffer* buffer = buffers->add(vbTriangles, {});
      buffer->_vertices->lock(kTriangles);
      for (int t = 0; t < kTriangles; ++t) {
        const float a = float(t) * 0.0628f, b = float(t + 1) * 0.0628f;
        for (const half3& p :
             {half3{0, 0, 0}, half3{std::cos(a), std::sin(a), 0}, half3{std::cos(b), std::sin(b), 0}}) {
          TvbVertex v;
          v.vbPosition = p;
          v.vbNormal = {0, 0, 1};
          buffer->_vertices->add(v);
        }
      }
      buffer->_vertices->unlock();
    }
    AddOpenGLFinalizer([] { list = nullptr; });
    return l;
  }();
  return list;
}

void BM_BareVertexArrays(benchmark::State& state) {
  Frame();
  IPtr<IDisplayList> list = Scene();
  for (auto _ : state) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glMatrixMode(GL_MODELVIEW);
    for (TDisplayListRec* entry : *list) {
      glPushMatrix();
      const float4x4 columns = TransposeFloat4x4(entry->dlMatrix);
      glMultMatrixd(&columns.rows[0].x);
      for (TGeometryBuffer* buffer : *entry->dlBuffers) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(buffer->_vertices->getData());
        glVertexPointer(3, GL_FLOAT, sizeof(TvbVertex), data);
        glNormalPointer(GL_FLOAT, sizeof(TvbVertex), data + 12);
        glDrawArrays(GL_TRIANGLES, 0, buffer->_vertices->getCount());
      }
      glPopMatrix();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
  }
}
BENCHMARK(BM_BareVertexArrays)->Unit(benchmark::kMillisecond);

void BM_DrawDisplayListSolid(benchmark::State& state) {
  Frame();
  IPtr<IDisplayList> list = Scene();
  TRenderSettingsRec settings;
  settings.rsQuality = rqColors;
  settings.rsFlags = {renderShaded};
  const IPtr<IGeometryRenderer> renderer = MakeSurfaceRenderer(settings, false, 1);
  for (auto _ : state) {
    DrawDisplayList(list.get(), renderer.get(), nullptr, true, drawOpaque);
    glFinish();
  }
}
BENCHMARK(BM_DrawDisplayListSolid)->Unit(benchmark::kMillisecond);

void Ortho2D() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kSize, kSize, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void BM_BareBitmaps(benchmark::State& state) {
  Frame();
  Ortho2D();
  // The bitmaps of a 10-point font's glyphs: about 8 x 10 pixels.
  const std::vector<GLubyte> bits(4 * 10, 0x5A);
  for (auto _ : state) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int label = 0; label < 1000; ++label) {
      glRasterPos2i(label % 400, 20 + label / 4);
      for (int c = 0; c < 20; ++c) glBitmap(8, 10, 0, 0, 8, 0, bits.data());
    }
    glFinish();
  }
}
BENCHMARK(BM_BareBitmaps)->Unit(benchmark::kMillisecond);

void BM_GlyphAtlasLabels(benchmark::State& state) {
  Frame();
  Ortho2D();
  const IPtr<IGLFont> font = NewGLFont();
  font->setFace("DejaVu Sans");
  font->setHeight(10);
  font->setResolution(96);
  const std::string text = "Шкаф навесной 600 мм";
  for (auto _ : state) {
    for (int label = 0; label < 1000; ++label) font->textOut(label % 400, 20 + label / 4, text);
    glFinish();
  }
}
BENCHMARK(BM_GlyphAtlasLabels)->Unit(benchmark::kMillisecond);

void PrintFigures(const bench::TRatioReporter& report) {
  report.printRatio("DrawDisplayList / bare arrays (target <= 1.15)", "BM_DrawDisplayListSolid",
                    "BM_BareVertexArrays");
  report.printRatio("1,000 labels of 20 characters / bare bitmaps (target: labels < 5 ms)",
                    "BM_GlyphAtlasLabels", "BM_BareBitmaps");
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks(argc, argv, quorix::PrintFigures);
}
