// Inserting and deleting at the front of a list moves the items behind as one block: the time per
// operation grows with the length at the speed of a memory move. Interface items (moved as a block)
// against strings (moved one by one) show the difference.
#include "core/base/list.h"

#include <benchmark/benchmark.h>

#include <string>

namespace quorix {
namespace {

struct IItem : virtual IInterface {
  static constexpr TGUID iid = "{3B2A1908-F7E6-4D5C-8B4A-392817160504}"_guid;
};

class CItem : public Implements<TSafeInterfacedObject, IItem> {};

template <class T, class Make>
void FrontInsertDelete(benchmark::State& state, Make make_item) {
  IPtr<IList<T>> list = make<CList<T>>();
  for (std::int64_t i = 0; i < state.range(0); ++i) list->add(make_item());
  const ListItem<T> item = make_item();
  for (auto _ : state) {
    list->insert(0, item);
    list->deleteAt(0);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

void InterfaceItems(benchmark::State& state) {
  FrontInsertDelete<IItem>(state, [] { return IPtr<IItem>(make<CItem>()); });
}

void StringItems(benchmark::State& state) {
  FrontInsertDelete<std::string>(state, [] { return std::string(32, 's'); });
}

void Append(benchmark::State& state) {
  for (auto _ : state) {
    IPtr<IList<int>> list = make<CList<int>>();
    for (std::int64_t i = 0; i < state.range(0); ++i) list->add(static_cast<int>(i));
    benchmark::DoNotOptimize(list->getCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(InterfaceItems)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);
BENCHMARK(StringItems)->RangeMultiplier(8)->Range(1 << 10, 1 << 19);
BENCHMARK(Append)->Range(1 << 10, 1 << 20);

}  // namespace
}  // namespace quorix
