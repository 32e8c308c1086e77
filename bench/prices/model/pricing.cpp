// Pricing 10,000 parts over 2,000 part and 2,000 material categories: per part both fills (the
// piece from its part category, the board from its material category), the amounts of both rows
// and their sum. The reference does the same arithmetic with the prices kept in
// std::unordered_map tables, in the same run; the figures are the time of one pass of each and
// their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "prices/model/price_data.h"
#include "prices/model/prices.h"

namespace quorix {
namespace {

// Fills the global part and material category lists, copies their prices into two hash maps keyed
// by category id, and then prices one list of parts twice in every iteration. The first pass goes
// through the fill, calculate and add functions of the price model, the second does the arithmetic
// by hand on the maps. Both read the same ids and prices, so the ratio shows what the model costs
// beyond lookup and arithmetic.
constexpr std::int32_t kCategories = 2000;
constexpr std::int32_t kParts = 10000;

struct TPart {
  std::int32_t partID;
  std::int32_t materialID;
  double area;
};

// The VAT is a percentage, 20 for 20 %, and is contained in the price.
struct TPlainPrice {
  float price;
  float vat;
};

void MakeCategories() {
  TPriceCategories& parts = GetPartCategories();
  TPriceCategories& materials = GetMaterialCategories();
  // The library may call the benchmark several times while it looks for an iteration count, and
  // the lists are global: without this check each call would add another 2,000 categories.
  if (parts.getCount() == kCategories) return;
  for (std::int32_t i = 0; i < kCategories; ++i) {
    auto* part = static_cast<TPartCategory*>(parts.add(parts.getCount()));
    part->setPrice(10 + static_cast<float>(i % 97));
    part->setPriceVAT(static_cast<float>(i % 3 == 0 ? 20 : 10));
    auto* material = static_cast<TMaterialCategory*>(materials.add(materials.getCount()));
    material->setMeasure(maArea);
    material->setPrice(1.5f + static_cast<float>(i % 31));
    material->setPriceVAT(20);
  }
}

std::vector<TPart> MakeParts() {
  std::vector<TPart> parts;
  // 7 and 13 share no factor with 2,000, so the ids step through all categories before repeating,
  // five times over the 10,000 parts, and neighbouring parts use distant categories. Part 300 gets
  // 2100 % 2000 = 100 and 3900 % 2000 = 1900.
  for (std::int32_t i = 0; i < kParts; ++i)
    parts.push_back({i * 7 % kCategories, i * 13 % kCategories, 0.1 + i % 50 * 0.01});
  return parts;
}

// Rounds to two decimals; in the default rounding mode nearbyint takes a tie to the even digit, so
// 0.125 gives 0.12.
float Round100(double x) {
  return static_cast<float>(std::nearbyint(x * 100) / 100);
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void Pricing(benchmark::State& state) {
  MakeCategories();
  const std::vector<TPart> parts = MakeParts();
  std::unordered_map<std::int32_t, TPlainPrice> plainParts, plainMaterials;
  for (std::int32_t i = 0; i < kCategories; ++i) {
    auto* p = static_cast<TPartCategory*>(GetPartCategories().getItem(i));
    plainParts[p->getID()] = {p->getPrice(), p->getPriceVAT()};
    auto* m = static_cast<TMaterialCategory*>(GetMaterialCategories().getItem(i));
    plainMaterials[m->getID()] = {m->getPrice(), m->getPriceVAT()};
  }
  double model = 0, reference = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    TPriceData total;
    for (const TPart& part : parts) {
      TPriceData piece, board;
      FillPartPriceData(piece, part.partID);
      // The quantity has to be set before CalcPriceData, which works out the row's amounts from it
      // and the filled price.
      piece.pdQuantity = 1;
      CalcPriceData(piece);
      FillMaterialPriceData(board, part.materialID);
      board.pdQuantity = part.area;
      CalcPriceData(board);
      AddPriceData(total, piece);
      AddPriceData(total, board);
    }
    benchmark::DoNotOptimize(total);
    model += Seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    float gross = 0, vat = 0, net = 0;
    for (const TPart& part : parts) {
      // Both tuples must have one type to form the list, hence 1.0 and not 1 for the piece.
      for (const auto& [table, id, quantity] : {std::tuple{&plainParts, part.partID, 1.0},
                                                std::tuple{&plainMaterials, part.materialID, part.area}}) {
        const auto it = table->find(id);
        if (it == table->end()) continue;
        const double rate = std::round(it->second.vat) / 100.0;
        // The gross amount is rounded first and the VAT taken out of the rounded value, so net and
        // VAT add up to it. Price 12 at 10 %: gross 12, VAT 12 * 0.1 / 1.1 = 1.09, net 10.91.
        const float g = Round100(static_cast<float>(it->second.price * quantity));
        const float v = Round100(static_cast<float>(g * rate / (rate + 1)));
        gross += g;
        vat += v;
        net += g - v;
      }
    }
    benchmark::DoNotOptimize(gross + vat + net);
    reference += Seconds(std::chrono::steady_clock::now() - start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ms"] = model / n * 1000;
  state.counters["reference_ms"] = reference / n * 1000;
  state.counters["ratio"] = model / reference;
}

// The library's own time covers both passes of an iteration; the separate times are in the
// counters.
BENCHMARK(Pricing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
