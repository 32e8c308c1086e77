// Connecting and disconnecting among many connections: each change should cost what its source and
// target have, not what the whole program has. The smallest table is the reference for the ratio.
#include "core/base/events.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "core/base/interfaced_objects.h"

namespace quorix {
namespace {

struct IPing : virtual IInterface {
  static constexpr TGUID iid = "{6C1D0E2F-3A4B-4C5D-8E6F-708192A3B4C5}"_guid;
  virtual void ping() = 0;
};

class CObject : public Implements<TSafeInterfacedObject, IPing> {
 public:
  void ping() override { ++pings; }
  int pings = 0;
};

// n objects, each connected to the next: n connections between distinct sources and targets.
class TConnected {
 public:
  explicit TConnected(std::int64_t n) {
    for (std::int64_t i = 0; i <= n; ++i) objects.push_back(static_cast<IPing*>(make<CObject>()));
    for (std::int64_t i = 0; i < n; ++i) ConnectEvents(objects[i].get(), objects[i + 1].get());
  }
  ~TConnected() {
    for (const IPtr<IInterface>& object : objects) DisconnectEventSource(object.get());
  }

  std::vector<IPtr<IInterface>> objects;
};

// A second target for an object in the middle of the tables.
void ConnectDisconnect(benchmark::State& state) {
  const TConnected tables(state.range(0));
  IInterface* const source = tables.objects[tables.objects.size() / 2].get();
  const IPtr<IInterface> target = static_cast<IPing*>(make<CObject>());
  for (auto _ : state) {
    ConnectEvents(source, target.get());
    benchmark::DoNotOptimize(DisconnectEvents(source, target.get()));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// What an object does at its end: it leaves as source and as target.
void DisconnectSourceAndTarget(benchmark::State& state) {
  const TConnected tables(state.range(0));
  const std::vector<IPtr<IInterface>>& o = tables.objects;
  const std::size_t middle = o.size() / 2;
  for (auto _ : state) {
    DisconnectEventSource(o[middle].get());
    DisconnectEventTarget(o[middle].get());
    state.PauseTiming();
    ConnectEvents(o[middle - 1].get(), o[middle].get());
    ConnectEvents(o[middle].get(), o[middle + 1].get());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

// One source telling its own targets among many other connections.
void Walk(benchmark::State& state) {
  const TConnected tables(state.range(0));
  const IPtr<IInterface> source = static_cast<IPing*>(make<CObject>());
  std::vector<IPtr<IInterface>> targets;
  for (int i = 0; i < 16; ++i) {
    targets.push_back(static_cast<IPing*>(make<CObject>()));
    ConnectEvents(source.get(), targets.back().get());
  }
  for (auto _ : state) {
    for (const IPtr<IPing>& target : EventTargets<IPing>(source.get())) target->ping();
  }
  DisconnectEventSource(source.get());
  state.SetItemsProcessed(state.iterations() * 16);
}

BENCHMARK(ConnectDisconnect)->Arg(1000)->Arg(100000);
BENCHMARK(DisconnectSourceAndTarget)->Arg(1000)->Arg(100000);
BENCHMARK(Walk)->Arg(1000)->Arg(100000);

}  // namespace
}  // namespace quorix
