// Two towns in one process play the same games they play alone: nothing one world registers or
// counts leaks into the other.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/sim_run.h"

using namespace tt;
using namespace tt::app;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";
constexpr int kTenMinutes = 10 * 60 * 60;  // frames at 60 per second

// Everything a run's books hold, as text, so that a difference shows where it is.
std::string books(const SimRun& run) {
  const SimStats& st = run.stats();
  std::ostringstream out;
  out << "wallet " << run.wallet() << " collected " << st.collected << " spent " << st.spent << "\n";
  for (const Purchase& p : st.purchases) out << "bought " << p.time << " " << p.key << "\n";
  for (const auto& [area, n] : st.served) out << "served " << area << " " << n << "\n";
  for (const auto& [line, n] : st.dispatched) out << "dispatched " << line << " " << n << "\n";
  for (const auto& [t, w] : st.wallet) out << "w " << t << " " << w << "\n";
  return out.str();
}

// "" when equal, else the first line that differs (the books are long).
std::string firstDifference(const std::string& got, const std::string& want) {
  std::istringstream a(got), b(want);
  std::string x, y;
  for (int line = 1;; ++line) {
    bool moreA = bool(std::getline(a, x)), moreB = bool(std::getline(b, y));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || x != y) return "line " + std::to_string(line) + ": \"" + x + "\", alone \"" + y + "\"";
  }
}

std::string alone(uint64_t seed) {
  SimRun run({kTown, seed, true, ""});
  EXPECT_TRUE(run.ok());
  for (int i = 0; i < kTenMinutes; ++i) run.frame();
  return books(run);
}

TEST(TwoTowns, SideBySideEachPlaysAsAlone) {
  std::string first = alone(1), second = alone(2);
  ASSERT_NE(first, second) << "the seeds must give different games for this to show anything";

  SimRun a({kTown, 1, true, ""});
  SimRun b({kTown, 2, true, ""});
  ASSERT_TRUE(a.ok() && b.ok());
  // Frame by frame in turn, so each world's hooks run while the other is mid-game.
  for (int i = 0; i < kTenMinutes; ++i) {
    a.frame();
    b.frame();
  }
  EXPECT_EQ(firstDifference(books(a), first), "") << "seed 1 beside seed 2";
  EXPECT_EQ(firstDifference(books(b), second), "") << "seed 2 beside seed 1";
}

}  // namespace
