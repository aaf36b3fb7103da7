// The autopilot and money it cannot reach: money left lying draws it more the longer it lies, so
// money dropped where no one can pick it up (inside something solid) must not hold it for good
// while customers wait.
#include <gtest/gtest.h>

#include <string>

#include "app/sim_run.h"
#include "host/colliders.h"
#include "host/object.h"
#include "host/world.h"

using namespace tt;
using namespace tt::app;

namespace {

const std::string kOneLine = TT_SOURCE_DIR "/tests/app/data/one_line.json";

int servedAfter(double seconds, bool trapMoney) {
  SimRun run({kOneLine, 1, true, ""});
  EXPECT_TRUE(run.ok());
  World& w = run.world();
  if (trapMoney) {
    // A solid block far from the line with money in its middle, out of the player's reach.
    Vec3 at{-40, 0, -15};
    GameObject& block = w.createObject("Block");
    block.setPosition(at + Vec3{0, 1, 0});
    w.addComponent<BoxCollider>(block).setSize({3, 2, 3});
    GameObject* money = w.findPath("@Money");
    EXPECT_NE(money, nullptr);
    if (money) w.clone(*money, at + Vec3{0, 0.15f, 0}, Quat{});
  }
  run.run(seconds);
  int served = 0;
  for (const auto& [area, n] : run.stats().served) served += n;
  return served;
}

TEST(AutopilotMoney, MoneyOutOfReachDoesNotKeepItFromTheCustomers) {
  const double kMinutes = 20;
  int free = servedAfter(kMinutes * 60, false);
  int trapped = servedAfter(kMinutes * 60, true);
  ASSERT_GT(free, 20);
  EXPECT_GE(trapped, free * 8 / 10) << "served " << trapped << " with money out of reach, " << free << " without";
}

}  // namespace
