// A contour and a typed record from arbitrary bytes, read from and written back to the selected
// nodes: whatever the record holds (values beyond the doubles, not a number, directions of every
// kind) and however the nodes lie (on top of each other, arcs of no angle), every node stays finite.
#include "shapeeditor/data/shape_data.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/fuzz_bytes.h"

namespace {

using namespace quorix;

using fuzz::TBytes;

bool Finite(const TShapePoint& p) {
  return std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.spHandles[0].x) &&
         std::isfinite(p.spHandles[0].y) && std::isfinite(p.spHandles[1].x) &&
         std::isfinite(p.spHandles[1].y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBytes bytes(data, size);
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> nodes = shape.query<IShapeData>();
  nodes->clear();
  const int count = bytes.take<std::uint8_t>() % 24;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t kind = bytes.take<std::uint8_t>();
    TShapePoint p;
    p.spType = static_cast<TPointType>(kind % 3);
    p.spSelected = (kind & 0x10) != 0;
    p.spArcConvex = (kind & 0x20) != 0;
    p.X = bytes.take<std::int16_t>();
    p.Y = bytes.take<std::int16_t>();
    if (p.spType == ptArc) {
      p.spArcAngle() = bytes.take<std::int16_t>() / 1000.0;
    } else if (p.spType == ptCurve) {
      p.spHandles[0] = {double(bytes.take<std::int16_t>()), double(bytes.take<std::int16_t>())};
      p.spHandles[1] = {double(bytes.take<std::int16_t>()), double(bytes.take<std::int16_t>())};
    }
    nodes->add(p);
  }
  TShapeDataRec rec;
  rec.sdFlags = bytes.take<std::uint8_t>();
  const std::uint8_t directions = bytes.take<std::uint8_t>();
  rec.sdLengthDir = static_cast<TChangeDirection>(directions % 3);
  rec.sdAngleDir = static_cast<TChangeDirection>(directions / 3 % 3);
  rec.sdLength = bytes.take<double>();
  rec.sdAngle = bytes.take<double>();
  rec.sdArcRadius = bytes.take<double>();
  rec.sdArcAngle = bytes.take<double>();

  const IPtr<IShapeDataValidator> validator = CreateShapeDataValidator((directions & 0x80) == 0);
  validator->readData(shape.get());
  validator->writeData(shape.get(), rec);
  for (std::int32_t i = 0; i < nodes->getCount(); ++i) {
    if (!Finite(nodes->getPoint(i))) std::abort();
  }
  validator->readData(shape.get());
  return 0;
}
