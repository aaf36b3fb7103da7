// The sim's spend figures: every unit taken from the wallet is in the price of something bought
// or in what is paid into something not bought yet, at every moment of a run, also one that
// starts from a save with progress in it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/sim_report.h"
#include "app/sim_run.h"

#include <nlohmann/json.hpp>

using namespace tt::app;
namespace fs = std::filesystem;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";

// Runs `seconds` and checks the books once a simulated second; returns the largest paid-in seen.
int64_t runAndCheck(SimRun& run, double seconds) {
  int64_t mostPaidIn = 0;
  int frames = 0;
  run.run(seconds, [&] {
    if (++frames % 60) return;
    ASSERT_EQ(run.stats().spent, run.pricesBought() + run.paidIn()) << "at " << run.time() << " s";
    mostPaidIn = std::max(mostPaidIn, run.paidIn());
  });
  return mostPaidIn;
}

TEST(SpendFigures, SpentIsThePricesBoughtPlusWhatIsPaidInAtEverySecond) {
  SimRun run({kTown, 1, true, ""});
  ASSERT_TRUE(run.ok());
  EXPECT_GT(runAndCheck(run, 600), 0) << "some purchase was paid in part along the way";
  ASSERT_FALSE(run.stats().purchases.empty());
  EXPECT_GT(run.pricesBought(), 0);

  auto j = nlohmann::json::parse(summaryJson(run, {kTown, 1, true, 600, 1}));
  EXPECT_EQ(j["spent"].get<int64_t>(), j["pricesBought"].get<int64_t>() + j["paidIn"].get<int64_t>());
  std::string text = summaryText(run, {kTown, 1, true, 600, 1});
  EXPECT_NE(text.find("on purchases:  " + std::to_string(run.pricesBought())), std::string::npos) << text;
  EXPECT_NE(text.find("paid in:       " + std::to_string(run.paidIn())), std::string::npos) << text;
}

TEST(SpendFigures, ARunFromASaveCountsOnlyWhatItPaysItself) {
  fs::path dir = fs::temp_directory_path() / ("tt_spend_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string save = (dir / "save.db").string();
  // Stops at moments with a purchase paid in part, so the second run starts with money in it.
  for (double seconds : {200.0, 400.0}) {
    SimRun run({kTown, 2, true, save});
    ASSERT_TRUE(run.ok()) << run.errors()[0];
    runAndCheck(run, seconds);
    if (seconds == 200.0) {
      ASSERT_GT(run.paidIn(), 0) << "the save holds a purchase paid in part";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
