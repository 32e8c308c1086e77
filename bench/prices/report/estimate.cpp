// Rebuilding the estimate over 5,000 base rows with 20 discount groups, against its reference: one
// pass accumulating the same rows into the four subtotals, in the same run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_timer.h"
#include "prices/model/price_inf.h"
#include "prices/model/tarvello.h"
#include "prices/report/price_estimate.h"

namespace quorix {
namespace {

// Reads discount groups and their category map from two short-lived files, gives an estimate 5,000
// calculated base rows and keeps the same rows in a vector. Each iteration then rebuilds the
// estimate from its base rows and, as the reference, adds the vector's rows up by type. Only the
// rebuild and the summing are timed; the rows, categories and mapper are made once and must live
// through the loop.
constexpr int kRows = 5000;
constexpr int kGroups = 20;
constexpr int kCategories = 200;

// Twenty groups, each mapping ten of the categories.
TGiftMapper MakeMapper() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quorix-bench-estimate-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    // The block closes both streams, which writes out their buffers before the mapper reads the
    // files.
    std::ofstream groups(folder / "g.rag"), map(folder / "m.rab");
    for (int g = 0; g < kGroups; ++g)
      groups << "G" << g << "\t" << (g % 9 + 1) << "\tGroup " << g << " %d%%\n";
    // The names must equal those given to the categories later, "c0" to "c199"; c0, c20 and on to
    // c180 go to G0.
    for (int c = 0; c < kCategories; ++c) map << "c" << c << "\tG" << (c % kGroups) << "\n";
  }
  TGiftMapper mapper;
  mapper.AppendGroupsFromFile((folder / "g.rag").string());
  mapper.AppendMapFromFile((folder / "m.rab").string());
  std::filesystem::remove_all(folder);
  return mapper;
}

void BuildPriceEstimate(benchmark::State& state) {
  const TGiftMapper mapper = MakeMapper();
  TPriceCategories categories(TMaterialCategory::classInfo);
  for (int c = 0; c < kCategories; ++c) categories.add(c)->setName("c" + std::to_string(c));
  TPriceEstimate estimate;
  std::vector<TPriceData> rows(kRows);
  for (int i = 0; i < kRows; ++i) {
    TPriceData& row = rows[i];
    InitPriceData(row);
    row.pdCategory = categories.getItem(i % kCategories);
    row.pdID = row.pdCategory->getID();
    // 200 is even, so a category's rows all have the same type: even indexes are materials, odd
    // ones parts.
    row.pdType = i % 2 ? ptPart : ptMaterial;
    row.pdQuantity = 1 + i % 7;
    row.pdPrice = 10 + static_cast<float>(i % 13);
    row.pdPriceVAT = 20;
    // Needs quantity, price and VAT set, and must precede addBaseRow so that the estimate gets the
    // row with its amounts.
    CalcPriceData(row);
    estimate.addBaseRow(row);
  }
  TPriceInfo info;
  info.setDiscount(5);
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    estimate.BuildPriceEstimate(&info, nullptr, &mapper);
    benchmark::DoNotOptimize(estimate.getRows().back());
    timer.startReference();
    TPriceData subtotals[4];
    for (TPriceData& subtotal : subtotals) InitPriceData(subtotal);
    // The type serves as the index, so it must stay below 4; these rows fill just two of the
    // subtotals.
    for (const TPriceData& row : rows) AccumulatePriceData(subtotals[row.pdType], row);
    benchmark::DoNotOptimize(subtotals);
    timer.stop(state);
  }
  timer.report(state, "estimate_ms", "one_pass_ms");
}
BENCHMARK(BuildPriceEstimate)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
