// Accumulation of jittered passes for antialiasing. No context the program gets has an
// accumulation buffer, so the sum is kept in memory: each finished pass is read back from the
// frame and added into 16 bits per channel, and presenting writes the scaled sum into the frame.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/raster/graphics_dibs.h"

namespace quorix {

struct IAccumBuffer : virtual IInterface {
  static constexpr TGUID iid = "{488A04DF-46F5-44A5-A050-E97E4F17C554}"_guid;
  // Starts a run of count samples.
  virtual void begin(std::int32_t count) = 0;
  // Adds the frame just drawn as one sample.
  virtual void accumulate() = 0;
  // Keeps the scale n / d, then presents.
  virtual bool finish(std::int32_t n, std::int32_t d) = 0;
  // Writes the sum of the samples times n / d into the frame; true when a sample was taken.
  virtual bool present() = 0;
};

class CAbstractAccumBuffer : public Implements<TSafeInterfacedObject, IAccumBuffer> {
 public:
  void begin(std::int32_t count) override;
  bool finish(std::int32_t n, std::int32_t d) override;

 protected:
  std::int32_t _sample = 0;
  std::int32_t _count = 0;
  std::int32_t _n = 0;
  std::int32_t _d = 0;
};

class CDIBAccumBuffer : public CAbstractAccumBuffer {
 public:
  CDIBAccumBuffer(std::int32_t width, std::int32_t height, bool backBuffer);

  void accumulate() override;
  bool present() override;

 private:
  TDIBHolder _ACU;    // 16 bits for each of blue, green, red
  TDIBHolder _blend;  // one frame, 3 bytes per pixel
  bool _backBuffer;
};

IPtr<IAccumBuffer> NewAccumBuffer(std::int32_t width, std::int32_t height, bool backBuffer);

}  // namespace quorix
