// The 3-D text tool's Apply on a 100-character text in DejaVu Sans: outlines and mesh with a cold
// glyph cache (a new font object, to meet: 50 ms) and with a warm one (16 ms); and the glyph
// extraction alone against a bare FreeType load and decompose of the same glyphs in the same run
// (to meet: at most twice the reference).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <set>
#include <string>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "plugins/builtin/text3d/geometry/edit_text_font.h"
#include "plugins/builtin/text3d/geometry/edit_text_mesh.h"
#include "scene/meshes/pimp_structure_mesh.h"

namespace {

using namespace quorix;

constexpr const char* DejaVuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const std::string& Text() {
  static const std::string text =
      "The quick brown fox jumps over the lazy dog.\r\nPACK MY BOX WITH FIVE DOZEN LIQUOR JUGS, 0123456789 "
      "@&";
  return text;
}

IPtr<CFont> DejaVu() {
  IPtr<CFont> font = make<CFont>();
  font->setFace("DejaVu Sans");
  font->setPrecision(5);
  return font;
}

void TextApplyCold(benchmark::State& state) {
  const IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  for (auto _ : state) build_text_mesh(*mesh, DejaVu()->getOutlines(Text(), 1), 0.05);
  state.counters["characters"] = double(Text().size());
  state.counters["vertices"] = mesh->getVertexCount();
}
BENCHMARK(TextApplyCold)->Unit(benchmark::kMillisecond);

void TextApplyWarm(benchmark::State& state) {
  const IPtr<IProgressiveMesh> mesh = make<CMeshProxy>();
  const IPtr<CFont> font = DejaVu();
  font->getOutlines(Text(), 1);
  for (auto _ : state) build_text_mesh(*mesh, font->getOutlines(Text(), 1), 0.05);
}
BENCHMARK(TextApplyWarm)->Unit(benchmark::kMillisecond);

// The reference walks each outline with FreeType's decomposer, sampling each conic at the same
// six points the font takes.
struct TWalk {
  FT_Vector at{};
  std::vector<float2> points;
};

int MoveTo(const FT_Vector* to, void* user) {
  auto& walk = *static_cast<TWalk*>(user);
  walk.at = *to;
  walk.points.push_back({double(to->x), double(to->y)});
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  return MoveTo(to, user);
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto& walk = *static_cast<TWalk*>(user);
  for (int k = 0; k <= 5; ++k) {
    const double t = k / 5.0, a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
    walk.points.push_back(
        {a * walk.at.x + b * control->x + c * to->x, a * walk.at.y + b * control->y + c * to->y});
  }
  walk.at = *to;
  return 0;
}
int CubicTo(const FT_Vector*, const FT_Vector*, const FT_Vector* to, void* user) {
  return MoveTo(to, user);
}

void GlyphExtraction(benchmark::State& state) {
  const std::u32string characters = DecodeOutlineText(Text());
  const std::set<char32_t> distinct(characters.begin(), characters.end());
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, DejaVuFile, 0, &face) != 0) {
    state.SkipWithError("DejaVu Sans cannot be read");
    return;
  }
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  bench::TRatioTimer timer;
  for (auto _ : state) {
    state.PauseTiming();
    const IPtr<CFont> font = DejaVu();
    font->metrics();  // the face opened, the cache empty
    state.ResumeTiming();
    timer.startFigure();
    for (const char32_t c : distinct) benchmark::DoNotOptimize(font->glyph_of(c)->_width);
    timer.startReference();
    for (const char32_t c : distinct) {
      TWalk walk;
      if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
      benchmark::DoNotOptimize(walk.points.data());
    }
    timer.stop(state);
  }
  timer.report(state, "glyphs_ms", "decompose_ms");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(GlyphExtraction)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
