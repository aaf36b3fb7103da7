// One simulated hour of the town played by the autopilot, headless at 60 frames per second. The
// figure that matters is "speed": simulated seconds per second of CPU time (at least 360).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "app/sim_run.h"

using namespace tt::app;

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_TownHourWithAutopilot(benchmark::State& state) {
  constexpr double kHour = 3600;
  double simulated = 0, cpu = 0;
  size_t purchases = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});  // loading is not the hour
    if (!run.ok()) {
      state.SkipWithError(run.errors().front().c_str());
      return;
    }
    state.ResumeTiming();
    double c0 = cpuSeconds();
    run.run(kHour);
    cpu += cpuSeconds() - c0;
    simulated += kHour;
    purchases = run.stats().purchases.size();
  }
  state.counters["speed"] = cpu > 0 ? simulated / cpu : 0;  // multiple of real time, one core
  state.counters["purchases"] = double(purchases);
}

BENCHMARK(BM_TownHourWithAutopilot)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
