// One frame of the crowd town (bench/crowd.json: every area open, ten times the rooms) played by
// the autopilot: after a warm-up that fills the rooms and queues, each frame is timed on its own.
// The figures that matter are the median and the 99th percentile of a frame (p99 under a
// millisecond keeps a phone at 60 frames per second with room to draw).
//
// A frame is the autopilot's turn (its look at the town, its A* and its steering) and then the
// world's step with the sim's census. The autopilot only stands in for a player's thumb, so its
// turn is timed apart as well: `game_*` are the frame without it, `pilot_*` the turn alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/sim_run.h"

using namespace tt::app;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Median, 99th percentile and worst of the frames' times, as counters named prefix_median_ms etc.
void report(benchmark::State& state, const std::string& prefix, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
  state.counters[prefix + "p99_ms"] = ms[ms.size() * 99 / 100];
  state.counters[prefix + "max_ms"] = ms.back();
}

void BM_CrowdFrame(benchmark::State& state) {
  constexpr double kWarmUp = 300;  // simulated seconds before timing: the crowd has gathered
  constexpr int kFrames = 6000;    // a hundred simulated seconds, timed frame by frame
  std::vector<double> frameMs, gameMs, pilotMs;
  for (auto _ : state) {
    state.PauseTiming();
    SimRun run({TT_SOURCE_DIR "/bench/crowd.json", 1, true, ""});
    if (!run.ok()) {
      state.SkipWithError(run.errors().front().c_str());
      return;
    }
    run.run(kWarmUp);
    double pilot = 0;  // this frame's autopilot turn
    std::function<void()> drive = std::move(run.session().beforeStep);
    run.session().beforeStep = [&] {
      auto t0 = Clock::now();
      drive();
      pilot = msSince(t0);
    };
    state.ResumeTiming();
    frameMs.clear();
    gameMs.clear();
    pilotMs.clear();
    for (int i = 0; i < kFrames; ++i) {
      auto t0 = Clock::now();
      run.frame();
      double ms = msSince(t0);
      frameMs.push_back(ms);
      gameMs.push_back(ms - pilot);
      pilotMs.push_back(pilot);
    }
    state.counters["objects"] = double(run.world().liveObjectCount());
  }
  // The autopilot's turn is timed inside the frame, so frames stay comparable with earlier runs.
  report(state, "", frameMs);
  report(state, "game_", gameMs);
  report(state, "pilot_", pilotMs);
}

BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
