// `tickettown sweep`: many towns side by side over seeds and price scales, one world per thread.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/commands.h"
#include "app/parse_number.h"
#include "app/sim_report.h"
#include "app/sweep.h"

namespace tt::app {

namespace {

// Turns the command line into a grid of plans, one for each pairing of price scale and seed, runs
// them through the threaded `runSweep` overload and writes the resulting rows as tables or a
// chart. Options are checked in full before a scene is read or a folder made. Scaled scene files
// must exist before the plans that name them and stay until the runs have returned. Progress and
// errors go to stderr, which leaves stdout to the CSV.
const char* kSweepUsage =
    "usage: tickettown sweep [--scene FILE] [--seeds 1-8 | --seeds 1,4,9] [--price-scale 0.5,1,2]\n"
    "                        [--seconds N] [--jobs N] [--csv FILE] [--json FILE] [--svg FILE]\n"
    "  Plays the scene with the autopilot once per seed and price scale, --jobs at a time (default:\n"
    "  the machine's cores), and writes one row per run (CSV to stdout unless --csv or --json).\n";

// A number above 0.
bool positive(const std::string& text, double& out) { return parseNumber(text, out) && out > 0; }

// Empty pieces are kept: "1,,2" gives "1", "" and "2", and an empty string gives one empty piece,
// so a stray comma reaches the number parser instead of vanishing.
std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  while (true) {
    size_t comma = s.find(',', from);
    // At the last piece `comma` is npos, and `substr` clamps the oversized length to the end of
    // the string.
    out.push_back(s.substr(from, comma - from));
    if (comma == std::string::npos) return out;
    from = comma + 1;
  }
}

// "1-8" or "1,4,9" (or both: "1-3,7").
bool parseSeeds(const std::string& text, std::vector<uint64_t>& seeds, std::string& error) {
  seeds.clear();
  for (const std::string& part : split(text)) {
    size_t dash = part.find('-');
    uint64_t a, b;
    // A lone number becomes a range of one through `b = a`. A reversed range such as "8-1" fails
    // `a <= b` and gets the format error.
    if (dash == std::string::npos
            ? parseWhole(part, a) && (b = a, true)
            : parseWhole(part.substr(0, dash), a) && parseWhole(part.substr(dash + 1), b) && a <= b) {
      // `a <= b` holds here, so the unsigned subtraction cannot wrap. "1-100000" differs by 99999
      // and passes; the limit is per part, not for the whole list.
      if (b - a >= 100000) {
        error = "--seeds: " + part + " is more than 100000 runs";
        return false;
      }
      for (uint64_t s = a; s <= b; ++s) seeds.push_back(s);
    } else {
      error = "--seeds: expected whole numbers or ranges like 1-8, got '" + part + "'";
      return false;
    }
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return bool(out);
}

}  // namespace

// `argv[0]` is already the first option. Returns 2 for bad options, 1 when the setup, a run or an
// output file fails, otherwise 0.
int runSweep(int argc, char** argv) {
  std::string scene = defaultScenePath(), csvPath, jsonPath, svgPath, error;
  std::vector<uint64_t> seeds{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> scales{1};
  double seconds = 600;
  // `hardware_concurrency` may return 0 when the count is unknown.
  int jobs = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 0; i < argc && error.empty(); ++i) {
    std::string a = argv[i];
    // Every option takes a value, so this test comes before the name is looked at; an empty value
    // counts as missing.
    if (i + 1 >= argc || !*argv[i + 1]) {
      error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown option '" + a + "'";
      break;
    }
    std::string v = argv[++i];
    double d;
    uint64_t n;
    if (a == "--scene") scene = v;
    else if (a == "--csv") csvPath = v;
    else if (a == "--json") jsonPath = v;
    else if (a == "--svg") svgPath = v;
    else if (a == "--seeds") parseSeeds(v, seeds, error);
    else if (a == "--seconds") {
      if (positive(v, d)) seconds = d;
      else error = "--seconds: expected a positive number of simulated seconds, got '" + v + "'";
    } else if (a == "--jobs") {
      if (parseWhole(v, n) && n >= 1 && n <= 1024) jobs = int(n);
      else error = "--jobs: expected a whole number from 1 to 1024, got '" + v + "'";
    } else if (a == "--price-scale") {
      scales.clear();
      for (const std::string& part : split(v)) {
        if (positive(part, d)) scales.push_back(d);
        else error = "--price-scale: expected positive numbers like 0.5,1,2, got '" + part + "'";
      }
    } else {
      error = "unknown option '" + a + "'";
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "tickettown sweep: %s\n%s", error.c_str(), kSweepUsage);
    return 2;
  }

  // Scaled scenes live in a folder of their own for the length of the sweep.
  char dirTemplate[] = "/tmp/tickettown-sweep-XXXXXX";
  // `mkdtemp` fills in the X's in place, hence the writable array, and returns null on failure,
  // which `?:` turns into an empty string. A lone scale of 1 needs no folder, so the next test
  // repeats the condition to tell "not needed" from "failed".
  std::string dir = scales.size() == 1 && scales[0] == 1 ? std::string() : std::string(mkdtemp(dirTemplate) ?: "");
  std::vector<std::string> files;
  if ((scales.size() != 1 || scales[0] != 1) && dir.empty()) {
    std::fprintf(stderr, "tickettown sweep: cannot make a folder for the scaled scenes in /tmp\n");
    return 1;
  }
  if (!scaledScenes(scene, scales, dir, files, error)) {
    std::fprintf(stderr, "tickettown sweep: %s\n", error.c_str());
    if (!dir.empty()) std::filesystem::remove_all(dir);
    return 1;
  }
  std::vector<SweepPlan> plans;
  // `files` runs parallel to `scales`. Scales 0.5,1 with seeds 1-3 give six plans, the three seeds
  // of 0.5 first.
  for (size_t k = 0; k < scales.size(); ++k)
    for (uint64_t s : seeds) {
      char name[48];
      std::snprintf(name, sizeof name, "price x%g", scales[k]);
      plans.push_back({scene, files[k], name, scales[k], s});
    }

  const bool tty = isatty(fileno(stderr));
  auto t0 = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };
  std::vector<SweepRow> rows = runSweep(plans, seconds, jobs, [&](size_t done) {
    // A terminal rewrites one line, the trailing blanks covering a longer earlier text; a log gets
    // a line per update.
    std::fprintf(stderr, tty ? "\r  %zu / %zu runs  %s elapsed   " : "  %zu / %zu runs  %s elapsed\n", done,
                 plans.size(), clock(elapsed()).c_str());
  });
  double real = elapsed();
  if (tty) std::fprintf(stderr, "\n");
  if (!dir.empty()) std::filesystem::remove_all(dir);
  // 16 runs in 40 s print as 24.0 towns per minute.
  std::fprintf(stderr, "tickettown sweep: %zu runs of %s on %d jobs in %.1f s (%.1f towns per minute)\n", rows.size(),
               clock(seconds).c_str(), jobs, real, real > 0 ? double(rows.size()) * 60 / real : 0.0);

  int rc = 0;
  // A failed run sets the exit code, but the rows are still written below.
  for (const SweepRow& r : rows)
    if (!r.error.empty()) {
      std::fprintf(stderr, "tickettown sweep: seed %llu, %s: %s\n", static_cast<unsigned long long>(r.plan.seed),
                   r.plan.variant.c_str(), r.error.c_str());
      rc = 1;
    }
  auto save = [&](const std::string& path, const std::string& text) {
    // An empty path means the output was not asked for, which is no failure.
    if (path.empty() || writeFile(path, text)) return;
    std::fprintf(stderr, "tickettown sweep: cannot write %s\n", path.c_str());
    rc = 1;
  };
  save(csvPath, sweepCsv(rows));
  save(jsonPath, sweepJson(rows));
  save(svgPath, sweepSvg(rows, seconds));
  // `--svg` alone still prints the CSV.
  if (csvPath.empty() && jsonPath.empty()) std::fputs(sweepCsv(rows).c_str(), stdout);
  return rc;
}

}  // namespace tt::app
