// A project stream over arbitrary bytes holding one object record of the part classes (boards,
// old rectangles and diagonals, the room), read at whatever version its header names: it must
// refuse or read, never crash, and what was read must store in the newest version and read back.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_obsolete.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"

namespace {

using namespace quorix;

bool IsPartClass(TStreamable& obj) {
  return dynamic_cast<TPart*>(&obj) || dynamic_cast<TRoom*>(&obj);
}

TStreamablePtr<TStreamable> ReadObject(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  TStreamablePtr<TStreamable> obj = reader->createObject(IsPartClass);
  reader->complete();
  return obj;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    RegisterGroupClass();
    RegisterVersionClasses();
    RegisterShapeClasses();
    RegisterPropertySetFactory();
    RegisterFlatShapeClass();
    RegisterObsoletePartClasses();
    RegisterRoomClass();
    LoadBuiltinTexturesFromResources();
  });
  TStreamablePtr<TStreamable> obj;
  try {
    obj = ReadObject(std::vector<std::uint8_t>(data, data + size));
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  writer->writeHeader();
  writer->writeVersionInfo(obj.get());
  writer->complete();
  try {
    ReadObject(stream.getBytes());
  } catch (const Exception&) {
    __builtin_trap();
  }
  return 0;
}
