// Drawing costs of a frame, each beside its bare OpenGL reference in the same run: the display-list
// loop with the solid renderer over 10,000 entries of 100 triangles against a bare vertex-array
// loop over the same buffers and matrices, and 1,000 labels of 20 characters (each on its plate,
// through the label renderer, and as bare texts of a font) against the same number of glyph-sized
// bitmaps drawn directly, and against the pixels no draw of them can leave out: their plates and
// frames as one glBegin of blended quads laid out beforehand.
// Run it under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_draw_draw
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/support/gl_bench_main.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/gl_draw_labels.h"
#include "render/gl/draw/gl_font.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

constexpr int kSize = 512;
constexpr int kEntries = 10000;
constexpr int kTriangles = 100;
// The texts' frame: the editor's, where 1,000 labels lie on 8 columns and 125 rows.
constexpr int kTextWidth = 1280, kTextHeight = 1024;
constexpr int kLabels = 1000;

IPtr<IGLSurface> Frame(int width = kSize, int height = kSize) {
  IPtr<IGLSurface> surface = bench::CurrentBenchSurface(kTextWidth, kTextHeight);
  glViewport(0, 0, width, height);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return surface;
}

TPoint LabelPosition(int label) {
  return {80 + (label % 8) * 160, 12 + (label / 8) * 8};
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
  glOrtho(0, kTextWidth, kTextHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void BM_BareBitmaps(benchmark::State& state) {
  Frame(kTextWidth, kTextHeight);
  Ortho2D();
  // The bitmaps of a 10-point font's glyphs: about 8 x 10 pixels.
  const std::vector<GLubyte> bits(4 * 10, 0x5A);
  for (auto _ : state) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int label = 0; label < kLabels; ++label) {
      // Where the label's text starts: 20 glyphs of 8 pixels centred on its position.
      glRasterPos2i(LabelPosition(label).X - 80, LabelPosition(label).Y + 5);
      for (int c = 0; c < 20; ++c) glBitmap(8, 10, 0, 0, 8, 0, bits.data());
    }
    glFinish();
  }
}
BENCHMARK(BM_BareBitmaps)->Unit(benchmark::kMillisecond);

// Each label its own text of 20 characters, as the parts of a project have.
std::string LabelText(int label) {
  const std::string number = std::to_string(label);
  return "Шкаф навесной " + std::string(3 - number.size(), '0') + number + " мм";
}

void BM_TextLabels(benchmark::State& state) {
  Frame(kTextWidth, kTextHeight);
  Ortho2D();
  const IPtr<ITextLabels> labels = make<CList<TTextLabelRec>>();
  for (int label = 0; label < kLabels; ++label) {
    TTextLabelRec rec;
    rec.labelPosition = LabelPosition(label);
    rec.labelText = LabelText(label);
    rec.labelSelected = label % 10 == 0;
    labels->add(rec);
  }
  const IPtr<ITextLabelRenderer> renderer = NewTextLabelRenderer();
  for (auto _ : state) {
    renderer->draw(labels.get(), "DejaVu Sans", 10, 96, MakeSingleRGBA(0, 0, 0, 0.8f),
                   MakeSingleRGBA(1, 0, 0, 0.8f));
    glFinish();
  }
}
BENCHMARK(BM_TextLabels)->Unit(benchmark::kMillisecond);

// What the labels must fill whatever draws them: each label's plate and its frame's four strips,
// blended, as one glBegin of quads laid out before the timing. The texts come on top of these.
void BM_BarePlates(benchmark::State& state) {
  Frame(kTextWidth, kTextHeight);
  Ortho2D();
  IPtr<IGLFont> fonts[2] = {NewGLFont(), NewGLFont()};
  for (int f = 0; f < 2; ++f) {
    fonts[f]->setFace("DejaVu Sans");
    fonts[f]->setHeight(10 - 2 * f);
    fonts[f]->setResolution(96);
    fonts[f]->setBold(f == 0);
  }
  std::vector<TRect> plates;
  for (int label = 0; label < kLabels; ++label) {
    TTextLabelRec rec;
    rec.labelPosition = LabelPosition(label);
    rec.labelText = LabelText(label);
    const TRect u = LayoutTextLabel(*fonts[0], *fonts[1], rec).plate;
    plates.push_back({u.Left - 1, u.Top - 1, u.Right + 1, u.Bottom + 1});
    plates.push_back({u.Left - 2, u.Top - 2, u.Right + 2, u.Top - 1});
    plates.push_back({u.Left - 2, u.Bottom + 1, u.Right + 2, u.Bottom + 2});
    plates.push_back({u.Left - 2, u.Top - 1, u.Left - 1, u.Bottom + 1});
    plates.push_back({u.Right + 1, u.Top - 1, u.Right + 2, u.Bottom + 1});
  }
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (auto _ : state) {
    glBegin(GL_QUADS);
    for (const TRect& r : plates) {
      glColor4f(1, 1, 1, 0.8f);
      glVertex2i(r.Left, r.Top);
      glVertex2i(r.Right, r.Top);
      glVertex2i(r.Right, r.Bottom);
      glVertex2i(r.Left, r.Bottom);
    }
    glEnd();
    glFinish();
  }
  glDisable(GL_BLEND);
  std::int64_t pixels = 0;
  for (const TRect& r : plates) pixels += std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
  state.counters["pixels"] = static_cast<double>(pixels);
  state.counters["screens"] = static_cast<double>(pixels) / (kTextWidth * kTextHeight);
}
BENCHMARK(BM_BarePlates)->Unit(benchmark::kMillisecond);

void BM_FontTexts(benchmark::State& state) {
  Frame(kTextWidth, kTextHeight);
  Ortho2D();
  const IPtr<IGLFont> font = NewGLFont();
  font->setFace("DejaVu Sans");
  font->setHeight(10);
  font->setResolution(96);
  std::vector<std::string> texts;
  for (int label = 0; label < kLabels; ++label) texts.push_back(LabelText(label));
  for (auto _ : state) {
    for (int label = 0; label < kLabels; ++label)
      font->textOut(LabelPosition(label).X - 80, LabelPosition(label).Y - 6, texts[label]);
    glFinish();
  }
}
BENCHMARK(BM_FontTexts)->Unit(benchmark::kMillisecond);

void PrintFigures(const bench::TRatioReporter& report) {
  report.printRatio("DrawDisplayList / bare arrays (target <= 1.15)", "BM_DrawDisplayListSolid",
                    "BM_BareVertexArrays");
  report.printRatio("1,000 labels of 20 characters / bare bitmaps (target: labels < 5 ms)", "BM_TextLabels",
                    "BM_BareBitmaps");
  report.printRatio("1,000 labels / their plates alone, filled bare", "BM_TextLabels", "BM_BarePlates");
  report.printRatio("1,000 texts of 20 characters, each on its own / bare bitmaps", "BM_FontTexts",
                    "BM_BareBitmaps");
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks(argc, argv, quorix::PrintFigures);
}
