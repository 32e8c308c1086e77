// A property set's stored form over arbitrary bytes, after the header of a newest-version stream
// (with the undo flag when the first byte is odd): it must refuse or read, never crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "scene/entities/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = (RegisterVersionClasses(), RegisterPropertySetFactory(), true);
  (void)registered;
  if (size == 0) return 0;
  std::vector<std::uint8_t> bytes = {'P', 'S', 'T', 'S', 10,  0,   0,   0,   'V',
                                     'e', 'r', 's', 'i', 'o', 'n', '6', '1', '5'};
  bytes.insert(bytes.end(), data + 1, data + size);
  try {
    TMemoryStream stream(std::move(bytes));
    const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
    reader->setFlags(data[0] & 1);
    reader->readHeader();
    const IPtr<IPropertySet> set = query<IPropertySet>(CreatePropertySet(nullptr).get());
    query<IStreamable>(set.get())->read(*reader);
    // Whatever was read is in key order, without two equal keys.
    for (std::int32_t i = 1; i < set->getCount(); ++i) {
      if (ComparePropertyKeys(set->getKey(i - 1), set->getKey(i)) >= 0) __builtin_trap();
    }
  } catch (const Exception&) {
  }
  return 0;
}
