// A selection stream over arbitrary bytes ("PSTO", the version, a count, then that many entities,
// then their trailers): groups with their children, property sets and links. It must refuse or
// read, never crash; what was read must be a proper tree that can be written again and freed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"

namespace {

using namespace quorix;

void CheckTree(TEntity* entity) {
  auto* group = dynamic_cast<TGroup*>(entity);
  if (!group) return;
  for (std::int32_t i = 0; i < group->getChildCount(); ++i) {
    if (group->getChild(i)->getParent() != group) __builtin_trap();
    CheckTree(group->getChild(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered =
      (RegisterVersionClasses(), RegisterPropertySetFactory(), RegisterGroupClass(), true);
  (void)registered;
  std::vector<std::uint8_t> bytes = {'P', 'S', 'T', 'O'};
  bytes.insert(bytes.end(), data, data + size);
  std::vector<TStreamablePtr<TEntity>> entities;
  try {
    TMemoryStream stream(std::move(bytes));
    const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
    reader->readHeader();
    const std::int32_t count = reader->readCount(4);
    for (std::int32_t i = 0; i < count; ++i) entities.push_back(reader->createObjectAs<TEntity>());
    reader->complete();
  } catch (const Exception&) {
  }
  for (const TStreamablePtr<TEntity>& entity : entities) CheckTree(entity.get());
  try {
    TMemoryStream copy;
    const IPtr<IClassWriter> writer = CreateClassWriter(copy, &Version615::classInfo, SelectionSignature);
    writer->writeHeader();
    writer->writeInteger(static_cast<std::int32_t>(entities.size()));
    for (const TStreamablePtr<TEntity>& entity : entities) writer->writeVersionInfo(entity.get());
    writer->complete();
  } catch (const Exception&) {
  }
  return 0;
}
