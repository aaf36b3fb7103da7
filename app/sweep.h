// Many towns at once: the same scene over seeds and variants (a price scale), one world per
// thread, as a table with one row per run and an SVG of when each purchase happens. Each run is
// exactly the one `tickettown sim --autopilot` makes alone with that scene and seed.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/sim_run.h"

namespace tt::app {

struct SweepPlan {
  std::string source;   // the scene the sweep was asked for
  std::string scene;    // the file the run loads (a variant's own copy)
  std::string variant;  // "price x1", ...
  double priceScale = 1;
  uint64_t seed = 1;
};

struct SweepRow {
  SweepPlan plan;
  std::string error;  // the run could not start: why
  int32_t wallet = 0;
  int64_t collected = 0, spent = 0;
  std::vector<Purchase> purchases;
  std::map<std::string, int> served;
};

// Writes, for each scale other than 1, a copy of `scene` whose every purchaseAmount is scaled
// (rounded, at least 1) into `dir`; returns the file per scale (the scene itself for 1), or an
// error saying what could not be read or written.
bool scaledScenes(const std::string& scene, const std::vector<double>& scales, const std::string& dir,
                  std::vector<std::string>& files, std::string& error);

// Runs every plan for `seconds` with the autopilot on `jobs` threads; `done` (optional) is called
// under a lock after each run with the number finished. Rows come back in the order of `plans`.
std::vector<SweepRow> runSweep(const std::vector<SweepPlan>& plans, double seconds, int jobs,
                               const std::function<void(size_t done)>& done = {});

std::string sweepCsv(const std::vector<SweepRow>& rows);
std::string sweepJson(const std::vector<SweepRow>& rows);
// One line per run, a dot at each purchase's time, over `seconds`.
std::string sweepSvg(const std::vector<SweepRow>& rows, double seconds);

}  // namespace tt::app
