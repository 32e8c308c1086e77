// Geometry renderers: display-list entries drawn with GL vertex arrays in one style each (filled
// and lit, textured, as lines, in one colour, with selection names, as box wires). The arrays are
// the buffers' copies in the driver where it keeps buffer objects, else the buffers themselves.
// Every renderer keeps the GL material and enable state in a material shadow, so equal values send
// nothing.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/types.h"
#include "core/raster/graphics_colors.h"
#include "render/data/renderer_settings.h"
#include "render/gl/draw/gl_materialshadow.h"
#include "render/gl/draw/renderer_draw_geometry.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/platform/gl_matrixstack.h"

namespace quorix {

class TEntity;
class TGLBufferArena;
class TGLBufferObjects;

// Which vertex arrays a renderer points at the buffers.
enum TBufferUssageFlag : std::uint8_t { usePositions, useNormals, useTextures, useTangents };
using TBufferUssageFlags = TEnumSet<TBufferUssageFlag>;

// The generic vertex attributes that carry the tangent frame.
inline constexpr GLuint TangentAttribute = 14;
inline constexpr GLuint BinormalAttribute = 15;

// The selection names of one frame: entities get 1, 2, ... on first sight, nullptr gets 0. GL
// names are 32 bits wide and cannot hold an entity's address.
class TPickNames {
 public:
  GLuint nameOf(TEntity* entity);
  // nullptr for 0 and for a name this frame did not give.
  TEntity* entityOf(GLuint name) const;
  void clear();

 private:
  std::unordered_map<TEntity*, GLuint> _names;
  std::vector<TEntity*> _entities;  // name n at n - 1
};

class CGeometryRenderer : public Implements<TSafeInterfacedObject, IGeometryRenderer, IYieldFrame> {
 public:
  explicit CGeometryRenderer(TBufferUssageFlags flags) : _ussage_flags(flags) {}

  // Around a switch away: every GL attribute is saved and the arrays are off for the other work.
  void beforeSwitch() override;
  void afterSwitch() override;
  void setInvertFaces(bool invert) override { _invert_faces = invert; }
  void drawBuffer(const TGeometryBuffer& buffer) override;
  void beginReflectivityPass(float strength) override;
  void beginDraw() override;
  void beginEntry(TDisplayListRec& entry) override;
  void applyMaterial(const TGeometryMaterial&) override {}
  void endMaterial() override {}
  void endEntry() override;
  void endDraw() override;
  void endReflectivityPass() override { _reflectivity_pass = false; }

 protected:
  // The draw hook: this one points the arrays at the buffer's vertices.
  virtual void draw(const TGeometryBuffer& buffer);
  // The buffer's edges, or its wires, as lines; after draw pointed the arrays at it.
  void drawLines(const TGeometryBuffer& buffer, bool wires);
  void drawFaces(const TGeometryBuffer& buffer);

  IMaterialShadow& shadow() { return *_material_shadow; }
  void enableArrays();
  void disableArrays();
  // The arrays the renderer uses, at their places in vertices that start at base.
  void pointArrays(std::uintptr_t base);
  // Leaves no buffer object bound, so that other work's arrays point into its own memory.
  static void unbindBufferObjects();

  bool _invert_faces = false;
  bool _reflectivity_pass = false;
  float _reflectivity = 0;
  TBufferUssageFlags _ussage_flags;
  bool _buffer_objects = false;                // whether the driver keeps them, asked at beginDraw
  const TGLBufferObjects* _objects = nullptr;  // the copy of the buffer draw pointed at
  const TGLBufferArena* _pointed = nullptr;    // the arena the arrays point into
  IPtr<IMatrixStack> _matrix_stack;
  IPtr<IMatrixStack> _matrix_stack_tex;
  IPtr<IMaterialShadow> _material_shadow;
};

class CFaceRenderer : public CGeometryRenderer {
 public:
  using CGeometryRenderer::CGeometryRenderer;

 protected:
  void draw(const TGeometryBuffer& buffer) override;
};

class CSolidRenderer : public CFaceRenderer {
 public:
  CSolidRenderer(const TRenderSettingsRec& settings, TBufferUssageFlags flags)
      : CFaceRenderer(flags), _settings(settings) {}

  void beginDraw() override;
  void beginEntry(TDisplayListRec& entry) override;
  void applyMaterial(const TGeometryMaterial& material) override;
  void endMaterial() override {}

 protected:
  // Blending as the caller has it, but off for faces whose every fragment comes out with alpha 1:
  // those blend to their own colour, so the pixels are the same without reading the frame's.
  void blendUnlessOpaque(bool opaque);

  TRenderSettingsRec _settings;
  // Whether the fragments' alpha is the material colour's (and the decal's), as fixed-function
  // faces have it; a shader's faces leave blending alone.
  bool _colorAlpha = true;
  bool _blending = false;  // the caller's, at beginDraw
  float _alpha = 1;        // of the material applied last
};

class CTextureRenderer : public CSolidRenderer {
 public:
  explicit CTextureRenderer(const TRenderSettingsRec& settings)
      : CSolidRenderer(settings, {usePositions, useNormals, useTextures}) {}

  void applyMaterial(const TGeometryMaterial& material) override;
  void endMaterial() override;

 private:
  void setDecal(IPtr<ISizedBindableResource> decal);

  IPtr<ISizedBindableResource> _decal;
  IPtr<ISizedBindableResource> _asked;  // the decal _decalAlpha tells of
  bool _decalAlpha = false;             // whether its texels carry alpha
};

class CLineRenderer : public CGeometryRenderer {
 public:
  CLineRenderer(bool altEdges, double width)
      : CGeometryRenderer({usePositions}), _altEdges(altEdges), _width(width) {}

  void beginDraw() override;

 protected:
  void draw(const TGeometryBuffer& buffer) override;

  bool _altEdges;
  double _width;
};

class CSnapsRenderer : public CLineRenderer {
 public:
  CSnapsRenderer(const TSingleRGBA& color, bool ztest, double width)
      : CLineRenderer(true, width), _color(color), _ztest(ztest) {}

  void beginDraw() override;

 private:
  TSingleRGBA _color;
  bool _ztest;
};

class CWireframeRenderer : public CLineRenderer {
 public:
  CWireframeRenderer(bool altEdges, float colorBlend) : CLineRenderer(altEdges, 1), _colorBlend(colorBlend) {}

  void applyMaterial(const TGeometryMaterial& material) override;

 private:
  float _colorBlend;
};

class CHiddenRenderer : public CLineRenderer {
 public:
  explicit CHiddenRenderer(const TSingleRGBA& color) : CLineRenderer(true, 1), _color(color) {}

  void beginDraw() override;

 private:
  TSingleRGBA _color;
};

// Draws every entry inside a selection name; no material or colour is set.
class CPickingRenderer : public CFaceRenderer {
 public:
  explicit CPickingRenderer(TPickNames& names) : CFaceRenderer({usePositions}), _names(names) {}

  void beginDraw() override;
  void beginEntry(TDisplayListRec& entry) override;
  void endEntry() override;
  void endDraw() override;

 private:
  TPickNames& _names;
};

// Box wires: in front of the geometry in the colour, behind it at a tenth of its alpha.
class CBoxRenderer : public CGeometryRenderer {
 public:
  CBoxRenderer(const TSingleRGBA& color, std::int32_t width, bool fill)
      : CGeometryRenderer({usePositions}), _color(color), _width(width), _fill(fill) {}

  void beginDraw() override;

 protected:
  void draw(const TGeometryBuffer& buffer) override;

  TSingleRGBA _color;
  std::int32_t _width;
  bool _fill;
};

// The boxes flattened onto the planes x = _x, y = _y and z = _z, in the entries' own units.
class CShadowBoxRenderer : public CBoxRenderer {
 public:
  CShadowBoxRenderer(const TSingleRGBA& color, std::int32_t width, bool fill, double x, double y, double z)
      : CBoxRenderer(color, width, fill), _x(x), _y(y), _z(z) {}

 protected:
  void draw(const TGeometryBuffer& buffer) override;

 private:
  double _x, _y, _z;
};

// By quality: wireframe lines, textured faces, or plain lit faces for white and colours.
IPtr<IGeometryRenderer> MakeSurfaceRenderer(const TRenderSettingsRec& settings, bool altEdges,
                                            float colorBlend);
IPtr<IGeometryRenderer> MakeWireframeRenderer(bool altEdges, float colorBlend);
IPtr<IGeometryRenderer> MakeHiddenRenderer(const TSingleRGBA& color);
IPtr<IGeometryRenderer> MakeSnapsRenderer(const TSingleRGBA& color, bool ztest, double width);
// names must outlive the renderer.
IPtr<IGeometryRenderer> MakePickingRenderer(TPickNames& names);
IPtr<IGeometryRenderer> MakeBoxRenderer(const TSingleRGBA& color, std::int32_t width, bool fill);
IPtr<IGeometryRenderer> MakeShadowBoxRenderer(const TSingleRGBA& color, std::int32_t width, bool fill,
                                              double x, double y, double z);
// Faces with positions only, for depth passes.
IPtr<IGeometryRenderer> MakeDepthRenderer();

}  // namespace quorix
