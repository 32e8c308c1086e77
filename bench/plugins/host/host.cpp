// Walking the host's list for one hook with CPlugins<T>, against a QueryInterface loop over the same
// plug-ins in a vector; and a call by name against the typed call it stands for.
#include <benchmark/benchmark.h>

#include <vector>

#include "automation/base/automated_object.h"
#include "bench/support/ratio_timer.h"
#include "core/runtime/fibers.h"
#include "core/runtime/generators.h"
#include "plugins/host/plugin_host.h"

namespace quorix {
namespace {

// Has no hook interface, so a query for IViewRefreshedPlugin gives null: the case that both walks
// have to pass over.
class TPlain final : public Implements<TSafeInterfacedObject, INPlugin> {};

class TAnswering final : public Implements<TSafeInterfacedObject, INPlugin, IViewRefreshedPlugin> {
 public:
  HRESULT getName(std::string& name) override {
    name = "answering";
    return S_OK;
  }
  HRESULT viewRefreshed() override { return S_OK; }
};

constexpr int kPlugins = 25;
// One walk over 25 plug-ins is too short to time well, so each timed part makes a hundred.
constexpr int kWalks = 100;

void BM_PluginLookup(benchmark::State& state) {
  MainFiber();
  const IPtr<IQuor_PluginHost> host = create_plugin_host(nullptr);
  std::vector<IPtr<IInterface>> plugins;
  for (int i = 0; i < kPlugins; ++i) {
    // Two of the 25 answer the hook, with plain ones before, between and after them, so a walk
    // cannot stop early and still find both.
    IPtr<IInterface> plugin = (i == 3 || i == 17)
                                  ? IPtr<IInterface>(static_cast<INPlugin*>(make<TAnswering>()))
                                  : IPtr<IInterface>(static_cast<INPlugin*>(make<TPlain>()));
    // The host and the vector get the same objects in the same order, which makes the two walks
    // comparable.
    host->add(plugin.get());
    plugins.push_back(plugin);
  }
  // CPlugins takes no host as an argument and finds this one through the global setting. It has to
  // be set before the first walk and is cleared at the end, before the local pointer lets go of
  // the host.
  SetPluginHost(host.get());
  bench::TRatioTimer timer;
  // The first walk counts up and the second down: 2 plug-ins times 100 walks add 200 and take 200
  // away again, so any other final value than 0 means that they disagree.
  int found = 0;
  for (auto _ : state) {
    timer.startFigure();
    for (int walk = 0; walk < kWalks; ++walk) {
      for (const IPtr<IViewRefreshedPlugin>& plugin : CPlugins<IViewRefreshedPlugin>::plugins()) {
        benchmark::DoNotOptimize(plugin.get());
        ++found;
      }
    }
    timer.startReference();
    for (int walk = 0; walk < kWalks; ++walk) {
      for (const IPtr<IInterface>& plugin : plugins) {
        if (const IPtr<IViewRefreshedPlugin> face = query<IViewRefreshedPlugin>(plugin.get())) {
          benchmark::DoNotOptimize(face.get());
          --found;
        }
      }
    }
    timer.stop(state);
  }
  if (found != 0) state.SkipWithError("the walks found different plug-ins");
  timer.report(state, "plugins_ms", "query_loop_ms");
  SetPluginHost(nullptr);
}
BENCHMARK(BM_PluginLookup)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

struct IEntityLike : virtual IInterface {
  static constexpr TGUID iid = "{7A4F2C10-5B3E-4D8A-9C61-2E0F8B7D4A35}"_guid;
};

class TEntity final : public Implements<TAutomatedObject, IEntityLike> {
 public:
  TEntity() : Implements(IEntityLike::iid) {}
  double getWidth() const { return _width; }
  void setWidth(double width) { _width = width; }

 protected:
  const TDispatchTable& dispatchTable() const override {
    // Built on the first call and shared by all entities, so the cost of building it does not come
    // back with each named call.
    static const TDispatchTable table =
        TDispatchTable().property("Width", &TEntity::getWidth, &TEntity::setWidth);
    return table;
  }

 private:
  double _width = 0;
};

constexpr int kEntities = 10000;
constexpr int kCallsPerEntity = 10;

void BM_NamedCall(benchmark::State& state) {
  std::vector<IPtr<TEntity>> entities;
  for (int i = 0; i < kEntities; ++i) entities.push_back(make<TEntity>());
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    for (const IPtr<TEntity>& entity : entities) {
      IDispatch* dispatch = entity.get();
      for (int call = 0; call < kCallsPerEntity; ++call) {
        const TVariant width(static_cast<double>(call));
        // The name is looked up anew for every call, so the figure holds the lookup as well as the
        // invoke. The table says "Width" and the call "width": the lookup has to ignore case.
        dispatch->invoke(dispatch->getIDsOfNames("width"), TInvokeKind::propertyPut, {&width, 1});
      }
    }
    timer.startReference();
    for (const IPtr<TEntity>& entity : entities) {
      for (int call = 0; call < kCallsPerEntity; ++call) {
        entity->setWidth(static_cast<double>(call));
        // Makes the compiler carry out each store. Without it the ten writes to one entity could
        // shrink to the last.
        benchmark::ClobberMemory();
      }
    }
    timer.stop(state);
  }
  timer.report(state, "named_ms", "typed_ms");
  // The figure's bound: 100,000 named calls in 0.1 s, 1 us each.
  state.counters["named_us_per_call"] =
      state.counters["named_ms"] * 1000 / (static_cast<double>(kEntities) * kCallsPerEntity);
}
BENCHMARK(BM_NamedCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace quorix
