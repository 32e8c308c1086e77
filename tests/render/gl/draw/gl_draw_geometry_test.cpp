/*
 * Checks the OpenGL renderers in two ways. The Renderers tests draw small lists and look at the
 * material calls, which TCountedCalls diverts into the global Sent, or at the state of GL itself;
 * the Styles tests draw a scene into a 64 by 64 surface and compare the picture with a stored one.
 * Further tests follow the copies of buffers in the driver: how they share arenas, when they go
 * and how they come back with a new context. TPickNames and TRangeSpace are also tested alone,
 * without a context.
 */
#include "render/gl/draw/gl_draw_geometry.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <utility>
#include <vector>

#include "draw_recording.h"
#include "gl_draw_test_support.h"
#include "platform/gl/gl_platform.h"
#include "render/gl/draw/gl_buffer_objects.h"
#include "render/gl/platform/gl_context.h"
#include "render/gl/platform/gl_surface.h"
#include "render/gl/platform/opengl_extensions.h"
#include "support/golden_image.h"

namespace quorix {
namespace {

using testing::AddQuad;
using testing::Identity;
using testing::MatchesGolden;

// What the material shadows sent, in order.
struct TSent {
  std::vector<std::pair<GLenum, TSingleRGBA>> materials;
  std::vector<TSingleRGBA> colors;
  std::vector<GLenum> frontFaces;
  std::vector<float> exponents;
  // The capability and whether it was switched on (true) or off (false).
  std::vector<std::pair<GLenum, bool>> toggles;
  std::vector<GLboolean> depthMasks;
};
// Global because the recording functions below capture nothing and so have no other place to write
// to. Each TCountedCalls empties it.
TSent Sent;

TSingleRGBA RGBA(const GLfloat* v) {
  return MakeSingleRGBA(v[0], v[1], v[2], v[3]);
}

// Material shadows write down their calls instead of sending them while it exists.
class TCountedCalls {
 public:
  // While this object lives the diverted calls do not reach GL, so a test that asks GL for a state
  // they set must do without it. Sent keeps its contents after the destructor has put the real
  // calls back.
  TCountedCalls() : _saved(MaterialShadowCalls) {
    Sent = {};
    MaterialShadowCalls = {
        [](const GLfloat* v) { Sent.colors.push_back(RGBA(v)); },
        [](GLenum, GLenum name, const GLfloat* v) { Sent.materials.emplace_back(name, RGBA(v)); },
        [](GLenum, GLenum, GLfloat v) { Sent.exponents.push_back(v); },
        [](GLenum mode) { Sent.frontFaces.push_back(mode); },
        [](GLboolean flag) { Sent.depthMasks.push_back(flag); },
        [](GLenum capability) { Sent.toggles.emplace_back(capability, true); },
        [](GLenum capability) { Sent.toggles.emplace_back(capability, false); }};
  }
  ~TCountedCalls() { MaterialShadowCalls = _saved; }
  // A copy would put the saved calls back a second time, perhaps while another object is
  // recording.
  TCountedCalls(const TCountedCalls&) = delete;
  TCountedCalls& operator=(const TCountedCalls&) = delete;

 private:
  TMaterialShadowCalls _saved;
};

// The first colour sent under the name. If there is none the test fails but goes on with a default
// colour.
TSingleRGBA Sent1(GLenum name) {
  for (const auto& [n, c] : Sent.materials)
    if (n == name) return c;
  ADD_FAILURE() << "nothing sent for " << name;
  return {};
}

int Count(GLenum name) {
  int count = 0;
  for (const auto& [n, c] : Sent.materials) count += n == name ? 1 : 0;
  return count;
}

TRenderSettingsRec Settings(TRenderQuality quality, TRenderFlags flags) {
  TRenderSettingsRec settings;
  settings.rsQuality = quality;
  settings.rsFlags = flags;
  return settings;
}

// The unit square in z = 0 facing +z (counter-clockwise), texture coordinates over its corners.
TGeometryBuffer* AddTexturedSquare(IGeometryBufferList* buffers) {
  TGeometryBuffer* buffer =
      AddQuad(buffers, {{-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0.8f, 0.8f, 0}, {-0.8f, 0.8f, 0}});
  const half2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    // AddQuad() added the vertices in the order of the corners, so vertex i takes the texture
    // coordinate of corner i.
    TvbVertex& v = buffer->_vertices->getData()[i];
    v.vbTexCoord = uv[i];
    v.vbNormal = {0, 0, 1};
  }
  return buffer;
}

struct Renderers : ::testing::Test {
  // GL calls need a current context; these tests draw no picture, so the dummy surface will do.
  void SetUp() override { GetDummySurface()->getContext()->makeCurrent(); }

  // Adds an entry with one textured square. IDisplayList::add() returns the entry's buffers and
  // not the entry, which is therefore fetched as the last item.
  TDisplayListRec* add(const TGeometryMaterial& material, TDisplayListRecFlags flags,
                       TEntity* entity = nullptr) {
    const IPtr<IGeometryBufferList> buffers = list->add(Identity(), Identity(), material, flags, entity);
    AddTexturedSquare(buffers.get());
    return list->getItem(list->getCount() - 1);
  }

  IPtr<IDisplayList> list = new_display_list();
};

TEST_F(Renderers, TheFrontFaceIsTheWindingUnlessInverted) {
  struct Case {
    bool ccw, invert;
    GLenum front;
  };
  // The front is GL_CCW when exactly one of the two holds, the counter-clockwise flag or the
  // inversion: both together cancel out and give GL_CW.
  for (const Case c : {Case{true, false, GL_CCW}, Case{true, true, GL_CW}, Case{false, false, GL_CW},
                       Case{false, true, GL_CCW}}) {
    list->clear();
    add({}, c.ccw ? TDisplayListRecFlags{dlfVisible, dlfCCW} : TDisplayListRecFlags{dlfVisible});
    const TCountedCalls counted;
    const IPtr<IGeometryRenderer> renderer = MakeSurfaceRenderer(Settings(rqWhite, {}), false, 1);
    renderer->setInvertFaces(c.invert);
    DrawDisplayList(list.get(), renderer.get(), nullptr, true, drawOpaque);
    EXPECT_EQ(Sent.frontFaces, std::vector<GLenum>{c.front}) << c.ccw << c.invert;
  }
}

TEST_F(Renderers, EqualMaterialsAreSentOnce) {
  TGeometryMaterial material;
  material.gmMaterialInfo.miDiffuse = MakeSingleRGB(0.25f, 0.5f, 0.75f);
  material.gmMaterialInfo.miExponent = 20;
  add(material, {dlfVisible});
  add(material, {dlfVisible});
  const TCountedCalls counted;
  DrawDisplayList(list.get(), MakeSurfaceRenderer(Settings(rqColors, {renderShaded}), false, 1).get(),
                  nullptr, true, drawOpaque);
  // The second entry has the same material, so the shadows must hold back everything it would
  // repeat.
  for (GLenum name : {GL_AMBIENT, GL_EMISSION, GL_DIFFUSE, GL_SPECULAR}) EXPECT_EQ(Count(name), 1) << name;
  EXPECT_EQ(Sent.colors.size(), 1u);
  EXPECT_EQ(Sent.exponents, std::vector<float>{20});
}

TEST_F(Renderers, WhiteWithoutShadingGivesTheBaseColourUnlit) {
  TGeometryMaterial material;
  material.gmSpecial = MakeSingleRGB(0.5f, 0.25f, 1);
  // These three must not show: with white quality and no shading, ambient and diffuse take
  // gmSpecial with an alpha of 1, and emission becomes black.
  material.gmMaterialInfo.miAmbient = MakeSingleRGB(0.1f, 0.1f, 0.1f);
  material.gmMaterialInfo.miDiffuse = MakeSingleRGB(0.2f, 0.3f, 0.4f);
  material.gmMaterialInfo.miEmission = MakeSingleRGB(0.5f, 0.5f, 0.5f);
  add(material, {dlfVisible});
  const TCountedCalls counted;
  DrawDisplayList(list.get(), MakeSurfaceRenderer(Settings(rqWhite, {}), false, 1).get(), nullptr, true,
                  drawOpaque);
  const TSingleRGBA base = MakeSingleRGBA(0.5f, 0.25f, 1, 1);
  EXPECT_EQ(Sent.colors, std::vector<TSingleRGBA>{base});
  EXPECT_EQ(Sent1(GL_AMBIENT), base);
  EXPECT_EQ(Sent1(GL_DIFFUSE), base);
  EXPECT_EQ(Sent1(GL_EMISSION), MakeSingleRGBA(0, 0, 0, 1));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
}

TEST_F(Renderers, TransparentMaterialsTakeTheirAlphaAndWriteNoDepth) {
  TGeometryMaterial material;
  material.gmFlags = {mfTransparent};
  material.gmMaterialInfo.miTransparency = 0.75f;
  add(material, {dlfVisible});
  const TCountedCalls counted;
  DrawDisplayList(list.get(), MakeSurfaceRenderer(Settings(rqColors, {}), false, 1).get(), nullptr, true,
                  drawTransparent);
  ASSERT_EQ(Sent.colors.size(), 1u);
  // Alpha is one minus the transparency: 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(Sent.colors[0].a, 0.25f);
  // Depth writing is switched on once and then off for the transparent material, in that order.
  EXPECT_EQ(Sent.depthMasks, (std::vector<GLboolean>{GL_TRUE, GL_FALSE}));
}

TEST_F(Renderers, HiddenBoxWiresTakeATenthOfTheAlpha) {
  add({}, {dlfVisible});
  const TCountedCalls counted;
  const TSingleRGBA color = MakeSingleRGBA(1, 0.5f, 0, 0.8f);
  DrawDisplayList(list.get(), MakeBoxRenderer(color, 1, false).get(), nullptr, true, drawOpaque);
  ASSERT_EQ(Sent.colors.size(), 2u);
  EXPECT_EQ(Sent.colors[0], color);
  // The entry is drawn twice, in the full colour and at a tenth of its alpha: 0.8 * 0.1 = 0.08.
  // The depth test goes from on to off along with it, so the faint wires also appear behind faces.
  EXPECT_FLOAT_EQ(Sent.colors[1].a, 0.08f);
  EXPECT_EQ(Sent.toggles,
            (std::vector<std::pair<GLenum, bool>>{{GL_DEPTH_TEST, true}, {GL_DEPTH_TEST, false}}));
}

// The GL_BLEND switches a draw sent.
std::vector<bool> BlendSwitches() {
  // Sent.toggles holds other capabilities as well, such as the depth test; only blending is of
  // interest here.
  std::vector<bool> switches;
  for (const auto& [capability, on] : Sent.toggles)
    if (capability == GL_BLEND) switches.push_back(on);
  return switches;
}

TEST_F(Renderers, FacesBlendOnlyWhereTheirAlphaCanBeBelowOneAndOnlyWhenTheCallerBlends) {
  // A 2 by 2 texture with every byte 0x80. With four bytes a texel the last is an alpha of about
  // one half; with three there is no alpha, and the texture counts as opaque.
  const auto decal = [](std::int32_t bytes) {
    return make<testing::TBitmapTexture>(testing::MakeBitmap(2, 2, bytes,
                                                             [bytes](std::int32_t, std::int32_t) {
                                                               return std::vector<std::uint8_t>(bytes, 0x80);
                                                             }),
                                         nullptr);
  };
  TGeometryMaterial transparent = testing::MaterialWith({mfTransparent});
  transparent.gmMaterialInfo.miTransparency = 0.5f;
  TGeometryMaterial rgb, rgba;
  rgb.gmTexture = decal(3);
  rgba.gmTexture = decal(4);
  struct Case {
    const char* what;
    TRenderQuality quality;
    // Points to materials declared outside the loop, which therefore have to outlive the cases.
    const TGeometryMaterial* material;
    bool callerBlends;
    std::vector<bool> switches;
  };
  const TGeometryMaterial opaque;
  // A false in the list means that the renderer turns blending off for faces that cannot need it.
  // The empty list is stricter: when the caller does not blend, the renderer must leave GL_BLEND
  // alone entirely.
  for (const Case& c : {Case{"opaque", rqColors, &opaque, true, {false}},
                        Case{"transparent", rqColors, &transparent, true, {true}},
                        Case{"the caller does not blend", rqColors, &opaque, false, {}},
                        Case{"opaque texels", rqTextures, &rgb, true, {false}},
                        Case{"texels with alpha", rqTextures, &rgba, true, {true}}}) {
    list->clear();
    add(*c.material, {dlfVisible, dlfCCW});
    (c.callerBlends ? glEnable : glDisable)(GL_BLEND);
    const TCountedCalls counted;
    DrawDisplayList(list.get(), MakeSurfaceRenderer(Settings(c.quality, {renderShaded}), false, 1).get(),
                    nullptr, true, drawOpaque | drawTransparent);
    EXPECT_EQ(BlendSwitches(), c.switches) << c.what;
  }
  // The dummy surface's context is used by other tests too, so blending is not left on.
  glDisable(GL_BLEND);
}

TEST_F(Renderers, AfterAYieldTheStateAForeignDrawChangedIsBack) {
  add({}, {dlfVisible});
  // TCountedCalls is not used here, because glIsEnabled() must see switches that have really been
  // sent.
  const IPtr<IGeometryRenderer> renderer = MakeSurfaceRenderer(Settings(rqWhite, {}), false, 1);
  renderer->beginDraw();
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  renderer->beforeSwitch();
  // Before yielding the renderer gives up its vertex array, so that foreign code does not draw
  // from its pointers.
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  // Plays the foreign draw: each call sets something to the opposite of what the renderer relies
  // on, and afterSwitch() has to set it right again.
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glCullFace(GL_FRONT);
  renderer->afterSwitch();
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
  GLint face = 0;
  glGetIntegerv(GL_CULL_FACE_MODE, &face);
  EXPECT_EQ(face, GL_BACK);
  renderer->endDraw();
  // endDraw() leaves culling and the arrays off for whoever draws next.
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(PickNames, EntitiesAreNumberedFromOneOnFirstSight) {
  TPickNames names;
  // Made-up addresses: the names use an entity only as a key, and nothing may look inside it.
  auto* a = reinterpret_cast<TEntity*>(0x1000);
  auto* b = reinterpret_cast<TEntity*>(0x2000);
  EXPECT_EQ(names.nameOf(nullptr), 0u);
  EXPECT_EQ(names.nameOf(a), 1u);
  EXPECT_EQ(names.nameOf(b), 2u);
  EXPECT_EQ(names.nameOf(a), 1u);
  EXPECT_EQ(names.entityOf(2), b);
  EXPECT_EQ(names.entityOf(0), nullptr);
  // Only 1 and 2 have been given out, so 3 belongs to nobody, just as 0 stands for no entity.
  EXPECT_EQ(names.entityOf(3), nullptr);
  names.clear();
  EXPECT_EQ(names.entityOf(1), nullptr);
  // Numbering starts again after clear(): b had 2 and is now the first one seen.
  EXPECT_EQ(names.nameOf(b), 1u);
}

TEST_F(Renderers, PickingHitsCarryTheFramesNames) {
  auto* entity = reinterpret_cast<TEntity*>(0x1000);
  add({}, {dlfVisible, dlfCCW}, nullptr);
  add({}, {dlfVisible, dlfCCW}, entity);
  TPickNames names;
  // Takes name 1 beforehand, so the entity drawn below gets 2. A renderer that counted for itself
  // instead of asking the shared table would report 1.
  names.nameOf(reinterpret_cast<TEntity*>(0x3000));
  GLuint hits[64] = {};
  // GL requires the buffer to be set before it enters selection mode.
  glSelectBuffer(64, hits);
  glRenderMode(GL_SELECT);
  DrawDisplayList(list.get(), MakePickingRenderer(names).get(), nullptr, true, drawEverything);
  // Leaving selection mode returns the number of hits, one for each square.
  ASSERT_EQ(glRenderMode(GL_RENDER), 2);
  // Each hit: the name count, two depths, the names.
  std::vector<GLuint> picked{hits[3], hits[7]};
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(picked, (std::vector<GLuint>{0, 2}));
  EXPECT_EQ(names.entityOf(2), entity);
}

// One small scene in each style: a box turned towards the eye, or a textured square.
class Styles : public ::testing::Test {
 protected:
  // Sets up a new surface with all the state the pictures depend on. Tests also call it halfway
  // through to start again with a fresh context and a cleared picture; _list is not touched and
  // keeps its buffers.
  void SetUp() override {
    _surface = NewPBufferSurface(64, 64);
    _surface->getContext()->makeCurrent();
    glViewport(0, 0, 64, 64);
    glClearColor(0.2f, 0.3f, 0.4f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Turns the scene so that three faces of a box are in sight.
    glRotated(30, 1, 0, 0);
    glRotated(40, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);  // the entries scale model units down
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  void addBox(TDisplayListRecFlags flags = {dlfVisible}, double x = 0) {
    float4x4 matrix = Identity();
    // Brings the box from 10000 model units a side to 1, from -0.5 to 0.5 on each axis. The shift
    // x is in these scaled units.
    ScaleFloat4x4Uniform(matrix, 0.0001);
    TranslateFloat4x4(matrix, x, 0, 0);
    TGeometryMaterial material;
    material.gmMaterialInfo.miDiffuse = MakeSingleRGB(0.9f, 0.6f, 0.2f);
    material.gmFrame = MakeSingleRGB(1, 1, 0);
    add_box_geometry(_list->add(matrix, Identity(), material, flags, nullptr).get(),
                     TBox{-5000, -5000, -5000, 5000, 5000, 5000});
  }

  void draw(IGeometryRenderer* renderer, std::uint8_t what = drawOpaque) {
    DrawDisplayList(_list.get(), renderer, nullptr, true, what);
  }

  void drawSolid() { draw(MakeSurfaceRenderer(Settings(rqColors, {renderShaded}), false, 1).get()); }

  TDIBHolder picture() { return testing::FinishedPicture(*_surface); }

  // The faces and wires of the box, as the box style has them.
  void drawBoxStyle() {
    drawSolid();
    // Blending is on for the wires only, since the hidden ones are drawn with a reduced alpha. It
    // goes off again so that a second call draws its faces as the first did.
    glEnable(GL_BLEND);
    draw(MakeBoxRenderer(MakeSingleRGBA(0, 1, 0, 1), 2, false).get());
    glDisable(GL_BLEND);
  }

  TGeometryBuffer& firstBuffer() { return *_list->getItem(0)->dlBuffers->getItem(0); }

  IPtr<IGLSurface> _surface;
  IPtr<IDisplayList> _list = new_display_list();
};

TEST_F(Styles, Solid) {
  addBox();
  drawSolid();
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_solid.png", testing::FineTolerance));
}

TEST_F(Styles, Textured) {
  // Drops the rotation from SetUp(), so the square faces the eye and the texels lie straight in
  // the picture.
  glLoadIdentity();
  const IPtr<testing::TBitmapTexture> texture = make<testing::TBitmapTexture>(
      testing::MakeBitmap(4, 4, 3,
                          [](std::int32_t x, std::int32_t y) {
                            return (x + y) % 2 ? std::vector<std::uint8_t>{255, 255, 255}
                                               : std::vector<std::uint8_t>{0, 0, 200};
                          }),
      nullptr);
  TGeometryMaterial material;
  material.gmTexture = texture;
  AddTexturedSquare(_list->add(Identity(), Identity(), material, {dlfVisible, dlfCCW}, nullptr).get());
  draw(MakeSurfaceRenderer(Settings(rqTextures, {}), false, 1).get());
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_textured.png", testing::FineTolerance));
}

TEST_F(Styles, Wireframe) {
  addBox();
  draw(MakeSurfaceRenderer(Settings(rqWireframe, {}), true, 1).get());
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_wireframe.png", testing::FineTolerance));
}

TEST_F(Styles, Hidden) {
  addBox();
  // The faces go first: their depths decide which lines count as hidden.
  drawSolid();
  draw(MakeHiddenRenderer(MakeSingleRGBA(1, 0, 0, 1)).get());
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_hidden.png", testing::FineTolerance));
}

TEST_F(Styles, Box) {
  addBox();
  drawSolid();
  glEnable(GL_BLEND);
  draw(MakeBoxRenderer(MakeSingleRGBA(0, 1, 0, 1), 2, false).get());
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_box.png", testing::FineTolerance));
}

bool IsBufferName(GLuint name) {
  return QOpenGLContext::currentContext()->functions()->glIsBuffer(name) == GL_TRUE;
}

// The buffer's copy in the driver, or null if it has none. The cast is not checked; it holds
// because only the GL renderers draw these buffers.
const TGLBufferObjects* CopyOf(const TGeometryBuffer& buffer) {
  return static_cast<const TGLBufferObjects*>(buffer._driver.get());
}

// Follows one box through the life of its copy: made at the first draw, used again at the second,
// gone with its buffer, and made anew after all contexts have been closed. The picture must stay
// the same throughout.
TEST_F(Styles, BuffersDrawFromTheirCopiesInTheDriverWhichGoWithThemAndComeBackAfterTheContexts) {
  ASSERT_TRUE(HasBufferObjects());
  addBox();
  drawBoxStyle();
  const TGLBufferObjects* copy = CopyOf(firstBuffer());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->arena(), nullptr);
  EXPECT_TRUE(IsBufferName(copy->arena()->vertexObject()));
  EXPECT_TRUE(IsBufferName(copy->arena()->indexObject()));
  EXPECT_EQ(copy->vertexCount(), firstBuffer()._vertices->getCount());
  EXPECT_EQ(copy->wireCount(), firstBuffer()._wires->getCount());
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_box.png", testing::FineTolerance));
  drawBoxStyle();
  // Comparing addresses shows that the second draw used the copy and did not replace it.
  EXPECT_EQ(CopyOf(firstBuffer()), copy) << "made once";

  // The last buffer of an arena that goes gives its names back; the next draw deletes them.
  const GLuint names[] = {copy->arena()->vertexObject(), copy->arena()->indexObject()};
  _list->clear();
  // The list is empty and draws nothing. The call is here because the names given back are deleted
  // only at the next draw.
  draw(MakeBoxRenderer(MakeSingleRGBA(0, 1, 0, 1), 2, false).get());
  for (const GLuint name : names) EXPECT_FALSE(IsBufferName(name)) << name;

  // Every context gone and a new one: the copies are made again in the new group.
  addBox();
  drawBoxStyle();
  // The group tells which set of contexts a copy was made in. The box stays in the list while its
  // contexts go, so its copy carries the old group, and the draw after SetUp() must notice and
  // make a new one.
  const std::uint64_t group = CopyOf(firstBuffer())->group();
  _surface = nullptr;
  FinalizeOpenGL();
  ASSERT_TRUE(UsedRCs()._rcs.empty());
  SetUp();
  ASSERT_NE(UsedRCs().group(), group);
  drawBoxStyle();
  ASSERT_NE(CopyOf(firstBuffer()), nullptr);
  EXPECT_EQ(CopyOf(firstBuffer())->group(), UsedRCs().group());
  EXPECT_TRUE(IsBufferName(CopyOf(firstBuffer())->arena()->vertexObject()));
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_box.png", testing::FineTolerance));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Styles, BuffersFirstDrawnTogetherAndInSeveralArenasDrawAsFromMemory) {
  // Builds and draws the same scene on every call, so it can run once with buffer objects and once
  // without and the two pictures can be compared.
  const auto scene = [this] {
    _list->clear();
    addBox({dlfVisible}, -0.5);
    addBox({dlfVisible}, 0);
    // More vertices than an arena holds: an arena of their own between the two boxes' one.
    const std::vector<half3> point(4, half3{0, 0, 0});
    TGeometryBuffer* large =
        _list->add(Identity(), Identity(), TGeometryMaterial{}, {dlfVisible}, nullptr)->add(vbQuads, {});
    // Room for 20000 quads, which at four vertices each makes the 80000 added below. They are all
    // alike, so the quads have no area and leave no mark in the picture.
    large->_vertices->lock(20000);
    for (int v = 0; v < 80000; ++v) large->_vertices->add(TvbVertex{});
    large->_vertices->unlock();
    addBox({dlfVisible}, 0.5);
    // Lines first: the pass that makes the copies draws indices.
    draw(MakeSurfaceRenderer(Settings(rqWireframe, {}), true, 1).get());
    drawSolid();
    return picture();
  };
  const TDIBHolder kept = scene();
  const auto arena = [this](std::int32_t entry) {
    return CopyOf(*_list->getItem(entry)->dlBuffers->getItem(0))->arena();
  };
  // The list draws later entries of a material first: the last box, the large buffer, the others.
  EXPECT_NE(arena(0), arena(1));
  // The boxes share one arena although the large buffer came between them, so a buffer that does
  // not fit leaves the common arena open for later ones.
  EXPECT_EQ(arena(0), arena(2));
  EXPECT_EQ(arena(0), arena(3));
  SetUp();
  const auto saved = glGenBuffersARB;
  // With this function missing the renderer takes buffer objects as not available and draws from
  // memory. It is put back before the comparisons, because a failed ASSERT leaves the test at once
  // and later tests would run without it.
  glGenBuffersARB = nullptr;
  const TDIBHolder fromMemory = scene();
  glGenBuffersARB = saved;
  ASSERT_EQ(kept->dibHeight, fromMemory->dibHeight);
  for (std::int32_t y = 0; y < kept->dibHeight; ++y)
    for (std::int32_t x = 0; x < kept->dibWidth; ++x)
      ASSERT_EQ(testing::PixelAt(*kept, x, y), testing::PixelAt(*fromMemory, x, y)) << x << ", " << y;
  // Two blank pictures would agree as well. The corner pixel shows the background, so a different
  // one at (16, 32) proves that something was drawn.
  EXPECT_NE(testing::PixelAt(*kept, 16, 32), testing::PixelAt(*kept, 0, 0)) << "the left box is drawn";
}

TEST(RangeSpace, TakesFirstFitAndMergesWhatIsGivenBackWithItsNeighbours) {
  // Three pieces fill the space from the front: 0 to 3, 4 to 6 and 7 to 9. After the first and
  // last are given back, 7 units are free but no 5 in a row. Returning the middle piece closes the
  // gap, and all 10 can be taken at once.
  TRangeSpace space(10);
  EXPECT_EQ(space.take(4), 0u);
  EXPECT_EQ(space.take(3), 4u);
  EXPECT_EQ(space.take(3), 7u);
  EXPECT_EQ(space.take(1), std::nullopt);
  space.give(0, 4);
  space.give(7, 3);
  EXPECT_EQ(space.take(5), std::nullopt) << "two free ranges of 4 and 3";
  space.give(4, 3);  // joins both
  EXPECT_TRUE(space.empty());
  EXPECT_EQ(space.take(10), 0u);
  // The space is full at this point, so a request for nothing must succeed without looking for a
  // free range.
  EXPECT_EQ(space.take(0), 0u) << "nothing always fits";
}

TEST_F(Styles, WithoutBufferObjectsTheBuffersDrawFromMemoryTheSamePicture) {
  const auto saved = glGenBuffersARB;
  glGenBuffersARB = nullptr;
  addBox();
  drawBoxStyle();
  glGenBuffersARB = saved;
  // No copy may have been made. The picture is compared with the same stored one as in the other
  // box tests, so both ways of drawing answer to one reference.
  EXPECT_EQ(firstBuffer()._driver, nullptr);
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_box.png", testing::FineTolerance));
}

TEST_F(Styles, ShadowBox) {
  addBox();
  // The three -5000 are the lowest x, y and z of the box that addBox() makes, so the shadows fall
  // on the planes through that corner.
  draw(MakeShadowBoxRenderer(MakeSingleRGBA(0, 1, 1, 1), 1, false, -5000, -5000, -5000).get());
  EXPECT_TRUE(MatchesGolden(*picture(), "golden/style_shadow_box.png", testing::FineTolerance));
}

}  // namespace
}  // namespace quorix
