// The shadow map of one light: the scene's depth as the light sees it, drawn through a frame buffer
// into a square depth texture that is kept, with the frame buffer and the light's matrix, between
// frames.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/dumb3d.h"
#include "render/data/renderer_lights.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/platform/gl_fbo.h"

namespace quorix {

// Draws the scene's shadow casters with the current matrices.
struct IShadowDrawer : virtual IInterface {
  static constexpr TGUID iid = "{3DA8CBE6-A35B-484A-8807-A4330CB92F27}"_guid;
  virtual void drawShadowCasters() = 0;
};

struct ICachedShadow : virtual IInterface {
  static constexpr TGUID iid = "{7D7158F5-6931-418D-B524-BF75626FEAAF}"_guid;
  // The last render's matrix followed by the bias matrix: model coordinates to shadow-map texture
  // coordinates. All zero before the first render.
  virtual TMatrix_4x4 getTextureMatrix() = 0;
  // Draws the depth of the scene into a size x size texture and returns it, through the light's
  // shadow projection moved by offset times the light's offset scale. Raises EFrameBuffer for an
  // incomplete frame buffer; that and any error of the drawer leave the matrices, attributes and
  // bindings as they were.
  virtual IPtr<IRenderTarget> render(std::int32_t size, IShadowDrawer* drawer, const TVector_4& offset,
                                     const TLightRec& light) = 0;
  // Frees the GL objects; the next render makes them again.
  virtual void release() = 0;
};

// Clip coordinates -1..1 to texture coordinates 0..1.
inline constexpr TMatrix_4x4 ShadowBiasMatrix{
    {{{0.5, 0, 0, 0.5}, {0, 0.5, 0, 0.5}, {0, 0, 0.5, 0.5}, {0, 0, 0, 1}}}};

class CCachedShadow final : public Implements<TSafeInterfacedObject, ICachedShadow> {
 public:
  TMatrix_4x4 getTextureMatrix() override;
  IPtr<IRenderTarget> render(std::int32_t size, IShadowDrawer* drawer, const TVector_4& offset,
                             const TLightRec& light) override;
  void release() override;

  // The GL objects held, nil before a render or after release.
  const IPtr<IFrameBuffer>& getFrame() const { return _frame; }
  const IPtr<IRenderBuffer>& getColor() const { return _color; }
  const IPtr<IRenderTarget>& getDepth() const { return _depth; }

 private:
  void ensureResources(std::int32_t size);

  std::int32_t _size = 0;
  TMatrix_4x4 _matrix{};
  IPtr<IFrameBuffer> _frame;
  IPtr<IRenderBuffer> _color;
  IPtr<IRenderTarget> _depth;
};

IPtr<ICachedShadow> NewCachedShadow();

}  // namespace quorix
