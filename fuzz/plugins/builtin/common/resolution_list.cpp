// The "resolutions" list of an export's settings, as any text: parsing keeps only entries of two
// integers of at least 0, every entry's name can be shown whatever its pattern, and a chosen entry
// validates into the size limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plugins/builtin/common/papi_frames_resolution.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TResolutionConfig config(nullptr);
  config.parse_resolutions(text);
  config.update_window(1024, 768);
  config.set_use_ratio(true);
  const std::size_t count = config.get_resolutions().size();
  for (std::size_t i = 0; i < count && i < 64; ++i) {
    const TResolution& entry = config.get_resolutions()[i];
    if (entry._width < 0 || entry._height < 0) std::abort();
    config.display_text(i);
    config.set_resolution_index(static_cast<std::int32_t>(i));
    config.set_width(entry._width / 2);
    config.validate();
    if (config.get_width() < 16 || config.get_width() > 6400 || config.get_height() < 16 ||
        config.get_height() > 6400)
      std::abort();
  }
  return 0;
}
