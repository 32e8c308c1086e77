// The per-pixel lighting's costs beside a bare reference in the same run, at 800 x 600 over 10,000
// cached parts (a tenth of them transparent) lit by a spot and the sun with occlusion and bloom on:
// - one frame of both lights' passes through the lighting (shadow maps, occlusion depth, occlusion
//   and blur, lit and transparent geometry, the bloom scene and its full-screen passes) against the
//   same passes with the same programs issued through raw GL, locations looked up once;
// - glow, and bloom, against the same full-screen passes (and bloom scene) issued raw.
// Run it under a display: xvfb-run -a -s "-screen 0 1280x1024x24" bench_render_gl_shading_perpixel
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/gl_bench_main.h"
#include "bench/support/gl_errors.h"
#include "platform/gl/gl_platform.h"
#include "platform/gl/pixel_format.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/gl_tools.h"
#include "render/gl/shading/gl_perpixel.h"

namespace quorix {
namespace {

// Times lighting, glow and bloom twice over one cached scene, once through the renderer's own
// classes and once through hand-issued GL, and prints the time ratios. Every benchmark starts with
// Frame(), which makes the surface current and sets the viewport and depth state; Scene(),
// Lighting() and Raw() then build their objects on first use and hand them to GL finalizers. On
// the raw side the shadow and occlusion passes fill textures that RawLit samples, while bloom and
// glow bounce an image between two half-size targets before adding it to the frame. The raw passes
// pass state to one another: each relies on the viewport, matrix mode, program and depth test the
// one before left behind.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kParts = 10000;
constexpr int kMapSize = 1024;

// The functions are taken from whichever context is current at each call, so a surface must be
// current before anything here is used; with none, currentContext() is null.
QOpenGLExtraFunctions& GL() {
  return *QOpenGLContext::currentContext()->extraFunctions();
}

IPtr<IGLSurface> Frame() {
  IPtr<IGLSurface> surface = bench::CurrentBenchSurface(kWidth, kHeight);
  // The programs go before the surface whose context made them.
  static const bool programsReleased = (AddOpenGLFinalizer(ReleaseShaderCache), true);
  (void)programsReleased;
  glViewport(0, 0, kWidth, kHeight);
  glClearDepth(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  return surface;
}

// A light whose map looks along +z and sees x moved by z.
TLightRec Light(TLightKind kind) {
  TLightRec light;
  light.init(kind);
  light.lightColor = MakeSingleRGB(1, 0.9f, 0.8f);
  light.lightCamColor = MakeSingleRGB(0.2f, 0.2f, 0.2f);
  light.lightPosition = {{0, 0, -100, 1}};
  light.lightDirection = {{0, 0, 1, 0}};
  light.lightOuterAngle = 0.5f;
  light.lightInnerAngle = 0.6f;
  MakeIdentityMatrix(light.lightMatrix);
  // Element 2 is row 0, column 2, so the map's x becomes x + z: a point at x 0.5 and z 0.2 lands
  // at 0.7. The kind has no influence on this matrix, which is why the raw side can use one map
  // matrix for both lights.
  light.lightMatrix.element(2) = 1;
  return light;
}

TRenderSettingsRec Settings() {
  TRenderSettingsRec settings;
  settings.rsQuality = rqColors;
  settings.rsFlags = {renderShaded, renderShadowMap};
  return settings;
}

// kParts boxes on a 100 x 100 grid over the view, each with a matrix of its own.
IPtr<IDisplayList> Scene() {
  // Built once and shared by the benchmarks. The finalizer empties the pointer without the
  // initialiser ever running again, so Scene() must not be called after the finalizers have run.
  static IPtr<IDisplayList> list = [] {
    IPtr<IDisplayList> l = new_display_list();
    float4x4 identity;
    MakeIdentityFloat4x4(identity);
    for (int p = 0; p < kParts; ++p) {
      float4x4 matrix;
      MakeIdentityFloat4x4(matrix);
      ScaleFloat4x4Uniform(matrix, 0.008);
      // Columns and rows are 0.02 apart and a box is 0.016 wide, so neighbours at one depth do not
      // touch. The last term cycles through the depths -0.2, 0 and 0.2. Part 1234 is column 34,
      // row 12, giving x = 0.68 - 0.99 = -0.31, y = 0.24 - 0.99 = -0.75 and z = 0.
      TranslateFloat4x4(matrix, (p % 100) / 50.0 - 0.99, (p / 100) / 50.0 - 0.99, 0.2 * ((p * 7) % 3) - 0.2);
      TGeometryMaterial material;
      material.gmMaterialInfo.miDiffuse = MakeSingleRGB(0.8f, 0.6f, 0.4f);
      // A row holds 100 parts, so the transparent ones fill whole columns 0, 10, up to 90: 1000
      // parts in all.
      if (p % 10 == 0) {
        material.gmFlags = {mfTransparent};
        material.gmMaterialInfo.miTransparency = 0.5f;
      }
      TGeometryBuffer* buffer =
          l->add(matrix, identity, material, {dlfVisible, dlfCCW}, nullptr)->add(vbQuads, {});
      buffer->_vertices->lock(6);
      // Six faces of four corners give 24 vertices a box. On the x axis with side -1 the corners
      // run (-1, 1, -1), (-1, -1, -1), (-1, -1, 1), (-1, 1, 1), which is counter-clockwise seen
      // from outside, as dlfCCW declares and as back-face culling needs.
      for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-1.0f, 1.0f}) {
          // Axis first, then the two others, the first of them flipped with the side to keep the winding.
          const auto corner = [&](float along, float a, float b) {
            std::array<float, 3> c{};
            c[static_cast<std::size_t>(axis)] = along;
            // The index wraps round, so for the z axis (2) the two others are x (0) and y (1).
            // Flipping just one of them reverses the winding for the opposite side.
            c[static_cast<std::size_t>((axis + 1) % 3)] = a * side;
            c[static_cast<std::size_t>((axis + 2) % 3)] = b;
            return half3{c[0], c[1], c[2]};
          };
          for (const half3& q :
               {corner(side, -1, -1), corner(side, 1, -1), corner(side, 1, 1), corner(side, -1, 1)}) {
            TvbVertex v;
            v.vbPosition = q;
            // With both other coordinates zero the corner lies on the axis itself, which makes it
            // the outward unit normal of the face.
            v.vbNormal = corner(side, 0, 0);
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

// ---- through the lighting ---------------------------------------------------------------------

CCgLighting& Lighting() {
  static CCgLighting* lighting = [] {
    CCgLighting* l = make<CCgLighting>();
    // The static is a plain pointer and holds nothing by itself; this reference keeps the object
    // alive between benchmarks until the finalizer gives it back.
    l->_AddRef();
    AddOpenGLFinalizer([l] { l->_Release(); });
    return l;
  }();
  return *lighting;
}

void BM_LightingFrame(benchmark::State& state) {
  Frame();
  const IPtr<IDisplayList> list = Scene();
  CCgLighting& lighting = Lighting();
  const TViewInfo view;
  // The same effects are asked for with both lights, whereas the raw frame draws bloom for the
  // spot alone and occlusion for the sun alone. A change to the effects here needs the matching
  // change in BM_RawFrame, or the ratio compares different work.
  const TEffectTuple on{true, 0.5f};
  for (auto _ : state) {
    lighting.beginFrame(kWidth, kHeight);
    for (const TLightKind kind : {lkSpotShadow, lkGOD}) {
      lighting.beginLight();
      lighting.beginPass(Light(kind), {{0, 0, -100, 1}}, {}, 1, 0);
      const IPtr<IGeometryRenderer> renderer = lighting.createRenderer(Settings());
      lighting.preprocess(on, on, list.get(), false, nullptr, nullptr);
      lighting.beginShading(Settings(), {}, {}, {}, {}, true, false);
      DrawDisplayList(list.get(), renderer.get(), nullptr, true, drawOpaque);
      lighting.endShading();
      // Runs after the opaque bodies and before the transparent ones, the place RawBloom has in
      // the raw frame.
      lighting.postprocess(on, {}, list.get(), false, nullptr, view);
      lighting.beginShading(Settings(), {}, {}, {}, {}, true, false);
      DrawDisplayList(list.get(), renderer.get(), nullptr, true, drawTransparent);
      lighting.endShading();
      lighting.endPass();
      lighting.endLight();
    }
    lighting.endFrame();
    // GL only queues commands, so without waiting here an iteration would measure their submission
    // and leave the drawing to be paid for by a later one.
    glFinish();
  }
  bench::ExpectNoGLError("the lighting's frame");
}
// The first frames compile the programs; a frame takes a few hundred milliseconds.
BENCHMARK(BM_LightingFrame)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2);

void BM_Glow(benchmark::State& state) {
  Frame();
  const IPtr<IGlow> glow = NewGlow();
  for (auto _ : state) {
    // The strength equals the alpha with which RawComposite adds its result, so both sides blend
    // the same share.
    glow->render(kWidth, kHeight, 0.5f);
    glFinish();
  }
  bench::ExpectNoGLError("the glow");
}
BENCHMARK(BM_Glow)->Unit(benchmark::kMillisecond);

void BM_Bloom(benchmark::State& state) {
  Frame();
  const IPtr<IDisplayList> list = Scene();
  const IPtr<ICachedBloom> bloom = NewBloom();
  const TViewInfo view;
  const TLightRec light = Light(lkSpotShadow);
  for (auto _ : state) {
    bloom->render(kWidth, kHeight, 0.5f, view, light, list.get(), nullptr);
    glFinish();
  }
  bench::ExpectNoGLError("the bloom");
}
BENCHMARK(BM_Bloom)->Unit(benchmark::kMillisecond);

// ---- the bare reference -----------------------------------------------------------------------

// A program compiled from the same source text, entries and defines as the shader system does.
struct TRawProgram {
  GLuint id = 0;
  // A uniform the linker dropped gives -1, which the glUniform calls silently ignore, so callers
  // can set a name that a program variant does not use. The lookup itself does not need the
  // program to be in use.
  GLint at(const char* name) const { return GL().glGetUniformLocation(id, name); }
};

GLuint CompileStage(GLenum stage, const std::string& entry, const TDefineList& defines) {
  std::vector<std::string_view> texts;
  for (const TShaderFile& file : BuiltInShaderFiles()) texts.push_back(file.text);
  // The version directive has to come before everything but comments and blanks. The stage and
  // entry defines follow, then the variant's defines, and only then the joined sources, so that
  // their conditionals see all of them. For common_vertex this defines ENTRY_common_vertex and
  // ends in a main that just calls common_vertex().
  std::string text = "#version 120\n#define ";
  text += stage == GL_VERTEX_SHADER ? "STAGE_VERTEX" : "STAGE_FRAGMENT";
  text += "\n#define ENTRY_" + entry + "\n#line 1\n";
  for (const std::string& define : defines) text += "#define " + define + "\r\n";
  text += JoinShaderFiles(texts) + "\nvoid main() { " + entry + "(); }\n";
  const GLuint shader = GL().glCreateShader(stage);
  const char* source = text.c_str();
  GL().glShaderSource(shader, 1, &source, nullptr);
  GL().glCompileShader(shader);
  GLint ok = 0;
  GL().glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::fprintf(stderr, "%s does not compile\n", entry.c_str());
    std::abort();
  }
  return shader;
}

TRawProgram Link(const std::string& vertex, const std::string& fragment, const TDefineList& defines = {}) {
  TRawProgram program{GL().glCreateProgram()};
  GL().glAttachShader(program.id, CompileStage(GL_VERTEX_SHADER, vertex, defines));
  GL().glAttachShader(program.id, CompileStage(GL_FRAGMENT_SHADER, fragment, defines));
  // Attribute locations take effect only at the next link, so both must be bound before
  // glLinkProgram. RawGeometry feeds its arrays to these same two slots whatever program is in
  // use.
  GL().glBindAttribLocation(program.id, TangentAttribute, "tangent");
  GL().glBindAttribLocation(program.id, BinormalAttribute, "binormal");
  GL().glLinkProgram(program.id);
  GLint ok = 0;
  GL().glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::fprintf(stderr, "%s and %s do not link\n", vertex.c_str(), fragment.c_str());
    std::abort();
  }
  return program;
}

GLuint NewTexture(GLint internal, GLenum format, GLenum type, int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, format, type, nullptr);
  // The default minifying filter expects mipmaps, and these textures have only level 0; left at
  // the default they would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

GLuint NewFrame(GLuint colour, GLuint depth) {
  GLuint frame = 0;
  GL().glGenFramebuffers(1, &frame);
  GL().glBindFramebuffer(GL_FRAMEBUFFER, frame);
  // A zero leaves that attachment out: shadowFrame has depth alone, aoFirstFrame and aoSecondFrame
  // have colour alone.
  if (colour) GL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
  if (depth) GL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
  if (GL().glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    std::fprintf(stderr, "an incomplete frame buffer\n");
    std::abort();
  }
  // The surface's own frame is a frame buffer too.
  GL().glBindFramebuffer(GL_FRAMEBUFFER, CurrentFrameBuffer());
  return frame;
}

// The GL objects of the reference, made once.
struct TRaw {
  TRawProgram shadow, spot, sun, ssao, blurAO, gauss, radial, preprocess, postprocess;
  GLuint shadowDepth = 0, shadowFrame = 0;
  GLuint aoDepth = 0, aoFirst = 0, aoSecond = 0, aoDepthFrame = 0, aoFirstFrame = 0, aoSecondFrame = 0;
  std::array<GLuint, 2> half{}, halfFrames{};
  GLuint halfDepth = 0, copy = 0, noise = 0, ssaoNoise = 0;
  TMatrix_4x4 shadowTexture{};

  TRaw() {
    shadow = Link("shadowmap_vertex", "shadowmap_fragment");
    // One variant serves both links and is changed in between: the spot's program adds emission,
    // the sun's reads the occlusion map. RawLit's occlusion flag therefore has to agree with the
    // program passed to it.
    TShadingVariant variant;
    variant.perspective = true;
    variant.addEmissive = true;
    spot = Link("common_vertex", "common_fragment", ShadingDefines("", variant, Light(lkSpotShadow)));
    variant.addEmissive = false;
    variant.occlusion = true;
    sun = Link("common_vertex", "common_fragment", ShadingDefines("", variant, Light(lkGOD)));
    ssao = Link("ssao_vertex", "ssao_fragment");
    blurAO = Link("ssao_blur_vertex", "ssao_blur_fragment");
    gauss = Link("glow_vertex", "glow_gauss_fragment");
    radial = Link("bloom_radial_vertex", "bloom_radial_fragment");
    preprocess = Link("glow_vertex", "glow_preprocess_fragment");
    postprocess = Link("glow_vertex", "glow_postprocess_fragment");
    shadowDepth = NewTexture(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, kMapSize, kMapSize);
    shadowFrame = NewFrame(0, shadowDepth);
    aoDepth = NewTexture(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, kWidth, kHeight);
    aoFirst = NewTexture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kWidth, kHeight);
    aoSecond = NewTexture(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kWidth, kHeight);
    // The depth pass masks colour writes, so aoFirst is attached here without being drawn to. The
    // occlusion pass writes it through aoFirstFrame, which has no depth attachment, because that
    // pass samples aoDepth and a texture must not be read while it is attached to the frame being
    // drawn.
    aoDepthFrame = NewFrame(aoFirst, aoDepth);
    aoFirstFrame = NewFrame(aoFirst, 0);
    aoSecondFrame = NewFrame(aoSecond, 0);
    halfDepth = NewTexture(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT, kWidth / 2, kHeight / 2);
    for (std::size_t i = 0; i < 2; ++i) {
      half[i] = NewTexture(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, kWidth / 2, kHeight / 2);
      // Both targets share one depth texture. Only the bloom scene needs it; the full-screen
      // passes run with the depth test off.
      halfFrames[i] = NewFrame(half[i], halfDepth);
    }
    copy = NewTexture(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, kWidth, kHeight);
    noise = GetResourceTexture(ResourceNoise)->getId();
    ssaoNoise = GetResourceTexture(ResourceSSAONoise)->getId();
    shadowTexture = MultiplyMatrices(Light(lkSpotShadow).lightMatrix, ShadowBiasMatrix);
    // Samplers on fixed units: 0 the source or shadow map, 1 the noise, 2 the occlusion map.
    for (const TRawProgram* p : {&spot, &sun}) {
      // glUniform writes to the program in use, and the program keeps the value. The units are
      // therefore set once here, and the passes only have to bind textures to them.
      GL().glUseProgram(p->id);
      GL().glUniform1i(p->at("light.shadow.sampler"), 0);
      GL().glUniform1i(p->at("noise.map.sampler"), 1);
      GL().glUniform1i(p->at("light.occlusion.sampler"), 2);
      // Unused here, but active: a cube sampler may not share a unit with the 2-D ones.
      GL().glUniform1i(p->at("material.environmentmap"), 3);
    }
    for (const TRawProgram* p : {&ssao, &radial}) {
      GL().glUseProgram(p->id);
      GL().glUniform1i(p->at("noise"), 1);
    }
    GL().glUseProgram(ssao.id);
    GL().glUniform1i(ssao.at("depth"), 0);
    GL().glUseProgram(blurAO.id);
    GL().glUniform1i(blurAO.at("ao"), 0);
    for (const TRawProgram* p : {&gauss, &radial, &preprocess, &postprocess}) {
      GL().glUseProgram(p->id);
      GL().glUniform1i(p->at("source"), 0);
    }
    GL().glUseProgram(0);
  }
};

TRaw& Raw() {
  static TRaw* raw = [] {
    // The constructor compiles programs and creates textures, so the first call needs a current
    // context; the benchmarks call Frame() before it, and outside the timed loop.
    auto* r = new TRaw;
    AddOpenGLFinalizer([r] { delete r; });
    return r;
  }();
  return *raw;
}

void LoadRowMajor(const float4x4& m) {
  // glLoadMatrixd reads columns first while the rows here are stored one after another, so the
  // matrix is transposed. The load replaces the current matrix; RawGeometry brackets it with a
  // push and a pop.
  const float4x4 columns = TransposeFloat4x4(m);
  glLoadMatrixd(&columns.rows[0].x);
}

// The entries that pass, with the arrays the program reads; material is the lit programs' per-entry
// material upload, nullptr for depth only.
template <class Material>
void RawGeometry(IDisplayList& list, bool wantTransparent, bool everything, bool tangents,
                 Material material) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  if (tangents) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL().glEnableVertexAttribArray(TangentAttribute);
    GL().glEnableVertexAttribArray(BinormalAttribute);
  }
  for (TDisplayListRec* entry : list) {
    // With everything set, wantTransparent has no effect and all entries are drawn, as the shadow,
    // occlusion depth and bloom scene passes want.
    if (!everything && entry->dlMaterial.gmFlags.contains(mfTransparent) != wantTransparent) continue;
    LoadRowMajor(entry->dlMatrix);
    // Has to come before the draw calls, since it sets the uniforms or the colour they use.
    material(*entry);
    for (TGeometryBuffer* buffer : *entry->dlBuffers) {
      // The arrays are read straight from the buffer's memory. This needs GL_ARRAY_BUFFER unbound;
      // otherwise GL would take these addresses for offsets into the bound buffer.
      const auto* data = reinterpret_cast<const std::uint8_t*>(buffer->_vertices->getData());
      glVertexPointer(3, GL_FLOAT, sizeof(TvbVertex), data);
      // The byte offsets follow from the fields before them: position 0, normal 12, texture
      // coordinates 24, tangent 24 + 8 = 32, binormal 32 + 12 = 44. They are written out by hand
      // and must change along with TvbVertex.
      glNormalPointer(GL_FLOAT, sizeof(TvbVertex), data + 12);
      if (tangents) {
        glTexCoordPointer(2, GL_FLOAT, sizeof(TvbVertex), data + 24);
        GL().glVertexAttribPointer(TangentAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(TvbVertex), data + 32);
        GL().glVertexAttribPointer(BinormalAttribute, 3, GL_FLOAT, GL_FALSE, sizeof(TvbVertex), data + 44);
      }
      glDrawArrays(GL_QUADS, 0, buffer->_vertices->getCount());
    }
  }
  // Left enabled, these arrays would also be fetched by the next depth-only draws, through
  // pointers to the last buffer drawn here.
  if (tangents) {
    GL().glDisableVertexAttribArray(BinormalAttribute);
    GL().glDisableVertexAttribArray(TangentAttribute);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glPopMatrix();
}

void RawQuad() {
  // Under identity matrices the corners from -1 to 1 cover the viewport exactly, whatever its
  // size. They run counter-clockwise, so the quad survives the back-face culling that BM_RawFrame
  // turns on. The matrices are put back and the mode ends at GL_MODELVIEW.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void Bind(GLuint unit, GLuint texture) {
  GL().glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Unit 0 is made active again because RawGlow and RawComposite bind their textures without
  // choosing a unit.
  GL().glActiveTexture(GL_TEXTURE0);
}

void RawShadowMap(TRaw& raw, IDisplayList& list) {
  GL().glBindFramebuffer(GL_FRAMEBUFFER, raw.shadowFrame);
  glViewport(0, 0, kMapSize, kMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Negative values pull the stored depths towards the light.
  glPolygonOffset(-2, -4);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // The light's matrix stands in for the projection, and RawGeometry loads each entry's matrix as
  // the modelview, so vertices go from part to scene to map.
  LoadMatrix(Light(lkSpotShadow).lightMatrix);
  GL().glUseProgram(raw.shadow.id);
  RawGeometry(list, false, true, false, [](const TDisplayListRec&) {});
  // RawGeometry leaves the mode at GL_MODELVIEW; without switching back, the pop would hit the
  // wrong stack and the light's matrix would stay as the view's projection.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GL().glBindFramebuffer(GL_FRAMEBUFFER, CurrentFrameBuffer());
  glViewport(0, 0, kWidth, kHeight);
}

void RawOcclusion(TRaw& raw, IDisplayList& list) {
  // The viewport is not set here: the occlusion textures have the window's size, and RawShadowMap
  // has restored that viewport before this runs.
  GL().glBindFramebuffer(GL_FRAMEBUFFER, raw.aoDepthFrame);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  GL().glUseProgram(0);
  RawGeometry(list, false, true, false, [](const TDisplayListRec&) {});
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  GL().glBindFramebuffer(GL_FRAMEBUFFER, raw.aoFirstFrame);
  GL().glUseProgram(raw.ssao.id);
  GL().glUniform2f(raw.ssao.at("screen_size"), kWidth, kHeight);
  GL().glUniform3f(raw.ssao.at("offset"), 0.25f, 0.5f, 0.75f);
  GL().glUniform2f(raw.ssao.at("noise_size"), 64, 64);
  Bind(0, raw.aoDepth);
  Bind(1, raw.ssaoNoise);
  RawQuad();
  // The blur reads aoFirst and writes aoSecond, the map that RawLit samples on unit 2.
  GL().glBindFramebuffer(GL_FRAMEBUFFER, raw.aoSecondFrame);
  GL().glUseProgram(raw.blurAO.id);
  GL().glUniform2f(raw.blurAO.at("screen_size"), kWidth, kHeight);
  Bind(0, raw.aoFirst);
  RawQuad();
  GL().glUseProgram(0);
  glEnable(GL_DEPTH_TEST);
  GL().glBindFramebuffer(GL_FRAMEBUFFER, CurrentFrameBuffer());
}

void RawLit(TRaw& raw, const TRawProgram& program, IDisplayList& list, bool transparent, bool occlusion) {
  const TLightRec light = Light(occlusion ? lkGOD : lkSpotShadow);
  GL().glUseProgram(program.id);
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(raw.shadowTexture.element(i));
  // The elements are stored row by row, so GL_TRUE has GL transpose them on upload.
  GL().glUniformMatrix4fv(program.at("transform.textureMatrix"), 1, GL_TRUE, matrix);
  // Locations are looked up once per pass, outside the loop over the entries, so the 10,000
  // material uploads cost only the glUniform calls.
  const GLint material[] = {program.at("material.ambient"), program.at("material.diffuse"),
                            program.at("material.specular"), program.at("material.emission")};
  const GLint exponent = program.at("material.exponent"), proportion = program.at("material.proportion");
  const GLint body = program.at("material.light");
  GL().glUniform3f(program.at("light.color"), light.lightColor.r, light.lightColor.g, light.lightColor.b);
  GL().glUniform4f(program.at("light.position"), 0, 0, -100, 1);
  GL().glUniform4f(program.at("light.direction"), 0, 0, 1, 0);
  GL().glUniform1f(program.at("light.outerAngle"), light.lightOuterAngle);
  GL().glUniform1f(program.at("light.innerAngle"), light.lightInnerAngle);
  GL().glUniform2f(program.at("light.shadow.texelSize"), 1.0f / kMapSize, 1.0f / kMapSize);
  GL().glUniform2f(program.at("noise.map.texelSize"), 1.0f / 64, 1.0f / 64);
  GL().glUniform2f(program.at("noise.offset"), 0.25f, 0.5f);
  GL().glUniform1f(program.at("noise.scale"), 0.005f);
  GL().glUniform4f(program.at("eyePosition"), 0, 0, -100, 1);
  Bind(0, raw.shadowDepth);
  Bind(1, raw.noise);
  if (occlusion) {
    Bind(2, raw.aoSecond);
    GL().glUniform1f(program.at("light.occlusionscale"), 0.5f);
  }
  if (transparent) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent bodies are still tested against the opaque depths but write none, so they do not
    // hide one another.
    glDepthMask(GL_FALSE);
  }
  RawGeometry(list, transparent, false, true, [&](const TDisplayListRec& entry) {
    const TMaterialInfo& info = entry.dlMaterial.gmMaterialInfo;
    const float alpha = 1 - info.miTransparency;
    GL().glUniform4f(material[0], info.miAmbient.r, info.miAmbient.g, info.miAmbient.b, alpha);
    GL().glUniform4f(material[1], info.miDiffuse.r, info.miDiffuse.g, info.miDiffuse.b, alpha);
    GL().glUniform4f(material[2], info.miSpecular.r, info.miSpecular.g, info.miSpecular.b, 1);
    GL().glUniform4f(material[3], info.miEmission.r, info.miEmission.g, info.miEmission.b, alpha);
    GL().glUniform1f(exponent, info.miExponent);
    GL().glUniform1f(proportion, info.miProportion);
    GL().glUniform3f(body, 0, 0, 0);
  });
  if (transparent) {
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // The next frame draws into the shadow and occlusion textures again, so they are not left bound
  // as sources.
  Bind(2, 0);
  Bind(1, 0);
  Bind(0, 0);
  GL().glUseProgram(0);
}

// One pass of program from the half-size target last written (source; -1 the frame's copy) into
// the other; gives the target written.
int RawHalfPass(TRaw& raw, const TRawProgram& program, int source) {
  // Source 0 goes to target 1, while 1 and -1 go to target 0, so a pass does not read the texture
  // it writes. The caller sets the half-size viewport and the program's other uniforms beforehand.
  const int target = source == 0 ? 1 : 0;
  GL().glBindFramebuffer(GL_FRAMEBUFFER, raw.halfFrames[static_cast<std::size_t>(target)]);
  GL().glUseProgram(program.id);
  Bind(0, source < 0 ? raw.copy : raw.half[static_cast<std::size_t>(source)]);
  RawQuad();
  return target;
}

int RawBlur(TRaw& raw, int source) {
  GL().glUseProgram(raw.gauss.id);
  const GLint step = raw.gauss.at("step");
  // Each round blurs one texel step vertically (1/300) and then horizontally (1/400). Ten passes
  // are an even number, so a source of 0 or 1 comes back as the same index.
  for (int i = 0; i < 5; ++i) {
    GL().glUseProgram(raw.gauss.id);
    GL().glUniform2f(step, 0, 1.0f / (kHeight / 2));
    source = RawHalfPass(raw, raw.gauss, source);
    GL().glUseProgram(raw.gauss.id);
    GL().glUniform2f(step, 1.0f / (kWidth / 2), 0);
    source = RawHalfPass(raw, raw.gauss, source);
  }
  return source;
}

void RawComposite(TRaw& raw, int source) {
  GL().glBindFramebuffer(GL_FRAMEBUFFER, CurrentFrameBuffer());
  GL().glUseProgram(0);
  glViewport(0, 0, kWidth, kHeight);
  glEnable(GL_BLEND);
  // Adds to the frame instead of replacing it. The alpha of 0.5 set below scales the texture, so a
  // texel of 0.4 raises the pixel by 0.2.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, raw.half[static_cast<std::size_t>(source)]);
  glColor4f(1, 1, 1, 0.5f);
  RawQuad();
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void RawBloom(TRaw& raw, IDisplayList& list) {
  GL().glBindFramebuffer(GL_FRAMEBUFFER, raw.halfFrames[0]);
  glViewport(0, 0, kWidth / 2, kHeight / 2);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  RawGeometry(list, false, true, false, [](const TDisplayListRec& entry) {
    // No program is in use at this point, as RawLit and RawComposite both end with program 0, so
    // this fixed-function colour takes effect: black, covering less the more transparent the body.
    glColor4f(0, 0, 0, 1 - entry.dlMaterial.gmMaterialInfo.miTransparency);
  });
  glDisable(GL_BLEND);
  // The scene's depths are still attached to both half-size targets. A quad at z 0 has depth 0.5
  // and would be rejected wherever a box at z -0.2 had left about 0.4.
  glDisable(GL_DEPTH_TEST);
  // The scene was drawn into target 0, so the blur starts there and returns 0; the radial pass
  // moves the image to 1, the second blur returns 1, and that one is composited.
  int source = RawBlur(raw, 0);
  GL().glUseProgram(raw.radial.id);
  GL().glUniform2f(raw.radial.at("light_pos"), 0.5f, 0.5f);
  GL().glUniform1f(raw.radial.at("light_distance"), 100);
  GL().glUniform1f(raw.radial.at("strength"), 0.5f);
  GL().glUniform2f(raw.radial.at("noise_pixel_size"), 1.0f / 64, 1.0f / 64);
  GL().glUniform2f(raw.radial.at("source_pixel_size"), 1, 0.75f);
  Bind(1, raw.noise);
  source = RawHalfPass(raw, raw.radial, source);
  Bind(1, 0);
  source = RawBlur(raw, source);
  RawComposite(raw, source);
  glEnable(GL_DEPTH_TEST);
}

void RawGlow(TRaw& raw) {
  glBindTexture(GL_TEXTURE_2D, raw.copy);
  // The frame cannot be sampled while it is being drawn to, so it is first copied into the storage
  // allocated once in TRaw.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kWidth, kHeight);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, kWidth / 2, kHeight / 2);
  // The -1 selects the copy as source and writes target 0; the blur returns 0, the postprocess
  // pass writes 1, and target 1 is composited.
  int source = RawHalfPass(raw, raw.preprocess, -1);
  source = RawBlur(raw, source);
  source = RawHalfPass(raw, raw.postprocess, source);
  RawComposite(raw, source);
  glEnable(GL_DEPTH_TEST);
}

void BM_RawFrame(benchmark::State& state) {
  Frame();
  const IPtr<IDisplayList> list = Scene();
  TRaw& raw = Raw();
  // Set for this benchmark alone and turned off after the loop, so that later benchmarks do not
  // inherit it.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  for (auto _ : state) {
    // The spot: its map, the lit bodies, the bloom, the transparent bodies.
    RawShadowMap(raw, *list);
    RawLit(raw, raw.spot, *list, false, false);
    RawBloom(raw, *list);
    RawLit(raw, raw.spot, *list, true, false);
    // The sun: its map, the occlusion, the lit and the transparent bodies.
    RawShadowMap(raw, *list);
    // The sun's map was drawn afresh just before, though its matrix equals the spot's, so the
    // frame bears the cost of two shadow maps, one for each light.
    RawOcclusion(raw, *list);
    RawLit(raw, raw.sun, *list, false, true);
    RawLit(raw, raw.sun, *list, true, true);
    glFinish();
  }
  bench::ExpectNoGLError("the raw frame");
  glDisable(GL_CULL_FACE);
}
BENCHMARK(BM_RawFrame)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2);

void BM_RawGlow(benchmark::State& state) {
  Frame();
  TRaw& raw = Raw();
  for (auto _ : state) {
    RawGlow(raw);
    glFinish();
  }
  bench::ExpectNoGLError("the raw glow");
}
BENCHMARK(BM_RawGlow)->Unit(benchmark::kMillisecond);

void BM_RawBloom(benchmark::State& state) {
  Frame();
  const IPtr<IDisplayList> list = Scene();
  TRaw& raw = Raw();
  for (auto _ : state) {
    RawBloom(raw, *list);
    glFinish();
  }
  bench::ExpectNoGLError("the raw bloom");
}
BENCHMARK(BM_RawBloom)->Unit(benchmark::kMillisecond);

void PrintFigures(const bench::TRatioReporter& report) {
  // The names must match the registered functions exactly; the first is divided by the second, so
  // 300 ms against 200 ms would give 1.5.
  report.printRatio("lit passes of a spot and the sun / raw GL (target <= 1.5)", "BM_LightingFrame",
                    "BM_RawFrame");
  report.printRatio("Glow / raw GL (target <= 1.3)", "BM_Glow", "BM_RawGlow");
  report.printRatio("Bloom / raw GL (target <= 1.3)", "BM_Bloom", "BM_RawBloom");
}

}  // namespace
}  // namespace quorix

int main(int argc, char** argv) {
  return quorix::bench::RunGLBenchmarks(argc, argv, quorix::PrintFigures);
}
