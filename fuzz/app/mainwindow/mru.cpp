// Any bytes as the INI text of a recent-files store: loading reads at most five absolute names
// without control characters, and every caption fits the limit unless the file part alone is longer.
#include "app/mainwindow/mru.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/config/config_impl.h"
#include "core/config/ini_files.h"
#include "core/config/paths.h"

namespace {

using namespace quorix;

const TRecentFilesHooks& FolderHooks() {
  static const TRecentFilesHooks hooks{[](const std::string& p) { return expand_path_variables(p); },
                                       [](const std::string& p) { return collapse_path_variables(p); }};
  return hooks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  auto ini = std::make_unique<TMemIniFile>("");
  ini->setBytes({bytes, size});
  const IPtr<IINI> store = make<CCustomINI>(std::move(ini));
  CMRU mru("FileOpenMRU", nullptr, &FolderHooks);
  mru.load(store.get());
  if (mru.items().size() > static_cast<std::size_t>(CMRU::DefaultCapacity))
    throw std::logic_error("too many names");
  for (const std::string& name : mru.items()) {
    if (name.empty() || name.front() != '/') throw std::logic_error("a name that is not absolute");
    for (const char c : name)
      if (static_cast<unsigned char>(c) < 0x20) throw std::logic_error("a control character in a name");
    const std::string file = name.substr(name.rfind('/') + 1);
    const std::string caption = ShortenMRUName(name);
    if (!caption.ends_with(file)) throw std::logic_error("the file part was cut");
    if (caption.size() > CMRU::CaptionLimit && caption != file)
      throw std::logic_error("a caption over the limit");
  }
  // The whole input as one name, too.
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const std::string caption = ShortenMRUName(text);
  const std::string file = text.substr(text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1);
  if (!caption.ends_with(file)) throw std::logic_error("the file part of a text was cut");
  if (caption.size() > CMRU::CaptionLimit && caption != file) throw std::logic_error("a text over the limit");
  return 0;
}
