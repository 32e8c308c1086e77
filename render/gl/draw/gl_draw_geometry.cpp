/*
 * Draws display-list entries from vertex arrays, with one class per style built on a common base.
 * The base sets up GL state, matrix stacks and the material shadow in beginDraw and drops them in
 * endDraw, so entries, materials and buffers have to come between the two. Within an entry,
 * drawBuffer calls the virtual draw hook: the base version points the arrays at a driver copy or
 * at the buffer's own memory, and the derived versions then issue faces or lines. Derived
 * beginDraw methods call the base first, so that their own state changes are undone by endDraw.
 */
#include "render/gl/draw/gl_draw_geometry.h"

#include <cmath>

#include "core/geometry/papi_structure.h"
#include "render/gl/draw/gl_buffer_objects.h"
#include "render/gl/platform/opengl_extensions.h"

namespace quorix {

namespace {

constexpr GLsizei Stride = sizeof(TvbVertex);

// The texture image's colour, each channel in 0 .. 1; white without a texture or image.
TSingleRGB TextureImageColor(ITexture* texture) {
  if (!texture) return MakeSingleRGB(1, 1, 1);
  const IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap);
  if (!image) return MakeSingleRGB(1, 1, 1);
  const TBGRA c = image->getColor();
  return MakeSingleRGB(c.R_byte / 255.0f, c.G_byte / 255.0f, c.B_byte / 255.0f);
}

TSingleRGB Times(const TSingleRGB& a, const TSingleRGB& b) {
  return MakeSingleRGB(a.r * b.r, a.g * b.g, a.b * b.b);
}

// Only the colour is scaled; the alpha of b passes through, so tinting a material leaves its
// transparency alone.
TSingleRGBA Times(const TSingleRGB& a, const TSingleRGBA& b) {
  return MakeSingleRGBA(a.r * b.r, a.g * b.g, a.b * b.b, b.a);
}

// Pops what drawBuffer pushed also when the hook fails.
class TStackPop {
 public:
  explicit TStackPop(IMatrixStack& stack) : _stack(stack) {}
  ~TStackPop() { _stack.pop(); }
  TStackPop(const TStackPop&) = delete;
  TStackPop& operator=(const TStackPop&) = delete;

 private:
  IMatrixStack& _stack;
};

}  // namespace

// try_emplace uses the next number only for an entity not seen before: the third distinct entity
// gets name 3 and index 2, and asking for it again returns 3.
GLuint TPickNames::nameOf(TEntity* entity) {
  if (!entity) return 0;
  const auto [it, added] = _names.try_emplace(entity, static_cast<GLuint>(_entities.size() + 1));
  if (added) _entities.push_back(entity);
  return it->second;
}

TEntity* TPickNames::entityOf(GLuint name) const {
  return name >= 1 && name <= _entities.size() ? _entities[name - 1] : nullptr;
}

// Both containers are emptied together, since a name kept in the map would point past the end of
// the vector. Numbering restarts at 1, so names already given out have to be resolved before this.
void TPickNames::clear() {
  _names.clear();
  _entities.clear();
}

// ---- CGeometryRenderer ----------------------------------------------------------------------

void CGeometryRenderer::enableArrays() {
  if (_ussage_flags.contains(usePositions)) glEnableClientState(GL_VERTEX_ARRAY);
  if (_ussage_flags.contains(useNormals)) glEnableClientState(GL_NORMAL_ARRAY);
  if (_ussage_flags.contains(useTextures)) glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (_ussage_flags.contains(useTangents)) {
    glEnableVertexAttribArray(TangentAttribute);
    glEnableVertexAttribArray(BinormalAttribute);
  }
}

void CGeometryRenderer::disableArrays() {
  if (_ussage_flags.contains(usePositions)) glDisableClientState(GL_VERTEX_ARRAY);
  if (_ussage_flags.contains(useNormals)) glDisableClientState(GL_NORMAL_ARRAY);
  if (_ussage_flags.contains(useTextures)) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (_ussage_flags.contains(useTangents)) {
    glDisableVertexAttribArray(TangentAttribute);
    glDisableVertexAttribArray(BinormalAttribute);
  }
}

void CGeometryRenderer::unbindBufferObjects() {
  // Without buffer objects nothing was bound, and the ARB functions may not exist in the driver.
  if (!HasBufferObjects()) return;
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

void CGeometryRenderer::beforeSwitch() {
  // The state is saved before the arrays go off, so that the pops in afterSwitch bring back this
  // pass's own arrays and bindings.
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glPushAttrib(0xFFFFF);
  disableArrays();
  unbindBufferObjects();
  // Forgetting the arena makes the next draw bind and point again, whatever was bound in between.
  _pointed = nullptr;
}

void CGeometryRenderer::afterSwitch() {
  enableArrays();
  _pointed = nullptr;
  glPopAttrib();
  glPopClientAttrib();
}

// The buffer's texture matrix is pushed on top of the one beginEntry pushed for the entry, and
// holds only while the hook runs.
void CGeometryRenderer::drawBuffer(const TGeometryBuffer& buffer) {
  if (!_ussage_flags.contains(useTextures)) {
    draw(buffer);
    return;
  }
  _matrix_stack_tex->push(buffer._tex_matrix);
  const TStackPop pop(*_matrix_stack_tex);
  draw(buffer);
}

// Affects materials applied from now on: applyMaterial turns the strength into the faces' alpha.
void CGeometryRenderer::beginReflectivityPass(float strength) {
  _reflectivity_pass = true;
  _reflectivity = strength;
}

void CGeometryRenderer::beginDraw() {
  // These two pushes are popped in endDraw, so every beginDraw needs its endDraw or the GL
  // attribute stacks fill up.
  glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  enableArrays();
  DeleteReleasedBufferObjects();
  _buffer_objects = HasBufferObjects();
  _matrix_stack = NewMatrixStack(TMatrixStack::mtxModelView);
  _matrix_stack_tex = NewMatrixStack(TMatrixStack::mtxTexture);
  _material_shadow = NewMaterialShadow();
}

// Texture matrices matter only to the texture coordinates of renderers that point them: the
// others leave the texture stack alone, which spares the driver a state change for every buffer.
void CGeometryRenderer::beginEntry(TDisplayListRec& entry) {
  _matrix_stack->push(entry.dlMatrix);
  if (_ussage_flags.contains(useTextures)) _matrix_stack_tex->push(entry.dlTxtMatrix);
  // On two bools != is an exclusive or: an entry flagged dlfCCW drawn with inverted faces gives
  // true != true, so its clockwise faces count as front.
  _material_shadow->setEnable(meFrontFaceCCW, entry.dlFlags.contains(dlfCCW) != _invert_faces);
}

void CGeometryRenderer::endEntry() {
  // The same test as in beginEntry, or the texture stack would lose its balance.
  if (_ussage_flags.contains(useTextures)) _matrix_stack_tex->pop();
  _matrix_stack->pop();
}

void CGeometryRenderer::endDraw() {
  _material_shadow = nullptr;
  _matrix_stack_tex = nullptr;
  _matrix_stack = nullptr;
  // Plain pointers that own nothing, so they are not carried over to the next pass, when the
  // copies they name may be gone.
  _objects = nullptr;
  _pointed = nullptr;
  disableArrays();
  unbindBufferObjects();
  glPopAttrib();
  glPopClientAttrib();
}

// The base is a memory address for the buffer's own vertices and 0 for a bound buffer object,
// where GL reads pointers as byte offsets. One stride serves every array because the vertices are
// interleaved.
void CGeometryRenderer::pointArrays(std::uintptr_t base) {
  const auto at = [base](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  if (_ussage_flags.contains(usePositions))
    glVertexPointer(3, GL_FLOAT, Stride, at(offsetof(TvbVertex, vbPosition)));
  if (_ussage_flags.contains(useNormals))
    glNormalPointer(GL_FLOAT, Stride, at(offsetof(TvbVertex, vbNormal)));
  if (_ussage_flags.contains(useTextures))
    glTexCoordPointer(2, GL_FLOAT, Stride, at(offsetof(TvbVertex, vbTexCoord)));
  if (_ussage_flags.contains(useTangents)) {
    glVertexAttribPointer(TangentAttribute, 3, GL_FLOAT, GL_FALSE, Stride,
                          at(offsetof(TvbVertex, vbTangent)));
    glVertexAttribPointer(BinormalAttribute, 3, GL_FLOAT, GL_FALSE, Stride,
                          at(offsetof(TvbVertex, vbBinormal)));
  }
}

void CGeometryRenderer::draw(const TGeometryBuffer& buffer) {
  // Read before BufferObjectsOf, which may put a new copy in its place; a different pointer
  // afterwards means that the bindings can no longer be relied on.
  const TDriverBuffer* kept = buffer._driver.get();
  _objects = _buffer_objects ? BufferObjectsOf(buffer) : nullptr;
  // Making a copy binds other buffer objects.
  if (_objects != kept) _pointed = nullptr;
  // Each buffer has its own memory here, so the arrays are pointed anew for every one.
  if (!_objects) {
    pointArrays(reinterpret_cast<std::uintptr_t>(buffer._vertices->getData()));
    return;
  }
  // The arrays point at the start of the arena: a buffer's draw names its first vertex.
  const TGLBufferArena* arena = _objects->arena();
  // Consecutive buffers from one arena share their bindings: ten in a row bind and point once.
  if (!arena || arena == _pointed) return;
  // Binding comes before pointing, because the gl...Pointer calls record the array buffer bound at
  // that moment.
  glBindBufferARB(GL_ARRAY_BUFFER_ARB, arena->vertexObject());
  glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, arena->indexObject());
  pointArrays(0);
  _pointed = arena;
}

// Relies on _objects as the last draw left it, so it has to be given that same buffer. The arrays
// start at the arena's first vertex, so a copy's indices count from there: vertex 5 of a buffer
// that starts at 1000 is index 1005.
void CGeometryRenderer::drawLines(const TGeometryBuffer& buffer, bool wires) {
  if (_objects) {
    const std::int32_t count = wires ? _objects->wireCount() : _objects->edgeCount();
    if (count > 0)
      glDrawElements(GL_LINES, count, GL_UNSIGNED_INT,
                     wires ? _objects->wireOffset() : _objects->edgeOffset());
    return;
  }
  const IPtr<IIndexBuffer>& indices = wires ? buffer._wires : buffer._edges;
  if (indices && indices->getCount() > 0)
    glDrawElements(GL_LINES, indices->getCount(), GL_UNSIGNED_INT, indices->getData());
}

// A copy starts at its own first vertex in the arena, while the buffer's own memory starts at 0.
// Like drawLines, this depends on the preceding draw.
void CGeometryRenderer::drawFaces(const TGeometryBuffer& buffer) {
  if (_objects) {
    if (_objects->vertexCount() > 0)
      glDrawArrays(_objects->faceMode(), _objects->firstVertex(), _objects->vertexCount());
    return;
  }
  glDrawArrays(buffer._vertices->getKind() == vbQuads ? GL_QUADS : GL_TRIANGLES, 0,
               buffer._vertices->getCount());
}

void CFaceRenderer::draw(const TGeometryBuffer& buffer) {
  CGeometryRenderer::draw(buffer);
  drawFaces(buffer);
}

// ---- CSolidRenderer -------------------------------------------------------------------------

void CSolidRenderer::beginDraw() {
  CFaceRenderer::beginDraw();
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  if (_settings.rsQuality != rqWireframe && _settings.rsFlags.contains(renderShaded))
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  // Set through the shadow rather than straight in GL, so that its record agrees with GL when
  // materials change these later.
  shadow().setEnable(meDepthWrites, true);
  shadow().setEnable(meTexture2D, false);
  _blending = glIsEnabled(GL_BLEND) == GL_TRUE;
}

// With the caller's blending off this does nothing, so it never turns on blending the caller did
// not ask for.
void CSolidRenderer::blendUnlessOpaque(bool opaque) {
  if (_colorAlpha && _blending) shadow().setEnable(meBlend, !opaque);
}

void CSolidRenderer::beginEntry(TDisplayListRec& entry) {
  CFaceRenderer::beginEntry(entry);
  if (!entry.dlFlags.contains(dlfNoTexture)) return;
  // Without texture coordinates the texture shows as its colour.
  TGeometryMaterial& material = entry.dlMaterial;
  // The colour is read before the texture is replaced, and reaches the faces through gmTexColor.
  // The entry itself is changed, so this has to come before its material is applied.
  material.gmTexColor = TextureImageColor(material.gmTexture.get());
  material.gmTexture = WhiteTexture;
}

// The base colour starts as gmSpecial and is multiplied by the texture image's colour for rqColors
// and by gmTexColor for all but rqWhite. It then scales emission, ambient and diffuse: gmSpecial
// (1, 0.5, 1) with gmTexColor (0.5, 0.5, 1) gives (0.5, 0.25, 1) under rqTextures. Specular stays
// unscaled.
void CSolidRenderer::applyMaterial(const TGeometryMaterial& m) {
  const TRenderQuality quality = _settings.rsQuality;
  TSingleRGB base = m.gmSpecial;
  if (quality == rqColors) base = Times(base, TextureImageColor(m.gmTexture.get()));
  if (quality != rqWhite) base = Times(base, m.gmTexColor);
  TSingleRGBA color = MakeSingleRGBAFromRGB(base, 1);
  const TMaterialInfo& info = m.gmMaterialInfo;
  // The reflectivity pass comes first, so there a material's transparency does not count and depth
  // writes stay as they were.
  if (_reflectivity_pass) {
    color.a = static_cast<float>(1 - ApplyStrength(info.miReflectivity, _reflectivity));
  } else if (m.gmFlags.contains(mfTransparent)) {
    color.a = 1 - info.miTransparency;
    // A transparent face that wrote depth would hide what is drawn behind it later.
    shadow().setEnable(meDepthWrites, false);
  } else {
    shadow().setEnable(meDepthWrites, true);
  }
  TSingleRGB emission = info.miEmission, ambient = info.miAmbient, diffuse = info.miDiffuse;
  if (quality == rqWhite) {
    emission = MakeSingleRGB(0, 0, 0);
    ambient = MakeSingleRGB(1, 1, 1);
    diffuse = MakeSingleRGB(1, 1, 1);
  }
  shadow().setExponent(info.miExponent);
  const TSingleRGBA diffuseColor = Times(diffuse, color);
  shadow().setColor(mcAmbient, Times(ambient, color));
  shadow().setColor(mcEmission, Times(emission, color));
  shadow().setColor(mcDiffuse, diffuseColor);
  shadow().setColor(mcSpecular, MakeSingleRGBAFromRGB(info.miSpecular, 1));
  const TRenderFlags flags = _settings.rsFlags;
  // Without GL lighting the current colour is the one that shows, so unshaded faces get the
  // diffuse colour here, as do faces drawn with a shadow map.
  const bool lit =
      quality != rqWireframe && (!flags.contains(renderShaded) || flags.contains(renderShadowMap));
  shadow().setColor(mcCurrent, lit ? diffuseColor : color);
  // Lit or not, the fragments take the colour's alpha; a decal's texels may lower it.
  _alpha = color.a;
  // Renderers with texture coordinates decide later, once the decal is known.
  if (!_ussage_flags.contains(useTextures)) blendUnlessOpaque(_alpha >= 1);
}

// ---- CTextureRenderer -----------------------------------------------------------------------

void CTextureRenderer::setDecal(IPtr<ISizedBindableResource> decal) {
  // The same decal stays bound; a different one is bound only after the old one is unbound.
  if (decal.get() != _decal.get()) {
    if (_decal) _decal->unbind();
    _decal = std::move(decal);
    if (_decal) {
      _decal->bind();
      // Asked once a decal: entries of one material bind it again each.
      if (_decal.get() != _asked.get()) {
        // The query is about the texture bound at this moment, so it has to follow bind.
        GLint bits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &bits);
        _asked = _decal;
        _decalAlpha = bits > 0;
      }
    }
  }
  shadow().setEnable(meTexture2D, _decal != nullptr);
}

void CTextureRenderer::applyMaterial(const TGeometryMaterial& material) {
  CSolidRenderer::applyMaterial(material);
  setDecal(GetDecalTexture(material.gmTexture.get()));
  // Needs _alpha from the base call and _decalAlpha from setDecal, hence the order. A material
  // alpha of 1 with a decal that carries alpha still blends.
  blendUnlessOpaque(_alpha >= 1 && !(_decal && _decalAlpha));
}

void CTextureRenderer::endMaterial() {
  // Leaves no decal bound after the material. _asked stays, so the next entry with the same decal
  // skips the query.
  setDecal(nullptr);
}

// ---- Line renderers -------------------------------------------------------------------------

void CLineRenderer::beginDraw() {
  CGeometryRenderer::beginDraw();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glLineWidth(static_cast<GLfloat>(_width));
}

void CLineRenderer::draw(const TGeometryBuffer& buffer) {
  CGeometryRenderer::draw(buffer);
  // True draws the buffer's wires, false its edges.
  drawLines(buffer, _altEdges);
}

void CSnapsRenderer::beginDraw() {
  CLineRenderer::beginDraw();
  // applyMaterial is the empty base version here, so this colour holds for the whole pass. With
  // _ztest false the lines also show through geometry in front of them.
  shadow().setColor(mcCurrent, _color);
  shadow().setEnable(meDepthTest, _ztest);
}

void CWireframeRenderer::applyMaterial(const TGeometryMaterial& material) {
  // The blend factor becomes the alpha, which takes effect through the blending CLineRenderer
  // enabled.
  shadow().setColor(mcCurrent, MakeSingleRGBAFromRGB(material.gmFrame, _colorBlend));
}

void CHiddenRenderer::beginDraw() {
  CLineRenderer::beginDraw();
  shadow().setColor(mcCurrent, _color);
}

// ---- CPickingRenderer -----------------------------------------------------------------------

void CPickingRenderer::beginDraw() {
  CFaceRenderer::beginDraw();
  // Empties the name stack, so that each entry's name is the only one on it. GL ignores name calls
  // outside selection mode.
  glInitNames();
}

void CPickingRenderer::beginEntry(TDisplayListRec& entry) {
  CFaceRenderer::beginEntry(entry);
  // An entry without an entity pushes 0, which entityOf turns back into nullptr.
  glPushName(_names.nameOf(entry.dlObj));
}

void CPickingRenderer::endEntry() {
  glPopName();
  CFaceRenderer::endEntry();
}

void CPickingRenderer::endDraw() {
  glInitNames();
  CFaceRenderer::endDraw();
}

// ---- Box renderers --------------------------------------------------------------------------

void CBoxRenderer::beginDraw() {
  CGeometryRenderer::beginDraw();
  glDisable(GL_TEXTURE_2D);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_LIGHTING);
  // The boxes are tested against the scene's depth but leave it unchanged for what is drawn after
  // them.
  glDepthMask(GL_FALSE);
  glLineWidth(static_cast<GLfloat>(_width));
}

void CBoxRenderer::draw(const TGeometryBuffer& buffer) {
  CGeometryRenderer::draw(buffer);
  shadow().setColor(mcCurrent, _color);
  shadow().setEnable(meDepthTest, true);
  drawLines(buffer, true);
  // The second pass ignores depth, so it reaches the wires behind geometry and goes over the
  // visible ones once more. An alpha of 0.5 becomes 0.05.
  TSingleRGBA hidden = _color;
  hidden.a *= 0.1f;
  shadow().setColor(mcCurrent, hidden);
  shadow().setEnable(meDepthTest, false);
  drawLines(buffer, true);
  // The faces take the faint colour and the disabled depth test just set.
  if (_fill) drawFaces(buffer);
}

void CShadowBoxRenderer::draw(const TGeometryBuffer& buffer) {
  // A scale of 0 drops one axis and the move then puts it on its plane: with _x = 5 the point (2,
  // 3, 4) becomes (0, 3, 4) and then (5, 3, 4).
  const float3 scales[3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  const float3 moves[3] = {{_x, 0, 0}, {0, _y, 0}, {0, 0, _z}};
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < 3; ++i) {
    float4x4 flatten;
    MakeIdentityFloat4x4(flatten);
    TranslateFloat4x4ByVector(ScaleFloat4x4ByVector(flatten, scales[i]), moves[i]);
    // glMultMatrixd reads its 16 values column by column, so the rows are transposed first.
    const float4x4 columns = TransposeFloat4x4(flatten);
    glPushMatrix();
    glMultMatrixd(&columns.rows[0].x);
    CBoxRenderer::draw(buffer);
    // glPopMatrix acts on the current matrix mode, so the mode is set again in case drawing the
    // box changed it.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
}

// ---- Factories ------------------------------------------------------------------------------

IPtr<IGeometryRenderer> MakeSurfaceRenderer(const TRenderSettingsRec& settings, bool altEdges,
                                            float colorBlend) {
  // Only wireframe uses altEdges and colorBlend. White and colours share one class, which tells
  // them apart in applyMaterial.
  switch (settings.rsQuality) {
    case rqWireframe:
      return MakeWireframeRenderer(altEdges, colorBlend);
    case rqTextures:
      return make<CTextureRenderer>(settings);
    case rqWhite:
    case rqColors:
      break;
  }
  return make<CSolidRenderer>(settings, TBufferUssageFlags{usePositions, useNormals});
}

IPtr<IGeometryRenderer> MakeWireframeRenderer(bool altEdges, float colorBlend) {
  return make<CWireframeRenderer>(altEdges, colorBlend);
}

IPtr<IGeometryRenderer> MakeHiddenRenderer(const TSingleRGBA& color) {
  return make<CHiddenRenderer>(color);
}

IPtr<IGeometryRenderer> MakeSnapsRenderer(const TSingleRGBA& color, bool ztest, double width) {
  return make<CSnapsRenderer>(color, ztest, width);
}

IPtr<IGeometryRenderer> MakePickingRenderer(TPickNames& names) {
  return make<CPickingRenderer>(names);
}

IPtr<IGeometryRenderer> MakeBoxRenderer(const TSingleRGBA& color, std::int32_t width, bool fill) {
  return make<CBoxRenderer>(color, width, fill);
}

IPtr<IGeometryRenderer> MakeShadowBoxRenderer(const TSingleRGBA& color, std::int32_t width, bool fill,
                                              double x, double y, double z) {
  return make<CShadowBoxRenderer>(color, width, fill, x, y, z);
}

IPtr<IGeometryRenderer> MakeDepthRenderer() {
  // CFaceRenderer keeps the empty applyMaterial, so materials change neither colour nor blending
  // in this pass.
  return make<CFaceRenderer>(TBufferUssageFlags{usePositions});
}

}  // namespace quorix
