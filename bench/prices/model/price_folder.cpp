// Loading a supplier price folder of about 5 MB (size tables and width-by-height tables in both
// code pages, discount groups and their map), against a read of the same files that only splits
// their lines at TABs, in the same run; the figures are the time of one pass of each and their
// ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/code_page.h"
#include "prices/model/price_text_files.h"
#include "prices/model/tarvello.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// Generates a temporary folder of price files once, then in every iteration times two passes over
// it back to back: LoadPriceTables, and a plain read that cuts each line at its TABs. The times
// add up in two doubles over the iterations and are averaged only after the loop. The loaded
// tables are freed and the folder is removed when the last iteration is done.
constexpr std::size_t kFolderBytes = 5 << 20;

// The process id in the name keeps runs side by side apart; remove_all clears what an earlier
// process with the same id may have left.
fs::path MakeFolder() {
  const fs::path folder = fs::temp_directory_path() / ("quorix-bench-prices-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::size_t written = 0;
  // The total is checked only between files, so the last one takes it past 5,242,880 bytes; the
  // group and map files come on top uncounted.
  for (int file = 0; written < kFolderBytes; ++file) {
    std::string text;
    const bool sizes = file % 2 == 0;
    for (int table = 0; table < 40; ++table) {
      text += (sizes ? "ФАСАД " : "ШКАФ ") + std::to_string(table) + "\tДУБ\tЯСЕНЬ\n";
      if (sizes) {
        text += "\tA12\tB7\tC3\tD4\tE5\tF6 // категории\n";
        for (int row = 1; row <= 60; ++row) {
          text += std::to_string(row * 50) + "\t" + std::to_string(row * 3) + ",50\t" +
                  std::to_string(row * 4) + ".25\t17\t18,5\t19\t20\n";
        }
      } else {
        text += "м2\n900\n\t400\t600\t800\t1000\t1200\n";
        for (int row = 1; row <= 60; ++row) {
          text += std::to_string(row * 100) + "\t1,5\t2,5\t3,5\t4,5\t5,5\n";
        }
      }
      text += "\n";
    }
    // Files 0 and 1 of every four are ANSI, 2 and 3 UTF-8, while odd and even choose the kind of
    // table, so both kinds occur in both code pages.
    const std::string bytes = file % 4 < 2 ? Utf8ToAnsi(text) : text;
    std::ofstream(folder / ("list" + std::to_string(file) + (sizes ? ".CNN" : ".cnk")), std::ios::binary)
        << bytes;
    written += bytes.size();
  }
  std::string groups, map;
  for (int g = 0; g < 200; ++g) {
    groups += "G" + std::to_string(g) + "\t" + std::to_string(g % 30) + "\tСкидка %d%%\n";
    // Plain ASCII has the same bytes in both code pages, so the map is written without conversion.
    map += "CAT" + std::to_string(g) + "\tg" + std::to_string(g) + "\n";
  }
  std::ofstream(folder / "groups.rag", std::ios::binary) << Utf8ToAnsi(groups);
  std::ofstream(folder / "map.rab", std::ios::binary) << map;
  return folder;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void LoadPriceFolder(benchmark::State& state) {
  const fs::path folder = MakeFolder();
  double model = 0, reference = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    LoadPriceTables(folder.string());
    benchmark::DoNotOptimize(GetPriceTableManager()->getCount());
    model += Seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    std::size_t fields = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Hides the clock's start inside this loop: here it is the byte offset of the current line.
      std::size_t start = 0;
      while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::vector<std::string_view> split;
        // The <= yields the empty field after a trailing TAB and one empty field for an empty
        // line: "a\t" gives "a" and "".
        for (std::size_t at = start; at <= end;) {
          // The search may run past the line or return npos, the largest value; min brings both
          // back to the line's end.
          const std::size_t tab = std::min(bytes.find('\t', at), end);
          split.emplace_back(bytes.data() + at, tab - at);
          at = tab + 1;
        }
        fields += split.size();
        start = end + 1;
      }
    }
    benchmark::DoNotOptimize(fields);
    reference += Seconds(std::chrono::steady_clock::now() - start);
  }
  FreePriceTables();
  fs::remove_all(folder);
  const auto n = static_cast<double>(state.iterations());
  state.counters["ms"] = model / n * 1000;
  state.counters["reference_ms"] = reference / n * 1000;
  state.counters["ratio"] = model / reference;
}

// With a fixed count the library doesn't call the function again to find one, which would write
// the folder anew each time.
BENCHMARK(LoadPriceFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace quorix
