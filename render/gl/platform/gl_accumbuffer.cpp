/*
 * Sums several drawn frames in memory and writes the scaled sum back into the frame. A run is
 * begin, then accumulate after each drawn pass, then finish, which stores the scale that present
 * uses. The sample number and the count kept in the base class steer both later steps.
 */
#include "render/gl/platform/gl_accumbuffer.h"

#include "render/gl/platform/gl_tools.h"

namespace quorix {

void CAbstractAccumBuffer::begin(std::int32_t count) {
  _sample = 0;
  _count = count;
}

bool CAbstractAccumBuffer::finish(std::int32_t n, std::int32_t d) {
  _n = n;
  _d = d;
  return present();
}

CDIBAccumBuffer::CDIBAccumBuffer(std::int32_t width, std::int32_t height, bool backBuffer)
    : _ACU(CreateDIB(width, height, 6)), _blend(CreateDIB(width, height, 3)), _backBuffer(backBuffer) {}

void CDIBAccumBuffer::accumulate() {
  ++_sample;
  if (_count <= 0) return;
  ReadFrameIntoDIB(*_blend, _backBuffer);
  // Sample 1 overwrites whatever sum an earlier run left, so begin has nothing to clear.
  if (_sample == 1) {
    LoadAccumulator(*_ACU, *_blend);
  } else {
    AccumulateDIB(*_ACU, *_blend);
  }
}

bool CDIBAccumBuffer::present() {
  if (_sample > 0 && _count > 0) {
    ResolveAccumulator(*_blend, *_ACU, _n, _d);
    DrawDIBToFrame(*_blend, _backBuffer);
  }
  return _sample > 0;
}

IPtr<IAccumBuffer> NewAccumBuffer(std::int32_t width, std::int32_t height, bool backBuffer) {
  return make<CDIBAccumBuffer>(width, height, backBuffer);
}

}  // namespace quorix
