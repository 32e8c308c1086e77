// A supplier price folder made of the input: up to four parts, split at the byte 0x1E, become one
// "*.CNN", "*.CNK", "*.RAG" and "*.RAB" file. Loading reads them or raises one of the system's
// exceptions, and every table read answers queries.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "prices/model/tarvello.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  namespace fs = std::filesystem;
  static const fs::path folder =
      fs::temp_directory_path() / ("quorix-fuzz-prices-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const char* const names[] = {"a.cnn", "b.cnk", "c.rag", "d.rab"};
  std::size_t start = 0;
  for (const char* name : names) {
    if (start > input.size()) break;
    const std::size_t end = std::min(input.find('\x1E', start), input.size());
    std::ofstream(folder / name, std::ios::binary)
        .write(input.data() + start, static_cast<std::streamsize>(end - start));
    start = end + 1;
  }
  try {
    LoadPriceTables(folder.string());
  } catch (const Exception&) {
  }
  if (const TPriceTableManager* manager = GetPriceTableManager()) {
    for (std::int32_t i = 0; i < manager->getCount(); ++i) {
      TPriceQuery query;
      query.width = 500;
      query.height = 500;
      manager->getTable(i)->FindPrice({"A"}, i % 2 == 0, query);
    }
  }
  if (const TGiftMapper* mapper = GetGiftMapper()) {
    for (const TGiftMapper::TGroup& group : mapper->getGroups())
      FormatGroupName(group.nameTemplate, group.number);
  }
  FreePriceTables();
  return 0;
}
