// What a frame costs with many pending repeating calls (buy points, polls, spawners).
#include <benchmark/benchmark.h>

#include "host/timers.h"
#include "host/world.h"

using namespace tt;

namespace {

struct Ticker : ComponentT<Ticker> {
  static constexpr const char* kTypeName = "Ticker";
  int ticks = 0;
  void Tick() { ++ticks; }
  static void methods(MethodTable<Ticker>& m) { m("Tick", &Ticker::Tick); }
};

// range(0): pending repeating calls; range(1): period in milliseconds. First delays are spread
// over one period, so a 1000 ms period has about 1/60 of them due in a frame and a 5 ms period
// runs every one of them three or four times per frame (catch-up).
void BM_FrameWithPendingRepeats(benchmark::State& state) {
  const int calls = int(state.range(0));
  const double period = double(state.range(1)) / 1000.0;
  World world;
  std::vector<Ticker*> tickers;
  for (int i = 0; i < calls; ++i) {
    auto& t = world.addComponent<Ticker>(world.createObject("T"));
    t.invokeRepeating("Tick", period * double(i) / calls, period);
    tickers.push_back(&t);
  }
  world.step(1.0 / 60);
  long before = 0;
  for (auto* t : tickers) before += t->ticks;
  for (auto _ : state) world.step(1.0 / 60);
  long after = 0;
  for (auto* t : tickers) after += t->ticks;
  state.counters["pending"] = double(world.timers().pendingCount());
  state.counters["calls_per_frame"] = double(after - before) / double(state.iterations());
}
BENCHMARK(BM_FrameWithPendingRepeats)
    ->Args({10000, 1000})
    ->Args({10000, 5})
    ->Args({1000, 5})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
