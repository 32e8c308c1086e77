// Screen-space ambient occlusion of the current view, made in three passes into frame-sized
// off-screen buffers: the scene's depth, the occlusion read from it, and a blur.
#pragma once

#include <cstdint>

#include "core/base/interfaces.h"
#include "render/gl/platform/gl_bindable.h"
#include "render/gl/platform/gl_fbo.h"

namespace quorix {

// The buffers of one occlusion map, all of one size. Each pass renders into its own pair:
//   pass 0 (depth):     col_first  + depth_first (a texture the occlusion pass reads)
//   pass 1 (occlusion): col_first  + depth_second
//   pass 2 (blur):      col_second + depth_second
class CBuffers {
 public:
  CBuffers(std::int32_t width, std::int32_t height);

  // Attaches the pass's targets, then binds and checks the frame buffer; raises EFrameBuffer
  // when it is incomplete, leaving it unbound and without attachments.
  void bind(int pass);
  void unbind();

  IPtr<IRenderTarget> col_first;
  IPtr<IRenderTarget> col_second;
  IPtr<IRenderTarget> depth_first;
  IPtr<IRenderBuffer> depth_second;
  IPtr<IFrameBuffer> buffer;
};

}  // namespace quorix
