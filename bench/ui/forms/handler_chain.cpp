// An event through a window's chain of three handlers against the same event through three plain
// event filters, with the heap allocations the chain makes per event counted.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/ratio_timer.h"
#include "bench/ui/widgets/bench_app.h"
#include "ui/forms/subclass_wnd.h"

namespace {

// The benchmark reads this before and after its chained loop and keeps the difference, so
// allocations made during set-up don't count.
std::atomic<std::int64_t> gAllocations{0};

}  // namespace

// Replaces the global operator new for the whole program, not just this file; the default array
// and nothrow forms call it too, so they are counted as well. A size of 0 becomes 1 because
// malloc(0) may return null, which would look like a failure here.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory now comes from malloc, so both the plain and the sized delete must give it back with
// free.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace quorix {
namespace {

class CPassingHandler final : public Implements<TSafeInterfacedObject, IWndProcHandler> {
 public:
  // Returns the next handler's answer unchanged, so this handler adds only its count and the cost
  // of passing the event on.
  bool handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) override {
    ++seen;
    return chain->next()->handleMessage(window, event, chain);
  }
  std::int64_t seen = 0;
};

class TPassingFilter final : public QObject {
 public:
  std::int64_t seen = 0;

 protected:
  // False lets Qt go on to the next filter and then to the widget; true would end the event here
  // and shorten the reference.
  bool eventFilter(QObject*, QEvent*) override {
    ++seen;
    return false;
  }
};

void BM_EventThroughThreeHandlers(benchmark::State& state) {
  bench::EnsureApplication();
  constexpr int Events = 10000;
  QWidget chained, filtered;
  IPtr<IWndProcHandler> handlers[] = {IPtr<IWndProcHandler>(make<CPassingHandler>()),
                                      IPtr<IWndProcHandler>(make<CPassingHandler>()),
                                      IPtr<IWndProcHandler>(make<CPassingHandler>())};
  for (const auto& handler : handlers) AddWndProcHandler(&chained, handler.get());
  TPassingFilter filters[3];
  for (TPassingFilter& filter : filters) filtered.installEventFilter(&filter);
  // One event serves both loops, so making events is not part of either time.
  QEvent event(QEvent::User);
  bench::TRatioTimer timer;
  std::int64_t allocations = 0;
  for (auto _ : state) {
    timer.startFigure();
    const std::int64_t before = gAllocations.load(std::memory_order_relaxed);
    for (int i = 0; i < Events; ++i) QApplication::sendEvent(&chained, &event);
    // Taken before startReference, so allocations made while sending through the plain filters
    // stay out of the count.
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    timer.startReference();
    for (int i = 0; i < Events; ++i) QApplication::sendEvent(&filtered, &event);
    timer.stop(state);
  }
  timer.report(state, "chain_ms", "filters_ms");
  // For example, 30,000 allocations over 3 iterations of 10,000 events give 1 per event.
  state.counters["allocations_per_event"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations() * Events);
  // The handlers are taken off while the window and the references to them still exist; both go at
  // the end of this function.
  for (const auto& handler : handlers) RemoveWndProcHandler(&chained, handler.get());
}
BENCHMARK(BM_EventThroughThreeHandlers)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
