// The price-category text import over any file: the first byte picks the list. The import reads
// the whole file or raises one of the system's exceptions and leaves the list as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "prices/model/prices.h"
#include "prices/model/prices_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  namespace fs = std::filesystem;
  if (size == 0) return 0;
  // The file goes when the process ends.
  static const struct TScratch {
    std::string path =
        (fs::temp_directory_path() / ("quorix-fuzz-category-text-" + std::to_string(::getpid()))).string();
    ~TScratch() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } scratch;
  const std::string& file = scratch.path;
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  try {
    if (data[0] & 1) {
      ImportMaterialPrices(file);
    } else {
      ImportPartPrices(file);
    }
  } catch (const Exception&) {
  }
  GetPartCategories().clear();
  GetMaterialCategories().clear();
  return 0;
}
