// Screen-space ambient occlusion of the current view, made in three passes into frame-sized
// off-screen buffers: the scene's depth, the occlusion read from it, and a blur.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/runtime/micro_threads.h"
#include "render/data/renderer_geometry.h"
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

struct ICachedAO : virtual IInterface {
  static constexpr TGUID iid = "{D19F94CD-FFDD-403D-834E-C25C41F406E8}"_guid;
  // The occlusion map of the current view, width x height pixels, in new buffers: the scene is lists
  // drawn with the current matrices, yielding through yield (may be nullptr). Valid until the next
  // render or release; nil for a frame under 2 pixels either way, which gets no occlusion. Raises
  // EFrameBuffer and ECgError; a stop at a yield leaves it as well. The GL state is as found.
  virtual IPtr<IRenderTarget> render(std::int32_t width, std::int32_t height, IDisplayList* lists,
                                     IYield* yield) = 0;
  virtual void release() = 0;
};

class CCachedAO final : public Implements<TSafeInterfacedObject, ICachedAO> {
 public:
  IPtr<IRenderTarget> render(std::int32_t width, std::int32_t height, IDisplayList* lists,
                             IYield* yield) override;
  void release() override { _buffers.reset(); }

  // The buffers held, nil before a render or after release.
  const CBuffers* getBuffers() const { return _buffers.get(); }
  // How many sets of buffers the renders made.
  std::int32_t getBuffersMade() const { return _buffersMade; }

 private:
  std::unique_ptr<CBuffers> _buffers;
  std::int32_t _buffersMade = 0;
};

// Without buffers; every render makes its own.
IPtr<ICachedAO> NewCachedAO();

// The random numbers the shading programs are fed (occlusion offsets, noise offsets), in [0, 1),
// from one generator, so that a test can seed it and get the same pictures.
float ShadingRandom();
void SeedShadingRandom(std::uint32_t seed);

}  // namespace quorix
