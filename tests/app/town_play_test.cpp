// The town played by the autopilot, end to end: everything can be bought within the hour, the
// first purchase comes quickly, and a long run keeps the game's books straight every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/sim_run.h"
#include "app/soak_watch.h"
#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/customer.h"
#include "busline/seats.h"
#include "core/counter.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/spline.h"
#include "rooms/digital_lab.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

using namespace tt;
using namespace tt::app;

namespace {

// Plays the same town scene through SimRun in two parameterised suites, with a separate test for
// each seed. TownSeeds steps frame by frame until nothing is left to sell or the hour is up, then
// reads the purchase list. TownSoak plays on for hours with a SoakWatch called back after each
// frame, and reads what the watch gathered once the run ends.
const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";

class TownSeeds : public ::testing::TestWithParam<uint64_t> {};

TEST_P(TownSeeds, AutopilotBuysEverythingWithinTheHourAndSomethingWithinTwoMinutes) {
  SimRun run({kTown, GetParam(), true, ""});
  // The message is evaluated only when the assertion fails, so errors() is not indexed after a
  // good load.
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  ASSERT_FALSE(run.sellable().empty());
  long frames = 0;
  // The time limit ends the loop for a town that stalls, and the check on unsold() below then
  // lists what is left.
  while (!run.unsold().empty() && run.time() < 3600) {
    run.frame();
    ++frames;
  }
  const SimStats& st = run.stats();
  ASSERT_FALSE(st.purchases.empty());
  EXPECT_LE(st.purchases.front().time, 120.0) << st.purchases.front().what;
  std::ostringstream left;
  for (const auto& w : run.unsold()) left << "\n  " << w;
  EXPECT_TRUE(run.unsold().empty()) << "not bought after " << run.time() << " s:" << left.str();
  EXPECT_EQ(st.purchases.size(), run.sellable().size()) << "each thing is bought once";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TownSeeds, ::testing::Values(1u, 2u, 3u));

class TownSoak : public ::testing::TestWithParam<uint64_t> {};

// CI plays 4 hours; TT_SOAK_HOURS plays longer (tools/soak.sh runs a whole day).
double soakHours() {
  const char* h = std::getenv("TT_SOAK_HOURS");
  if (!h || !*h) return 4;
  char* end = nullptr;
  double v = std::strtod(h, &end);
  // Trailing text such as "4h" leaves end short of the terminator. Text with no number gives 0,
  // and the negated range test also refuses NaN, which fails both comparisons.
  if (*end != '\0' || !(v > 0 && v <= 1000)) {
    // Marks the test as failed but carries on, so a mistyped value can't pass unnoticed as a short
    // run.
    ADD_FAILURE() << "TT_SOAK_HOURS=\"" << h << "\" is not a number of hours between 0 and 1000; playing 4";
    return 4;
  }
  return v;
}

TEST_P(TownSoak, HoursOfPlayKeepTheBooksStraightEveryFrame) {
  SimRun run({kTown, GetParam(), true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  SoakWatch watch(run);
  run.run(soakHours() * 3600, [&] { watch.afterFrame(); });
  std::ostringstream all;
  for (const auto& f : watch.failures()) all << "\n  " << f;
  EXPECT_EQ(watch.bookFailures(), 0) << "wallet, receipts, seats, buses:" << all.str();
  EXPECT_EQ(watch.stuckCustomers(), 0) << "customers in one phase over five minutes:" << all.str();
  EXPECT_EQ(watch.objectGrowth(), "");
  EXPECT_TRUE(run.unsold().empty());
  EXPECT_GE(run.wallet(), 0);
}

// The hours apply to each seed, so the default of 4 plays 12 hours in all.
INSTANTIATE_TEST_SUITE_P(Seeds, TownSoak, ::testing::Values(1, 2, 3));

}  // namespace
