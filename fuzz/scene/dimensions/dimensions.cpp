// The dimensions root read from damaged and hostile bytes, as a project's trailer holds it: a
// header, then the root after three entities (objects 1 to 3, their property sets interfaces 0 to
// 2). Whatever the input, the read completes or raises one of the system's exceptions; the root
// is then written again, cleared, and an entity is freed, so that ties read from the stream are
// exercised and nothing leaks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "tests/scene/dimensions/dimension_fixtures.h"

namespace quorix {
namespace {

bool Registered() {
  RegisterVersionClasses();
  RegisterDimensionFactories();
  return true;
}

}  // namespace
}  // namespace quorix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = Registered();
  (void)registered;
  std::vector<TEntity*> entities;
  for (int i = 0; i < 3; ++i) {
    entities.push_back(make<dimensions_test::TBoxPart>(TBox{i * 1e4, 0, 0, i * 1e4 + 5000, 5000, 5000}));
  }
  CDimensions* root = make<CDimensions>(nullptr);
  IPtr<IInterface> hold = root->getIdentity();
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  try {
    const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
    reader->readHeader();
    for (TEntity* entity : entities) {
      reader->addObject(entity);
      reader->addInterface(entity->getProperties());
    }
    root->read(*reader);
  } catch (const Exception&) {
  }
  try {
    TMemoryStream out;
    const IPtr<IClassWriter> writer = CreateClassWriter(out, &Version615::classInfo, ProjectSignature);
    writer->writeHeader();
    for (TEntity* entity : entities) {
      writer->addObject(entity);
      writer->addInterface(entity->getProperties());
    }
    root->write(*writer);
  } catch (const Exception&) {
  }
  entities[1]->free();
  root->clear();
  hold = nullptr;
  entities[0]->free();
  entities[2]->free();
  return 0;
}
