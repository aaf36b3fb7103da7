// What a sim run tells the designer: a readable summary, the same as one JSON object, a trace
// line per event, and an SVG plot of the wallet over time with the purchases marked.
#pragma once
#include <string>

#include "app/sim_run.h"

namespace tt::app {

struct RunInfo {
  std::string scene;
  uint64_t seed = 1;
  bool autopilot = false;
  double simulated = 0;  // seconds
  double real = 0;       // seconds of wall-clock time the run took
};

std::string summaryText(const SimRun& run, const RunInfo& info);
std::string summaryJson(const SimRun& run, const RunInfo& info);
std::string walletSvg(const SimRun& run);
// One JSON line (no newline) for a world event, and one for a purchase.
std::string traceLine(const WorldEvent& e, const StoreValue* written);
std::string traceLine(const Purchase& p);

// m:ss, or h:mm:ss past an hour.
std::string clock(double seconds);

}  // namespace tt::app
