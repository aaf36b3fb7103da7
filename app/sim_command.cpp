// `tickettown sim`: the scene headless at 60 frames per second, as fast as the machine allows.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/commands.h"
#include "app/parse_number.h"
#include "app/sim_args.h"
#include "app/sim_report.h"
#include "app/sim_run.h"

namespace tt::app {

namespace {

using Clock = std::chrono::steady_clock;
// Measured on the steady clock, so a change of the system time cannot distort the speed shown.
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

// Expects only the options, without program or command name, since argv[0] is parsed like the
// rest. Parsing stops at the first error and may leave out partly filled. An option given twice
// keeps its last value.
bool parseSimArgs(int argc, char** argv, SimArgs& out, std::string& error) {
  bool fresh = false;
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument, whatever it looks like, and moves i past it so the loop does not
    // read it as an option. An empty value is refused because an empty string in SimArgs means
    // that the option was not given.
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      if (v.empty()) {
        error = a + " needs a value";
        return false;
      }
      return true;
    };
    std::string v;
    if (a == "--autopilot") out.autopilot = true;
    else if (a == "--json") out.json = true;
    else if (a == "--fresh") fresh = true;
    else if (a == "--scene") {
      if (!value(out.scene)) return false;
    } else if (a == "--save") {
      if (!value(out.savePath)) return false;
    } else if (a == "--trace") {
      if (!value(out.tracePath)) return false;
    } else if (a == "--report") {
      if (!value(out.reportPath)) return false;
    } else if (a == "--seconds") {
      if (!value(v)) return false;
      if (!parseNumber(v, out.seconds) || out.seconds <= 0) {
        error = "--seconds: expected a positive number of simulated seconds, got '" + v + "'";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!parseWhole(v, out.seed)) {
        error = "--seed: expected a non-negative whole number, got '" + v + "'";
        return false;
      }
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Checked after the loop so that the order of the two options does not matter. On its own,
  // --fresh changes nothing, as an empty savePath already means a fresh store.
  if (fresh && !out.savePath.empty()) {
    error = "--save and --fresh exclude each other";
    return false;
  }
  return true;
}

// Returns 2 for a bad command line, 1 when the run could not start or some output or progress was
// not written, and 0 otherwise. Messages go to stderr and the summary to stdout, so --json output
// can be piped.
int runSim(int argc, char** argv) {
  SimArgs args;
  std::string error;
  if (!parseSimArgs(argc, argv, args, error)) {
    std::fprintf(stderr, "tickettown sim: %s\n%s", error.c_str(), usage());
    return 2;
  }

  // Opened before the simulation so that a bad path fails at once and not after a long run. It is
  // also declared before run, so it outlives the callbacks that write to it.
  std::unique_ptr<std::ofstream> trace;
  if (!args.tracePath.empty()) {
    trace = std::make_unique<std::ofstream>(args.tracePath);
    if (!*trace) {
      std::fprintf(stderr, "tickettown sim: cannot write the trace to %s\n", args.tracePath.c_str());
      return 1;
    }
  }

  SimConfig cfg{args.scene, args.seed, args.autopilot, args.savePath};
  SimRun run(cfg);
  if (!run.ok()) {
    for (const auto& e : run.errors()) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  if (!run.storeWarning().empty()) std::fprintf(stderr, "tickettown sim: %s\n", run.storeWarning().c_str());
  if (trace) {
    run.onEvent = [&](const WorldEvent& e) { *trace << traceLine(e, run.valueBeingWritten()) << '\n'; };
    run.onPurchase = [&](const Purchase& p) { *trace << traceLine(p) << '\n'; };
  }

  // The progress line rewrites itself with carriage returns, which would only clutter a log file,
  // so it is shown on a terminal only.
  const bool progress = isatty(fileno(stderr));
  const auto t0 = Clock::now();
  auto lastShown = t0;
  // Said once when saving first fails, and again at the end with how many frames were lost.
  std::string saveProblem;
  auto watchSave = [&] {
    const Store& store = run.world().store();
    // A non-empty saveProblem marks the warning as given, and it keeps the first error for the
    // final message.
    if (!store.failing() || !saveProblem.empty()) return;
    saveProblem = store.lastError();
    std::fprintf(stderr, "%stickettown sim: progress is not being saved: %s\n", progress ? "\n" : "",
                 saveProblem.c_str());
  };
  watchSave();  // a read-only save is known before the first frame
  run.run(args.seconds, [&] {
    watchSave();
    // The frame count is tested first, so the clock is read at most once per simulated second. The
    // 200 ms limit then holds the display to five updates a second however fast the run goes.
    if (!progress || run.world().frameCount() % 60 != 0) return;
    auto now = Clock::now();
    if (now - lastShown < std::chrono::milliseconds(200)) return;
    lastShown = now;
    double real = since(t0);
    std::fprintf(stderr, "\r  %s / %s  %6.0fx  wallet %d  purchases %zu   ", clock(run.time()).c_str(),
                 clock(args.seconds).c_str(), real > 0 ? run.time() / real : 0.0, run.wallet(),
                 run.stats().purchases.size());
  });
  // Blanks the progress line and returns to its start, so the next message begins on a clean line.
  if (progress) std::fprintf(stderr, "\r%80s\r", "");
  Store& store = run.world().store();
  // Writes what is still pending; watchSave() follows to report a failure that first shows up
  // here.
  store.flush();
  watchSave();
  // Any frame not saved fails the run, even if saving worked again later: the save on disk is
  // not the run that the summary describes.
  const bool saveFailed = store.failing() || store.failedFlushes() > 0;
  // The store can be failing without having counted a failed flush; a message with a frame count
  // would then say 0.
  if (saveFailed && store.failedFlushes() == 0) {
    std::fprintf(stderr, "tickettown sim: this run could not be saved (%s)\n", saveProblem.c_str());
  } else if (saveFailed) {
    std::fprintf(stderr, "tickettown sim: %llu frames of this run could not be saved (%s); %s\n",
                 static_cast<unsigned long long>(store.failedFlushes()), saveProblem.c_str(),
                 store.failing() ? "the save misses the end of the run" : "saving worked again later");
  }

  // Real time is taken here, so it includes the last flush but not the loading done before t0.
  RunInfo info{args.scene.empty() ? defaultScenePath() : args.scene, args.seed, args.autopilot, run.time(), since(t0)};
  int rc = saveFailed ? 1 : 0;
  if (!args.reportPath.empty()) {
    std::ofstream svg(args.reportPath);
    svg << walletSvg(run);
    // A file that did not open leaves the stream failed and the write without effect, so this one
    // test covers both cases. The summary is still printed.
    if (!svg) {
      std::fprintf(stderr, "tickettown sim: cannot write the report to %s\n", args.reportPath.c_str());
      rc = 1;
    }
  }
  // A failed stream stays failed, so one check after the last flush also catches any trace line
  // lost earlier.
  if (trace && !trace->flush()) {
    std::fprintf(stderr, "tickettown sim: the trace %s is incomplete (write failed)\n", args.tracePath.c_str());
    rc = 1;
  }
  if (args.json) std::printf("%s\n", summaryJson(run, info).c_str());
  else std::printf("%s", summaryText(run, info).c_str());
  return rc;
}

}  // namespace tt::app
