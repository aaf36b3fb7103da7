// Navigation grid, A* paths and agents.
#include <gtest/gtest.h>

#include <cmath>

#include "host/nav.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

// A wall across the middle of the floor, from x = -5 to 5, 2 high, with gaps at both ends.
GameObject& wall(TestWorld& t) {
  GameObject& w = t.object("Wall", nullptr, {0, 1, 0});
  t.add<BoxCollider>(w).setSize({10, 2, 0.4f});
  return w;
}

bool crossesWall(Vec3 a, Vec3 b) {
  for (int k = 0; k <= 200; ++k) {
    Vec3 p = lerp(a, b, k / 200.0f);
    if (std::fabs(p.x) <= 5.0f && std::fabs(p.z) <= 0.2f) return true;
  }
  return false;
}

float pathLength(const std::vector<Vec3>& pts) {
  float d = 0;
  for (size_t k = 1; k < pts.size(); ++k) d += distance(pts[k - 1], pts[k]);
  return d;
}

TEST(Navigation, FindsAShortPathAroundAWall) {
  TestWorld t;
  t.floor(10, 10);
  wall(t);
  Navigation& nav = t.world().navigation();
  EXPECT_FALSE(nav.isWalkable({0, 0, 0}));
  EXPECT_FALSE(nav.isWalkable({5.2f, 0, 0})) << "obstacles grow by the agent's radius";
  EXPECT_TRUE(nav.isWalkable({6, 0, 0}));
  EXPECT_FALSE(nav.isWalkable({20, 0, 0})) << "off the floor";

  std::vector<Vec3> path = nav.findPath({0, 0, -3}, {0, 0, 3});
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.front(), (Vec3{0, 0, -3}));
  EXPECT_EQ(path.back(), (Vec3{0, 0, 3}));
  for (size_t k = 1; k < path.size(); ++k) EXPECT_FALSE(crossesWall(path[k - 1], path[k])) << k;
  // Smoothed: a few corners, close to the taut string round one end of the wall (~12.7).
  EXPECT_LT(pathLength(path), 13.2f);
  EXPECT_LE(path.size(), 6u);

  // An end inside the wall snaps to the nearest walkable cell on the near side.
  std::vector<Vec3> snapped = nav.findPath({0, 0, -3}, {1, 0, 0});
  ASSERT_FALSE(snapped.empty());
  EXPECT_TRUE(nav.isWalkable(snapped.back()));
  EXPECT_LT(distance(snapped.back(), {1, 0, -0.5f}), 0.3f);

  // Without any floor the scene is open ground: only obstacles block.
  TestWorld open;
  wall(open);
  std::vector<Vec3> straight = open.world().navigation().findPath({0, 0, 2}, {30, 0, 2});
  EXPECT_EQ(straight, (std::vector<Vec3>{{0, 0, 2}, {30, 0, 2}}));
  std::vector<Vec3> around = open.world().navigation().findPath({0, 0, -3}, {0, 0, 3});
  for (size_t k = 1; k < around.size(); ++k) EXPECT_FALSE(crossesWall(around[k - 1], around[k]));
}

// The search for the nearest walkable cell passes most cells over without measuring them; no
// cell it passes over may be nearer than the one it picks.
TEST(Navigation, AnEndOffTheWalkableGroundSnapsToTheNearestWalkableCell) {
  TestWorld t;
  t.floor(10, 10);
  wall(t);
  Navigation& nav = t.world().navigation();
  const Vec3 from{0, 0, -3};
  const Vec3 ends[] = {{1, 0, 0}, {4.9f, 0, 0.1f}, {5.2f, 0, 0}, {14, 0, 3}, {-13, 0, -12}, {0, 0, 25}};
  for (Vec3 to : ends) {
    std::vector<Vec3> path = nav.findPath(from, to);
    ASSERT_FALSE(path.empty());
    Vec3 end = path.back();
    EXPECT_TRUE(nav.isWalkable(end));
    float picked = std::hypot(end.x - to.x, end.z - to.z);
    for (int i = 0; i < 80; ++i)
      for (int j = 0; j < 80; ++j) {
        Vec3 cell{-9.875f + 0.25f * float(i), 0, -9.875f + 0.25f * float(j)};
        if (nav.isWalkable(cell)) {
          EXPECT_GE(std::hypot(cell.x - to.x, cell.z - to.z), picked - 1e-3f)
              << "to " << to.x << "," << to.z << ": " << cell.x << "," << cell.z << " is nearer";
        }
      }
  }
}

TEST(Navigation, ATripAskedAgainFollowsTheGridAsItIsNow) {
  TestWorld t;
  t.floor(10, 10);
  GameObject& w = wall(t);
  Navigation& nav = t.world().navigation();
  std::vector<Vec3> around = nav.findPath({0, 0, -3}, {0, 0, 3});
  EXPECT_EQ(nav.findPath({0, 0, -3}, {0, 0, 3}), around);
  w.setActive(false);  // the wall goes: the same trip is now a straight line
  EXPECT_EQ(nav.findPath({0, 0, -3}, {0, 0, 3}), (std::vector<Vec3>{{0, 0, -3}, {0, 0, 3}}));
  w.setActive(true);
  EXPECT_EQ(nav.findPath({0, 0, -3}, {0, 0, 3}), around);
}

TEST(Navigation, FarOffPointsAndHugeObstaclesNeitherHangNorBreak) {
  // Finite but absurd: the cell counts and cell numbers these give lie far outside any int.
  for (float far : {1e12f, 3e38f}) {
    SCOPED_TRACE(far);
    TestWorld open;  // open ground grows to cover both ends
    GameObject& block = open.object("Block", nullptr, {far, 1, 0});
    open.add<BoxCollider>(block).setSize({2, 2, 2});
    std::vector<Vec3> path = open.world().navigation().findPath({0, 0, 0}, {-far, 0, far});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), (Vec3{0, 0, 0}));
    TestWorld floored;
    floored.floor(10, 10);
    std::vector<Vec3> in = floored.world().navigation().findPath({far, 0, -far}, {0, 0, 3});
    ASSERT_FALSE(in.empty());
    EXPECT_TRUE(floored.world().navigation().isWalkable(in.back()));
  }
}

TEST(NavAgent, WalksAroundTheWallKeepingItsHeightAndFacingItsMotion) {
  TestWorld t;
  t.floor(10, 10);
  wall(t);
  GameObject& walker = t.object("Walker", nullptr, {0, 0.5f, -3});
  auto& agent = t.add<NavAgent>(walker);
  agent.speed = 4;
  agent.setDestination({0, 0, 3});
  Vec3 last = walker.position(), lastStep;
  bool crossed = false;
  bool got = t.advanceUntil(
      [&] {
        Vec3 now = walker.position();
        crossed = crossed || crossesWall(last, now);
        if ((now - last).sqrLength() > 1e-6f) lastStep = now - last;
        last = now;
        return agent.arrived();
      },
      10);
  ASSERT_TRUE(got);
  EXPECT_FALSE(crossed);
  EXPECT_GT(dot(walker.forward(), lastStep.normalized()), 0.99f) << "turned to face its motion";
  EXPECT_NEAR(distance(walker.position(), {0, 0.5f, 3}), 0, 1e-4f);
}

TEST(NavAgent, ArrivalTestValues) {
  TestWorld t;
  t.floor();
  GameObject& walker = t.object("Walker", nullptr, {0, 0, 0});
  auto& agent = t.add<NavAgent>(walker);
  agent.speed = 2;
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0);
  EXPECT_TRUE(agent.arrived()) << "never sent anywhere";

  agent.setDestination({4, 0, 0});
  EXPECT_TRUE(agent.pathPending());
  EXPECT_TRUE(agent.hasPath());
  EXPECT_NEAR(agent.remainingDistance(), 4, 1e-4f);
  EXPECT_FALSE(agent.arrived());
  t.frame();
  EXPECT_FALSE(agent.pathPending());
  EXPECT_NEAR(agent.velocity().x, 2, 1e-3f);
  EXPECT_NEAR(agent.remainingDistance(), 4 - 2.0f / 60, 1e-3f);

  // Stopped: standing still with velocity exactly zero, not arrived; resumes where it stood.
  agent.stop();
  Vec3 held = walker.position();
  t.advance(0.5);
  EXPECT_EQ(walker.position(), held);
  EXPECT_EQ(agent.velocity(), Vec3{});
  EXPECT_FALSE(agent.arrived());
  agent.resume();
  t.advance(2.1);
  EXPECT_TRUE(agent.arrived());
  EXPECT_EQ(agent.velocity(), Vec3{});
  EXPECT_EQ(agent.remainingDistance(), 0);
  EXPECT_NEAR(walker.position().x, 4, 1e-4f);

  // With a stopping distance it halts that far short, still holding its path.
  agent.stoppingDistance = 1;
  agent.setDestination({0, 0, 0});
  ASSERT_TRUE(t.advanceUntil([&] { return agent.arrived(); }, 3));
  EXPECT_TRUE(agent.hasPath());
  EXPECT_EQ(agent.velocity(), Vec3{});
  EXPECT_NEAR(walker.position().x, 1, 1e-3f);
  t.advance(0.5);
  EXPECT_NEAR(walker.position().x, 1, 1e-3f);
  EXPECT_TRUE(agent.arrived());

  agent.resetPath();
  EXPECT_FALSE(agent.hasPath());
  EXPECT_EQ(agent.remainingDistance(), 0);
}

}  // namespace
}  // namespace tt
