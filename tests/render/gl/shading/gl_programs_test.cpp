// Our GLSL programs: every pair the effects bind compiles and links for the defines that matter,
// reads the parameters under the names and kinds the effects send, and computes what it is for.
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <array>
#include <string>
#include <vector>

#include "render/gl/platform/gl_tools.h"
#include "render/gl/shading/gl_shadowmap.h"
#include "render/gl/shading/shader_test_support.h"
#include "support/gl_full_quad.h"

namespace quorix {
namespace {

// No files in the program folder: the programs as the build embedded them.
class Programs : public testing::TShaderTest {
 protected:
  // Both stages are fetched from the fixture's cache with one and the same define list, so a
  // switch that adds a varying to the vertex shader also adds it to the fragment shader. The pair
  // test guards this call and the later bind() together, since it counts an ECgError from either
  // as a failure of the pair.
  IPtr<IShaderCombo> combo(const std::string& vertex, const std::string& fragment,
                           const TDefineList& defines) {
    return make<CShaderCombo>(_cache->getVertexShader(vertex, defines),
                              _cache->getFragmentShader(fragment, defines));
  }

  // The names among those given that the bound program does not read.
  static std::vector<std::string> Unread(const std::vector<std::string>& names) {
    // The names are looked up in whatever program is in use at this moment, so a combo must be
    // bound before the call. With none bound the program is 0, every lookup fails and all the
    // names come back as unread.
    auto* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    std::vector<std::string> unread;
    // A location of -1 means the linked program has no active uniform of that name. That covers a
    // misspelt name, and also a uniform that is declared but dropped because it has no effect on
    // the result.
    for (const auto& name : names)
      if (gl->glGetUniformLocation(static_cast<GLuint>(program), name.c_str()) < 0) unread.push_back(name);
    return unread;
  }
};

// One row of the pair table. The uniforms of both stages share one namespace once linked, so a row
// doesn't say which stage reads a name.
struct TPair {
  const char* vertex;
  const char* fragment;
  TDefineList defines;
  // Names that must be active, not a full inventory: a uniform the program reads beyond these goes
  // unreported. An empty list leaves the row checking only that the pair compiles, links and
  // binds.
  std::vector<std::string> reads;
};

// The surface switches shared by the two heaviest rows of the pair table, one for a spot light and
// one for the sun. Each row adds its own light switches through With.
const TDefineList kSurface = {"def_decals",   "def_normalmaps",   "def_environmentmaps",
                              "def_emissive", "def_add_emissive", "def_perspective"};

// The first list is taken by value, so extending it leaves kSurface as it was for the next row.
// Order is kept and duplicates are not removed.
TDefineList With(TDefineList list, const TDefineList& more) {
  list.insert(list.end(), more.begin(), more.end());
  return list;
}

// The material side of what a program built with the kSurface switches must read. Most of these
// names depend on a switch, so a row with fewer switches lists its names by hand instead of
// joining this set.
const std::vector<std::string> kMaterial = {"material.ambient",
                                            "material.diffuse",
                                            "material.specular",
                                            "material.emission",
                                            "material.exponent",
                                            "material.proportion",
                                            "material.light",
                                            "material.decal",
                                            "material.normalmap",
                                            "material.normalmapscale",
                                            "material.environmentmap",
                                            "material.environmentmapscale",
                                            "emissive",
                                            "eyePosition",
                                            "transform.reflectionMatrix"};

// Works on a copy of its first argument as With does, which lets several rows extend the constant
// kMaterial.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Rows run from the bare program to the full sets of switches, because a uniform can vanish, or
// two switches clash, in one combination and not in another. Only building, binding and names are
// checked here; the tests below draw with some of these programs and check the pixels.
TEST_F(Programs, EveryPairLinksAndReadsTheNamesTheEffectsSend) {
  const std::vector<TPair> pairs = {
      {"common_vertex", "common_fragment", {}, {"light.color", "light.position", "material.diffuse"}},
      {"common_vertex", "common_fragment", {"def_perspective"}, {"eyePosition"}},
      {"common_vertex", "common_fragment", With(kSurface, {"def_spot", "def_mirror", "def_gobo"}),
       Join(kMaterial, {"transform.textureMatrix", "clipPlane", "light.color", "light.position",
                        "light.direction", "light.outerAngle", "light.innerAngle", "light.gobo.sampler",
                        "light.shadow.sampler", "light.shadow.texelSize", "noise.map.sampler",
                        "noise.map.texelSize", "noise.offset", "noise.scale"})},
      {"common_vertex", "common_fragment", With(kSurface, {"def_god", "def_sun", "def_cam", "def_ssao"}),
       Join(kMaterial, {"transform.textureMatrix", "light.color", "light.direction", "light.shadow.sampler",
                        "light.occlusionscale", "light.occlusion.sampler", "screen_size", "camLight.position",
                        "camLight.color", "noise.scale"})},
      {"common_vertex", "common_fragment", {"def_god", "def_cam"}, {"camLight.position", "camLight.color"}},
      {"common_vertex",
       "common_fragment",
       {"def_god", "def_sun", "def_mirror"},
       {"light.direction", "clipPlane"}},
      {"common_vertex", "common_fragment", {"def_gobo"}, {"light.gobo.sampler", "transform.textureMatrix"}},
      {"shadowmap_vertex", "shadowmap_fragment", {}, {}},
      {"ssao_vertex", "ssao_fragment", {}, {"depth", "screen_size", "offset", "noise", "noise_size"}},
      {"ssao_blur_vertex", "ssao_blur_fragment", {}, {"screen_size", "ao"}},
      {"glow_vertex", "glow_gauss_fragment", {}, {"source", "step"}},
      {"glow_vertex", "glow_preprocess_fragment", {}, {"source"}},
      {"glow_vertex", "glow_postprocess_fragment", {}, {"source"}},
      {"bloom_radial_vertex",
       "bloom_radial_fragment",
       {},
       {"source", "noise", "noise_pixel_size", "source_pixel_size", "light_pos", "light_distance",
        "strength"}},
  };
  for (const auto& pair : pairs) {
    std::string defines;
    for (const auto& define : pair.defines) defines += define + " ";
    // The defines belong in the trace because several rows share the same fragment shader and
    // differ in nothing else that a failure message would show.
    SCOPED_TRACE(std::string(pair.fragment) + " with " + defines);
    IPtr<IShaderCombo> program;
    try {
      program = combo(pair.vertex, pair.fragment, pair.defines);
      program->bind();
    } catch (const ECgError& error) {
      // A program that does not build is recorded as a failure without ending the test, so one run
      // reports every broken pair. The name check is skipped for it, as there is no usable program
      // to ask.
      ADD_FAILURE() << error.getMessage();
      continue;
    }
    // Comparing with an empty list instead of testing for emptiness makes the failure message
    // print the missing names.
    EXPECT_EQ(Unread(pair.reads), std::vector<std::string>());
    program->unbind();
  }
}

TEST_F(Programs, TheLightsOwnBodyShowsItsGlowAndNothingLitStaysBlack) {
  const auto program = combo("common_vertex", "common_fragment", {});
  const auto fragment = program->getFragmentShader();
  fragment->setParameter("material.diffuse", TCgParameter(TCgVector4f{1, 1, 1, 1}));
  // light.color is never set in this test. GLSL uniforms start at zero after linking, so the light
  // adds nothing and material.light is the only possible source of colour.
  fragment->setParameter("material.light", TCgParameter(TCgVector3f{0, 0, 0}));
  program->bind();
  // No light colour and no glow: black whatever the geometry.
  auto pixel = testing::DrawFullQuad();
  EXPECT_LE(pixel[0] + pixel[1] + pixel[2], 3);
  fragment->setParameter("material.light", TCgParameter(TCgVector3f{0, 1, 0}));
  // bind() was enough for the values set before it, but this one changed while the program was
  // already bound, so update() passes it on before the next draw.
  program->update();
  pixel = testing::DrawFullQuad();
  // The glow must arrive unmixed: full green, no red, and an opaque alpha even though no light
  // falls on the surface.
  EXPECT_LE(pixel[0], 1);
  EXPECT_GE(pixel[1], 254);
  EXPECT_EQ(pixel[3], 255);
  program->unbind();
}

// Stands for no mirroring where a program reads transform.reflectionMatrix. Left unset, that
// uniform would be all zeros and would collapse each point it transforms.
const TMatrix_4x4 kIdentity{{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};

TEST_F(Programs, AMirrorImageDropsWhatLiesBehindItsPlane) {
  const auto program = combo("common_vertex", "common_fragment", {"def_mirror"});
  const auto fragment = program->getFragmentShader();
  fragment->setParameter("material.light", TCgParameter(TCgVector3f{1, 1, 1}));
  // The clip test takes the plane's product with the point, and a point is dropped only when the
  // result is negative. The zero plane gives 0 for each point, so it works as no clipping at all.
  fragment->setParameter("clipPlane", TCgParameter(TVector_4{0, 0, 0, 0}));
  program->getVertexShader()->setParameter("transform.reflectionMatrix", TCgParameter(kIdentity));
  program->bind();
  // A zero plane keeps everything.
  EXPECT_GE(testing::DrawFullQuad()[0], 254);
  // The quad lies at z = 0: behind a plane facing z with offset -1.
  fragment->setParameter("clipPlane", TCgParameter(TVector_4{0, 0, 1, -1}));
  // For a point (x, y, 0, 1) the plane gives 0 * x + 0 * y + 1 * 0 - 1 = -1, so the whole quad is
  // dropped. The glow is still white, so a black pixel can only come from the clipping.
  program->update();
  EXPECT_EQ(testing::DrawFullQuad()[0], 0);
  program->unbind();
}

// A depth texture of those texels, size x size.
GLuint DepthTexture(const std::vector<float>& texels, GLsizei size) {
  // The caller owns the returned name and must delete it. The vector must hold size * size floats,
  // ordered row by row from the bottom of the texture.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps, and with a single level uploaded the texture
  // would be incomplete and not sample as intended. Nearest filtering also keeps the given depths
  // exact, with no blend between covered and open texels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Shadow lookups near the border may step past it. Clamping repeats the edge texel, where the
  // default wrapping would fetch depth from the opposite side of the map.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

// A 4 x 4 depth texture of one depth.
GLuint DepthTexture(float depth) {
  // Sixteen equal texels make the result independent of where the lookup lands, so only the depth
  // comparison is tested.
  return DepthTexture(std::vector<float>(16, depth), 4);
}

// Reads the frame buffer as the last draw left it, with y counted from the bottom. The tests use
// it where one draw must be checked at several pixels, or at a pixel of their choice.
int RedAt(int x, int y) {
  std::array<GLubyte, 4> pixel{};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel[0];
}

// The full-screen quad lies at z = 0 facing +z; the map's depth there is 0.5.
TEST_F(Programs, ASpotLightsItsConeUnlessTheShadowMapHidesIt) {
  // The bias matrix maps the quad's z = 0 to 0.5 * 0 + 0.5 = 0.5. Against a stored 1 nothing lies
  // nearer to the light and the quad is lit; against 0.25 something does and it is in shadow.
  const GLuint open = DepthTexture(1), covered = DepthTexture(0.25f);
  const auto program = combo("common_vertex", "common_fragment", {"def_spot"});
  const auto vertex = program->getVertexShader();
  const auto fragment = program->getFragmentShader();
  vertex->setParameter("transform.reflectionMatrix", TCgParameter(kIdentity));
  vertex->setParameter("transform.textureMatrix", TCgParameter(ShadowBiasMatrix));
  fragment->setParameter("material.diffuse", TCgParameter(TCgVector4f{1, 1, 1, 1}));
  fragment->setParameter("light.color", TCgParameter(TCgVector3f{1, 1, 1}));
  fragment->setParameter("light.position", TCgParameter(TVector_4{0, 0, 1, 1}));
  fragment->setParameter("light.direction", TCgParameter(TVector_4{0, 0, -1, 0}));
  // Both limits are cosines, which is why the inner one is the larger: 0.9 is about 26 degrees off
  // the axis and 0.95 about 18.
  fragment->setParameter("light.outerAngle", TCgParameter(0.9f));
  fragment->setParameter("light.innerAngle", TCgParameter(0.95f));
  fragment->setParameter("light.shadow.texelSize", TCgParameter(TCgVector2d{0.25, 0.25}));
  program->bind();
  // Samplers are set on the bound program and followed by update() before each draw. Swapping only
  // this texture later keeps the rest of the setup equal, so the change in the result is due to
  // the shadow map alone.
  fragment->setSampler("light.shadow.sampler", open);
  program->update();
  testing::DrawFullQuad();
  // With eight pixels across, the centre of pixel 4 lies at 0.125, so the ray from the light at
  // height 1 has a cosine of about 0.98, inside the inner limit. Pixel (0, 0) lies at (-0.875,
  // -0.875), with a cosine of about 0.63, below the outer limit.
  EXPECT_GE(RedAt(4, 4), 240);  // straight below the light
  EXPECT_EQ(RedAt(0, 0), 0);    // 50 degrees off its axis, outside the cone
  fragment->setSampler("light.shadow.sampler", covered);
  program->update();
  testing::DrawFullQuad();
  EXPECT_EQ(RedAt(4, 4), 0);
  program->unbind();
  const GLuint textures[] = {open, covered};
  glDeleteTextures(2, textures);
}

// A mirror image comes reflected on the modelview (here x to -x, with the faces turned as the
// mirror drawer turns them) and is lit by the light as the lighting reflects it, while its shadow
// lookup and clip test take the real point: the pixel at the left edge of the screen shows the
// real point at x = 1.
TEST_F(Programs, AMirrorImageIsLitInTheImageAndShadowedAtItsRealPoint) {
  // This matrix is its own inverse, so the same one can reflect the modelview and, as
  // transform.reflectionMatrix, lead an image point back to the real one.
  const TMatrix_4x4 reflection{{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}};
  std::vector<float> texels(16, 1);  // open, but covered on the map's left half
  // i % 4 is the column, so columns 0 and 1 of each row are covered. Those are the texture
  // coordinates below 0.5, which the bias matrix assigns to real points with negative x.
  for (std::size_t i = 0; i < texels.size(); ++i)
    if (i % 4 < 2) texels[i] = 0.25f;
  const GLuint open = DepthTexture(1), halfCovered = DepthTexture(texels, 4);
  const auto program = combo("common_vertex", "common_fragment", {"def_spot", "def_mirror"});
  const auto vertex = program->getVertexShader();
  const auto fragment = program->getFragmentShader();
  vertex->setParameter("transform.reflectionMatrix", TCgParameter(reflection));
  vertex->setParameter("transform.textureMatrix", TCgParameter(ShadowBiasMatrix));
  fragment->setParameter("material.diffuse", TCgParameter(TCgVector4f{1, 1, 1, 1}));
  fragment->setParameter("light.color", TCgParameter(TCgVector3f{1, 1, 1}));
  // The real light at (1, 0, 0.3), reflected; a cone wide open.
  fragment->setParameter("light.position", TCgParameter(TVector_4{-1, 0, 0.3, 1}));
  fragment->setParameter("light.direction", TCgParameter(TVector_4{0, 0, -1, 0}));
  // A cosine of -1 is 180 degrees, so no direction falls outside the cone and brightness differs
  // only through the angle of the light and the shadow.
  fragment->setParameter("light.outerAngle", TCgParameter(-1.0f));
  fragment->setParameter("light.innerAngle", TCgParameter(-0.99f));
  fragment->setParameter("light.shadow.texelSize", TCgParameter(TCgVector2d{0.25, 0.25}));
  fragment->setParameter("clipPlane", TCgParameter(TVector_4{0, 0, 0, 0}));
  glMatrixMode(GL_MODELVIEW);
  MultMatrix(reflection);
  // A reflection reverses the winding of faces on the screen. Counting clockwise faces as front
  // keeps the quad facing the light as it did before the reflection.
  glFrontFace(GL_CW);
  program->bind();
  fragment->setSampler("light.shadow.sampler", open);
  program->update();
  testing::DrawFullQuad();
  // The image's light stands over the left edge of the screen.
  EXPECT_GT(RedAt(0, 4), RedAt(7, 4) + 40);
  fragment->setSampler("light.shadow.sampler", halfCovered);
  program->update();
  testing::DrawFullQuad();
  // Image x = -0.875 is real x = 0.875, which the bias matrix sends to 0.94, in the open half. A
  // lookup with the image's own x would land at 0.06, in the covered half, and swap the two
  // results.
  EXPECT_GT(RedAt(0, 4), 40);  // real x = 1: the map's open half
  EXPECT_EQ(RedAt(7, 4), 0);   // real x = -1: covered
  // Real points with x below 0.5 lie behind this glass.
  fragment->setParameter("clipPlane", TCgParameter(TVector_4{1, 0, 0, -0.5}));
  fragment->setSampler("light.shadow.sampler", open);
  program->update();
  testing::DrawFullQuad();
  // The plane gives x - 0.5 at the real point. Pixel 0 has real x = 0.875 and gets 0.375, so it
  // stays; pixel 4 has real x = -0.125 and gets -0.625, so it is dropped.
  EXPECT_GT(RedAt(0, 4), 40);
  EXPECT_EQ(RedAt(4, 4), 0);
  program->unbind();
  // Winding and modelview are context state and not part of the program, so unbind() does not
  // bring them back. glLoadIdentity relies on the matrix mode still being the modelview chosen
  // above.
  glFrontFace(GL_CCW);
  glLoadIdentity();
  const GLuint textures[] = {open, halfCovered};
  glDeleteTextures(2, textures);
}

TEST_F(Programs, TheSunShinesThroughItsShadowMapAndTheSkyLightsEverything) {
  const GLuint open = DepthTexture(1), covered = DepthTexture(0.25f);
  const auto program = combo("common_vertex", "common_fragment", {"def_god", "def_sun"});
  const auto vertex = program->getVertexShader();
  const auto fragment = program->getFragmentShader();
  vertex->setParameter("transform.reflectionMatrix", TCgParameter(kIdentity));
  vertex->setParameter("transform.textureMatrix", TCgParameter(ShadowBiasMatrix));
  fragment->setParameter("material.diffuse", TCgParameter(TCgVector4f{0.5f, 0.5f, 0.5f, 1}));
  fragment->setParameter("material.ambient", TCgParameter(TCgVector4f{0.2f, 0.2f, 0.2f, 1}));
  fragment->setParameter("light.color", TCgParameter(TCgVector3f{1, 1, 1}));
  // The light falls straight onto a quad that faces +z, so the cosine is 1 and the sun adds the
  // full diffuse 0.5.
  fragment->setParameter("light.direction", TCgParameter(TVector_4{0, 0, -1, 0}));
  fragment->setParameter("light.shadow.texelSize", TCgParameter(TCgVector2d{0.25, 0.25}));
  program->bind();
  fragment->setSampler("light.shadow.sampler", open);
  program->update();
  testing::DrawFullQuad();
  // (0.2 + 0.5) * 255 is 178.5. The shadow removes only the sun's part and leaves 0.2 * 255 = 51;
  // had the ambient term been scaled by the diffuse colour, about 26 would remain.
  EXPECT_NEAR(RedAt(4, 4), 179, 3);  // sky 0.2 and sun 0.5
  fragment->setSampler("light.shadow.sampler", covered);
  program->update();
  testing::DrawFullQuad();
  EXPECT_NEAR(RedAt(4, 4), 51, 3);  // the sky alone
  program->unbind();
  const GLuint textures[] = {open, covered};
  glDeleteTextures(2, textures);
}

// The texture matrix places a face's decal, as it does in the fixed-function drawing: a quad at
// texture coordinate u = 0.25 of a red-and-green decal shows green once the matrix moves u by 0.5.
TEST_F(Programs, TheTextureMatrixPlacesTheDecal) {
  GLuint decal = 0;
  glGenTextures(1, &decal);
  glBindTexture(GL_TEXTURE_2D, decal);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Two texels, red then green, with centres at u = 0.25 and u = 0.75. The shift by 0.5 therefore
  // moves from one centre exactly to the other, away from the border between them.
  const std::array<GLubyte, 8> texels{255, 0, 0, 255, 0, 255, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto program = combo("common_vertex", "common_fragment", {"def_god", "def_decals"});
  const auto fragment = program->getFragmentShader();
  program->getVertexShader()->setParameter("transform.reflectionMatrix", TCgParameter(kIdentity));
  fragment->setParameter("material.diffuse", TCgParameter(TCgVector4f{1, 1, 1, 1}));
  fragment->setParameter("material.ambient", TCgParameter(TCgVector4f{1, 1, 1, 1}));
  fragment->setParameter("light.color", TCgParameter(TCgVector3f{1, 1, 1}));
  program->bind();
  fragment->setSampler("material.decal", decal);
  program->update();
  // Sets the current texture coordinate, which applies to all corners of the quad and remains in
  // force for the second draw too.
  glTexCoord2f(0.25f, 0.5f);
  auto pixel = testing::DrawFullQuad();
  EXPECT_GE(pixel[0], 254);
  EXPECT_LE(pixel[1], 1);
  // Each texture unit has its own texture matrix, and glMatrixMode(GL_TEXTURE) edits that of the
  // active unit. Setting the sampler may have left another unit active, so unit 0 is chosen first.
  QOpenGLContext::currentContext()->extraFunctions()->glActiveTexture(GL_TEXTURE0);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glTranslatef(0.5f, 0, 0);
  // No update() comes before this draw: the texture matrix is fixed-function state that the shader
  // reads directly, not a parameter of the program.
  pixel = testing::DrawFullQuad();
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  EXPECT_LE(pixel[0], 1);
  EXPECT_GE(pixel[1], 254);
  program->unbind();
  glDeleteTextures(1, &decal);
}

TEST_F(Programs, TheBrightPassKeepsOnlyNearWhite) {
  GLuint textures[2] = {};
  glGenTextures(2, textures);
  const GLubyte values[2] = {128, 255};
  for (int i = 0; i < 2; ++i) {
    glBindTexture(GL_TEXTURE_2D, textures[i]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Three bytes per texel give rows of 12 bytes, a multiple of the default unpack alignment of
    // 4, so the upload needs no padding. Another width could need it.
    const std::vector<GLubyte> texels(4 * 4 * 3, values[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  const auto program = combo("glow_vertex", "glow_preprocess_fragment", {});
  const auto fragment = program->getFragmentShader();
  program->bind();
  fragment->setSampler("source", textures[0]);
  program->update();
  // Mid-grey must come out as exactly 0, not merely dimmer, or ordinary surfaces would add to the
  // glow.
  EXPECT_EQ(testing::DrawFullQuad()[0], 0);
  fragment->setSampler("source", textures[1]);
  program->update();
  EXPECT_GE(testing::DrawFullQuad()[0], 254);
  program->unbind();
  glDeleteTextures(2, textures);
}

// Occlusion compares a pixel with others some distance away, which needs a larger target than the
// other programs do. At 256 the target matches the depth texture and screen_size, so one pixel is
// one texel.
class Occlusion : public Programs {
 protected:
  std::int32_t size() const override { return 256; }
};

TEST_F(Occlusion, OnlyNeighboursJustInFrontDarkenAPoint) {
  // The left half a little nearer than the right.
  std::vector<float> texels(256 * 256);
  // i % 256 is the column, so the step in depth runs vertically between columns 127 and 128. Index
  // 128 * 256 + 130, for example, is column 130 and gets 0.982.
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = i % 256 < 128 ? 0.98f : 0.982f;
  const GLuint depth = DepthTexture(texels, 256);
  const auto program = combo("ssao_vertex", "ssao_fragment", {});
  const auto fragment = program->getFragmentShader();
  fragment->setParameter("screen_size", TCgParameter(TCgVector2d{256, 256}));
  fragment->setParameter("noise_size", TCgParameter(TCgVector2d{4, 4}));
  program->bind();
  fragment->setSampler("depth", depth);
  program->update();
  testing::DrawFullQuad();
  // All three probes lie on one row and differ only in their distance from the step at column 128:
  // 8 pixels off on the near side, 92 off on the far side, and 2 off on the far side. Only the
  // last has nearer neighbours within reach.
  EXPECT_EQ(RedAt(120, 128), 255);  // its neighbours lie behind it
  EXPECT_EQ(RedAt(220, 128), 255);  // flat around it
  EXPECT_LT(RedAt(130, 128), 230);  // beside the nearer half
  program->unbind();
  glDeleteTextures(1, &depth);
}

}  // namespace
}  // namespace quorix
