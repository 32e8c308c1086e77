// The shadow projections of the lights over arbitrary boxes, camera matrices, directions and sun
// angles, as damaged or hostile project data can give them: every value, not a number and
// infinities included, gives some matrix; nothing raises and nothing reads out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/data/renderer_lights.h"

namespace {

// Reads the next value from the input, zero once it is used up.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

  template <class T>
  T next() {
    T value{};
    if (_size >= sizeof(T)) {
      std::memcpy(&value, _data, sizeof(T));
      _data += sizeof(T);
      _size -= sizeof(T);
    }
    return value;
  }

 private:
  const std::uint8_t* _data;
  std::size_t _size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  TReader in(data, size);
  TBox box;
  for (int i = 0; i < 6; ++i) box[i] = in.next<double>();
  TMatrix_4x4 camera;
  for (int i = 0; i < 16; ++i) camera.element(i) = in.next<double>();
  TVector_4 direction;
  for (int i = 0; i < 4; ++i) direction[i] = in.next<double>();
  const auto azimuth = in.next<std::int32_t>();
  const auto elevation = in.next<std::int32_t>();

  const TVector4Array corners = ClipBoxByFrustum(box, TransposeMatrix(camera));
  if (corners.size() > 4 * 6 * 12) __builtin_trap();
  const TMatrix_4x4 sun = SunRotation(azimuth, elevation);
  AxesRotation(sun);
  AxesRotation(camera);
  PerspectiveSunMatrix(camera, direction);
  PerspectiveSunMatrix(camera, TransformVector(sun, MakeDirection(-1, 0, 0)));
  return 0;
}
