// Triangles from any bytes (coordinates, depths, texture coordinates and shadow-map coordinates as
// raw doubles, NaN and infinities included, with any flags and a small jointed texture) scanned in
// every mode at 64 x 48, oversampled 1 to 4 times, then picked under a point and in a frame:
// nothing may fail or touch memory outside the buffers.
#include "render/software/scan_triangles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/render/software/byte_reader.h"

namespace {

using namespace quorix;

using TReader = fuzzing::TByteReader;

// Wraps a bare bitmap as the reference-counted image a triangle refers to. It owns the bitmap, so
// the pointer from getDIB is only good while the wrapper lives.
class TFuzzDIB final : public Implements<TSafeInterfacedObject, IDIB> {
 public:
  explicit TFuzzDIB(TDIBHolder dib) : _dib(std::move(dib)) {}
  PDIB getDIB() override { return _dib.get(); }

 private:
  TDIBHolder _dib;
};

// A stand-in owner: the list only compares owners, it never reaches them.
TEntity* Owner() {
  // Being static, it has one address for the whole process, so all owned triangles share a single
  // owner.
  static char owner = 0;
  return reinterpret_cast<TEntity*>(&owner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TReader in(data, size);
  const std::uint8_t options = in.byte();
  // Two bits each give factors of 1 to 4: options 0x0E means oversampling by 1 + 2 = 3 and
  // subsampling by 1 + 3 = 4.
  const std::int32_t oversample = 1 + (options & 3);
  // These settings are global and outlast the call, so each run assigns them again before
  // scanning.
  ScanSettings.oversampleColors = ScanSettings.oversampleTextures = ScanSettings.oversampleShadows =
      oversample;
  ScanSettings.subsampleColors = ScanSettings.subsampleTextures = ScanSettings.subsampleShadows =
      1 + ((options >> 2) & 3);
  ScanSettings.alphaBuffer = (options & 16) != 0;
  ScanSettings.txtMagFilter = (options & 32) != 0;
  ScanSettings.borderAlign = (options & 64) != 0;
  ScanSettings.borderVibrant = (options & 128) != 0;
  const std::uint8_t switches = in.byte();

  // The switch bits do double duty: 0x05 makes a 2 x 2 texture, and the same bits later pick the
  // picture's depth and the picking flag.
  TDIBHolder texture = CreateDIB(1 + (switches & 3), 1 + ((switches >> 2) & 3), 3);
  FillDIB(*texture, 0x336699);
  const IPtr<IDIB> image = make<TFuzzDIB>(std::move(texture));

  TTriangleList list;
  std::vector<float3> points;
  // Input is checked only between triangles; one that runs dry midway is finished with zeros.
  for (int n = 0; n < 24 && !in.empty(); ++n) {
    std::array<TPointInfo, 3> p;
    for (TPointInfo& v : p) {
      v.point.x = in.real();
      v.point.y = in.real();
      v.OoZ = in.real();
      v.UoW = in.real();
      v.OoW = (in.byte() & 1) ? in.real() : 1.0;
      // Shading deliberately passes 1: a byte of 255 gives about 1.99.
      v.shading = in.byte() / 128.0;
      v.edgeVisible = v.edgeAA = (in.byte() & 1) != 0;
    }
    const std::uint8_t f = in.byte();
    TTriangle& t = list.next();
    // The byte f feeds several arguments at once. With 13, f % 3 is 1, bits 4 and 8 are set, the
    // triangle gets an owner, and a point is added below.
    FillTriangle(t, p[0], p[1], p[2], f % 3, (f & 4) != 0, (f & 8) != 0, in.byte() / 200.0, (f & 16) != 0,
                 (f & 32) != 0, (f & 64) != 0, (f & 128) != 0, nullptr, in.byte(), in.byte() % 4,
                 (f & 1) ? Owner() : nullptr, f & 1, true, (f & 1) != 0, (f & 2) != 0);
    if (in.byte() & 1) {
      t._flags.include(tfTexture);
      t.image_dib = image;
      // A border of up to 3 can be wider than the texture itself, which may be a single pixel.
      t.borderWidth = in.byte() % 4;
      t.borderHeight = in.byte() % 4;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      t.vertices[i].VoW = in.real();
      t.vertices[i].shadow.x = in.real();
      t.vertices[i].shadow.y = in.real();
      t.vertices[i].shadow.w = in.real();
      t.shades[i] = in.byte() / 128.0;
    }
    if (f & 8) points.push_back(float3{in.real(), in.real(), in.real()});
  }

  const bool lines = (switches & 16) != 0, transparent = (switches & 32) != 0, shaded = (switches & 64) != 0;
  // One process object serves every scan below, so state it keeps between modes is exercised too.
  TScanProcess process;
  process.setShadowRadius(switches >> 7);
  for (const TScanMode mode : {smWhite, smColors, smTextures}) {
    TDIBHolder picture = CreateDIB(64, 48, 3 + (switches & 1));
    FillDIB(*picture, 0);
    process.Scan(&list, &points, picture.get(), nullptr, nullptr, false, mode, true, lines, transparent,
                 shaded, true);
  }
  TDIBHolder ids = CreateDIB(64, 48, 4);
  FillDIB(*ids, 0);
  // This scan must come before the shadow scan, which takes ids as input. Both use the same switch
  // bit for the projection argument, so they agree on it.
  process.Scan(&list, nullptr, ids.get(), nullptr, nullptr, false, smShadowMap, (switches & 8) != 0, false,
               false, false, true);
  TDIBHolder light = CreateDIB(64, 48, 6);
  FillDIB(*light, 0);
  TDIBHolder lightPicture = CreateDIB(8, 8, 3);
  FillDIB(*lightPicture, 0x808080);
  // The light picture is optional, so the null case runs as well.
  process.Scan(&list, nullptr, light.get(), ids.get(), (switches & 2) ? lightPicture.get() : nullptr, false,
               smShadows, (switches & 8) != 0, false, false, false, true);

  list.pointCorelate(float2{in.real(), in.real()}, (switches & 4) != 0);
  // The first two values span -128 to 127 and the last two 0 to 255, so the frame can begin off
  // the picture or be inverted.
  list.frameCorelate(TRect{in.byte() - 128, in.byte() - 128, in.byte(), in.byte()}, (switches & 4) != 0);
  return 0;
}
