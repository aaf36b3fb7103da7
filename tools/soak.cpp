// A long autopilot run of the town with the soak's invariants checked every frame; prints what
// held and what broke, and exits 1 when anything broke.
//   build/tt_soak --seed 1 --hours 24
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/sim_run.h"
#include "app/soak_watch.h"

using namespace tt::app;

namespace {

// Returns 2, so a caller can tell a run that never started from one that broke an invariant, which
// exits with 1.
int usage(const std::string& why) {
  std::fprintf(stderr, "tt_soak: %s\nusage: tt_soak [--seed N] [--hours H] [--scene FILE]\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t seed = 1;
  double hours = 24;
  std::string scene = TT_SOURCE_DIR "/scenes/town.json";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Every option takes a value, so this check comes before the name is looked at: an unknown
    // option in last place is told it needs a value.
    if (i + 1 >= argc) return usage(a + " needs a value");
    std::string v = argv[++i];
    char* end = nullptr;
    if (a == "--seed") {
      seed = std::strtoull(v.c_str(), &end, 10);
      // Text left after the number makes *end non-zero, as in "12x". An empty value has to be
      // tested separately, because there *end is already zero.
      if (v.empty() || *end) return usage("--seed takes a whole number, not \"" + v + "\"");
    } else if (a == "--hours") {
      hours = std::strtod(v.c_str(), &end);
      // Written as a negated range so that "nan", which strtod accepts, is refused too:
      // comparisons with it are false.
      if (v.empty() || *end || !(hours > 0 && hours <= 1000))
        return usage("--hours takes 0 to 1000, not \"" + v + "\"");
    } else if (a == "--scene") {
      scene = v;
    } else {
      return usage("unknown option " + a);
    }
  }
  // Taken before the scene loads, so the wall time includes loading.
  auto started = std::chrono::steady_clock::now();
  SimRun run({scene, seed, true, ""});
  if (!run.ok()) {
    for (const auto& e : run.errors()) std::fprintf(stderr, "%s\n", e.c_str());
    return 2;
  }
  SoakWatch watch(run);
  // Hours become seconds, so 24 gives 86400, and the watch looks at the world after each frame.
  run.run(hours * 3600, [&] { watch.afterFrame(); });
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::string growth = watch.objectGrowth();
  size_t unsold = run.unsold().size();
  // The printed verdict and the exit code both come from this one value.
  bool ok =
      watch.bookFailures() == 0 && watch.stuckCustomers() == 0 && growth.empty() && unsold == 0 && run.wallet() >= 0;
  std::printf("seed %llu, %.1f simulated hours in %.0f s wall time\n", (unsigned long long)seed, hours, wall);
  std::printf("  books (wallet, receipts, seats, buses): %d breaches\n", watch.bookFailures());
  std::printf("  customers in one phase over five minutes: %d\n", watch.stuckCustomers());
  std::printf("  live objects: peak %zu after the first half hour, %zu before%s\n", watch.objectsPeak(),
              watch.objectsBefore(), growth.empty() ? "" : " (grew)");
  std::printf("  unsold: %zu, wallet: %d\n", unsold, run.wallet());
  int served = 0;
  for (const auto& [area, n] : run.stats().served) served += n;
  // The division is sound because hours was checked to be above zero.
  std::printf("  customers served: %d (%.0f per hour)\n", served, served / hours);
  for (const auto& f : watch.failures()) std::printf("  %s\n", f.c_str());
  std::printf("%s\n", ok ? "every invariant held" : "INVARIANTS BROKEN");
  return ok ? 0 : 1;
}
