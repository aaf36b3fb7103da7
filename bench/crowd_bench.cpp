// One frame of the crowd town (bench/crowd.json: every area open, ten times the rooms) played by
// the autopilot: after a warm-up that fills the rooms and queues, each frame's world step is timed
// on its own. The figures that matter are the median and the 99th percentile of a frame (p99 under
// a millisecond keeps a phone at 60 frames per second with room to draw).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/sim_run.h"

using namespace tt::app;

namespace {

void BM_CrowdFrame(benchmark::State& state) {
  constexpr double kWarmUp = 300;  // simulated seconds before timing: the crowd has gathered
  constexpr int kFrames = 6000;    // a hundred simulated seconds, timed frame by frame
  std::vector<double> frameMs;
  for (auto _ : state) {
    state.PauseTiming();
    SimRun run({TT_SOURCE_DIR "/bench/crowd.json", 1, true, ""});
    if (!run.ok()) {
      state.SkipWithError(run.errors().front().c_str());
      return;
    }
    run.run(kWarmUp);
    state.ResumeTiming();
    frameMs.clear();
    for (int i = 0; i < kFrames; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      run.frame();
      frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["objects"] = double(run.world().liveObjectCount());
  }
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["median_ms"] = frameMs[frameMs.size() / 2];
  state.counters["p99_ms"] = frameMs[frameMs.size() * 99 / 100];
  state.counters["max_ms"] = frameMs.back();
}

BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
