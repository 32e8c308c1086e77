// The price-category reader over damaged and hostile "PSTP" data: the first byte picks the list
// kind and whether a header is read. Whatever the input, the load completes or raises one of the
// system's exceptions, and nothing leaks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"
#include "core/stream/versions.h"
#include "prices/model/prices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = (RegisterVersionClasses(), true);
  (void)registered;
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const TPriceCategoryClass& cls = choice & 1 ? TMaterialCategory::classInfo : TPartCategory::classInfo;
  TStreamablePtr<TPriceCategories> list(make<TPriceCategories>(cls));
  TMemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
  try {
    list->loadFromStream(stream, (choice & 2) == 0);
    for (std::int32_t i = 0; i < list->getCount(); ++i) list->find(list->getItem(i)->getID());
    TMemoryStream out;
    list->saveToStream(out);
  } catch (const Exception&) {
  }
  return 0;
}
