// A path block that any program may put on the system clipboard, with entity data beside it when
// the first byte is odd: the clipboard must answer without hanging or crashing, and accept only an
// absolute path naming a copy data file, which it hands back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scene/container/figures_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  if (size == 0) return 0;
  auto system = std::make_shared<platform::TMemoryClipboard>();
  system->addBytes(EntityFilePathFormat, std::vector<std::uint8_t>(data + 1, data + size));
  const bool withList = (data[0] & 1) != 0;
  if (withList) system->addBytes(EntityListFormat, std::vector<std::uint8_t>(data, data + size));
  const IPtr<IEntityClipboard> clipboard = CreateClipboard({}, system);

  const std::string path = clipboard->getDataFilePath();
  if (!path.empty()) {
    const std::string suffix = "/" + std::string(CopyFileName);
    if (path.front() != '/' || !path.ends_with(suffix) || path.find('\0') != std::string::npos) std::abort();
    if (DecodeClipboardPath(EncodeClipboardPath(path)) != path) std::abort();
  }
  const bool has = clipboard->hasData();
  if (withList != (clipboard->readEntityData() != nullptr)) std::abort();
  if (has && !withList && path.empty()) std::abort();
  return 0;
}
