// The price and project information blocks of project files over damaged data, at the versions
// where their forms change: the first byte picks the block and the version of the header.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = (RegisterVersionClasses(), true);
  (void)registered;
  if (size == 0) return 0;
  static const TVersionInfoClass* const versions[] = {
      &Version329::classInfo, &Version344::classInfo, &Version355::classInfo, &Version362::classInfo,
      &Version449::classInfo, &Version500::classInfo, &Version615::classInfo, &Version615::classInfo};
  const std::uint8_t choice = data[0];
  TMemoryStream stream;
  CreateClassWriter(stream, versions[(choice >> 1) % 8], ProjectSignature)->writeHeader();
  stream.writeBuffer(data + 1, static_cast<std::int64_t>(size - 1));
  stream.setPosition(0);
  try {
    const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
    reader->readHeader();
    if (choice & 1) {
      TStreamablePtr<TProjectInfo> info(make<TProjectInfo>());
      info->read(*reader);
      FormatShortDate(info->getDate());
    } else {
      TStreamablePtr<TPriceInfo> info(make<TPriceInfo>());
      info->read(*reader);
    }
  } catch (const Exception&) {
  }
  return 0;
}
