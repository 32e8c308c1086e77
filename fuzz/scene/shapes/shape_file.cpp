// A shape file over arbitrary bytes, read as the loader reads it with a header and, as for the
// oldest files, without one: it must refuse or read, never crash, and a shape read must store and
// read back to the same stored form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/shapes/shape_io.h"
#include "scene/shapes/shapes.h"

namespace {

using namespace quorix;

std::vector<std::uint8_t> Stored(IShapeFS* shape) {
  TMemoryStream stream;
  CreateShapeSaver(shape)->saveToStream(stream);
  return stream.getBytes();
}

// What was read stores, reads back and stores again to the same bytes, and its curve count holds.
void CheckRoundTrip(IShapeFS* shape) {
  const std::vector<std::uint8_t> first = Stored(shape);
  TMemoryStream stream(first);
  const IPtr<IShapeFS> again = CreateClosedShape(0);
  CreateShapeLoader(again.get())->loadFromStream(stream);
  if (Stored(again.get()) != first) __builtin_trap();
  const IPtr<IShapeData> data = query<IShapeData>(shape);
  bool curved = false;
  for (std::int32_t i = 0; i < data->getCount(); ++i) curved = curved || data->getPoint(i).spType != ptLine;
  if (curved == data->isPolygon()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (RegisterVersionClasses(), RegisterShapeClasses(), true);
  (void)registered;
  const std::vector<std::uint8_t> bytes(data, data + size);
  const IPtr<IShapeFS> shape = CreateClosedShape(1);
  try {
    TMemoryStream stream(bytes);
    CreateShapeLoader(shape.get())->loadFromStream(stream);
    CheckRoundTrip(shape.get());
  } catch (const Exception&) {
  }
  try {
    TMemoryStream stream(bytes);
    const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ShapeSignature);
    shape.query<IStreamable>()->read(*reader);
    CheckRoundTrip(shape.get());
  } catch (const Exception&) {
  }
  return 0;
}
