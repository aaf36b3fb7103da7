// `tickettown sweep`: many towns on many threads give exactly the runs made one by one; price
// scales reach every purchaseAmount; bad command lines are refused with the option named.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/sim_run.h"
#include "app/sweep.h"
#include "tests/app/run_program.h"

using namespace tt::app;
namespace fs = std::filesystem;

namespace {

// Sweeps are checked at three levels: runSweep called directly with a list of plans, scaledScenes
// on a small scene written here, and the whole command run as a program. The first compares a
// five-thread sweep with a one-thread sweep, then two of its rows with a plain SimRun, so a
// threading difference shows apart from one in the sweep itself. The other two each work in a
// folder of their own under the system's temporary directory and clear it before use, so files
// left by a test that stopped early can't affect them.
constexpr double kSeconds = 150;  // the first purchases of the town fall in this time

TEST(Sweep, ManyThreadsGiveTheRunsMadeOneByOne) {
  std::vector<SweepPlan> plans;
  // The plans differ only in their seed, so a row stored in another plan's place shows as a
  // difference between the tables.
  for (uint64_t seed : {1, 2, 3, 4, 5}) plans.push_back({defaultScenePath(), defaultScenePath(), "price x1", 1, seed});
  std::vector<SweepRow> alone = runSweep(plans, kSeconds, 1);
  std::vector<SweepRow> together = runSweep(plans, kSeconds, 5);
  EXPECT_EQ(sweepCsv(together), sweepCsv(alone));
  EXPECT_EQ(sweepJson(together), sweepJson(alone));
  // And each row is what a plain run of that seed gives.
  for (size_t i : {size_t(0), size_t(4)}) {
    SimRun run({defaultScenePath(), plans[i].seed, true, ""});
    run.run(kSeconds);
    EXPECT_EQ(together[i].wallet, run.wallet());
    EXPECT_EQ(together[i].served, run.stats().served);
    ASSERT_EQ(together[i].purchases.size(), run.stats().purchases.size());
    // Without a purchase the loop below would compare nothing and still pass.
    ASSERT_FALSE(together[i].purchases.empty());
    for (size_t k = 0; k < run.stats().purchases.size(); ++k) {
      // Times are compared exactly, with no tolerance, because the same seed must repeat the same
      // doubles.
      EXPECT_EQ(together[i].purchases[k].time, run.stats().purchases[k].time);
      EXPECT_EQ(together[i].purchases[k].key, run.stats().purchases[k].key);
    }
  }
}

TEST(Sweep, APriceScaleReachesEveryPurchaseAmount) {
  fs::path dir = fs::temp_directory_path() / "tt_sweep_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path scene = dir / "shop.json";
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // scaledScenes reads it. The amounts come as a plain number, as an array and inside a child
  // object.
  std::ofstream(scene) << R"({"objects": [{"name": "Shop", "components": [
      {"type": "Simple_Buypoints", "purchaseAmount": 150},
      {"type": "BusStops", "purchaseAmount": [60, 160]}],
      "children": [{"name": "Cheap", "components": [{"type": "Buypoints", "purchaseAmount": [1]}]}]}]})";
  std::vector<std::string> files;
  std::string error;
  ASSERT_TRUE(scaledScenes(scene.string(), {1, 0.5}, dir.string(), files, error)) << error;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], scene.string()) << "scale 1 runs the scene itself";
  // Output files follow the order of the scales, so index 1 belongs to 0.5.
  nlohmann::json half = nlohmann::json::parse(std::ifstream(files[1]));
  const auto& comps = half["objects"][0]["components"];
  EXPECT_EQ(comps[0]["purchaseAmount"], 75);
  EXPECT_EQ(comps[1]["purchaseAmount"], nlohmann::json({30, 80}));
  // Half of 1 would be 0.5, but the amount stays 1.
  EXPECT_EQ(half["objects"][0]["children"][0]["components"][0]["purchaseAmount"], nlohmann::json({1}))
      << "never below one";
  EXPECT_FALSE(scaledScenes((dir / "missing.json").string(), {2}, dir.string(), files, error));
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
  fs::remove_all(dir);
}

TEST(Sweep, TheCommandWritesItsTablesAndRefusesBadOptions) {
  fs::path dir = fs::temp_directory_path() / "tt_sweep_cmd_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string csv = (dir / "runs.csv").string(), svg = (dir / "runs.svg").string();
  tt::test::Ran ok =
      tt::test::runProgram("sweep --seeds 1-2 --price-scale 1,2 --seconds 60 --jobs 2 --csv " + csv + " --svg " + svg);
  EXPECT_EQ(ok.rc, 0);
  std::ifstream in(csv);
  std::string header, line;
  std::getline(in, header);
  // Searching backwards from position 0 can match only at the start, so further columns may follow
  // these.
  EXPECT_EQ(header.rfind("scene,variant,seed,wallet,collected,spent,purchases,purchase_times", 0), 0u) << header;
  int rows = 0;
  while (std::getline(in, line)) ++rows;
  // Two seeds times two price scales make four runs; the header was already read above.
  EXPECT_EQ(rows, 4);
  EXPECT_TRUE(fs::file_size(svg) > 0);
  for (const char* bad : {"--jobs 0", "--seeds 3-1", "--price-scale 0", "--seconds", "--colour red"}) {
    std::string err = (dir / "err.txt").string();
    tt::test::Ran r = tt::test::runProgram(std::string("sweep ") + bad, "", err);
    EXPECT_EQ(r.rc, 2) << bad;
    std::ifstream e(err);
    std::string said((std::istreambuf_iterator<char>(e)), std::istreambuf_iterator<char>());
    // Keeps the text before the first space: "--jobs 0" gives "--jobs". With no space, as in
    // "--seconds", find returns npos and the whole string stays.
    std::string option = std::string(bad).substr(0, std::string(bad).find(' '));
    EXPECT_NE(said.find(option), std::string::npos) << said;
  }
  fs::remove_all(dir);
}

}  // namespace
