// Spline paths and followers.
#include <gtest/gtest.h>

#include "host/spline.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

SplinePath& makePath(TestWorld& t, Vec3 at, std::vector<Vec3> points) {
  auto& p = t.add<SplinePath>(t.object("Path", nullptr, at));
  p.setPoints(std::move(points));
  return p;
}

TEST(SplinePath, StraightAndDegeneratePathsInWorldSpace) {
  TestWorld t;
  struct Case {
    std::vector<Vec3> points;
    float length;
    Vec3 mid;
  };
  for (const Case& c :
       {Case{{}, 0, {1, 0, 0}}, Case{{{0, 2, 0}}, 0, {1, 2, 0}}, Case{{{0, 0, 0}, {0, 0, 10}}, 10, {1, 0, 5}},
        Case{{{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}, 10, {1, 0, 5}}}) {
    SplinePath& p = makePath(t, {1, 0, 0}, c.points);
    EXPECT_NEAR(p.length(), c.length, 1e-3f) << c.points.size() << " points";
    Vec3 mid = p.evaluate(0.5f);
    EXPECT_NEAR(distance(mid, c.mid), 0, 1e-3f) << c.points.size() << " points";
  }
}

TEST(SplinePath, FollowsItsObjectAndAncestorsAtOnceEvenWithinAFrame) {
  // The curve is kept between questions; any move of the path, its parent or its points must
  // show in the very next answer, not a frame later.
  TestWorld t;
  GameObject& holder = t.object("Holder");
  auto& p = t.add<SplinePath>(t.object("Path", &holder));
  p.setPoints({{0, 0, 0}, {0, 0, 10}});
  t.frame();
  EXPECT_EQ(p.evaluate(1), (Vec3{0, 0, 10}));
  holder.setPosition({5, 0, 0});
  EXPECT_EQ(p.evaluate(1), (Vec3{5, 0, 10}));
  p.gameObject().setLocalPosition({0, 1, 0});
  EXPECT_EQ(p.evaluate(1), (Vec3{5, 1, 10}));
  p.setPoints({{0, 0, 0}, {0, 0, 20}});
  EXPECT_NEAR(p.length(), 20, 1e-4f);
  holder.setLocalRotation(Quat::yaw(90));
  EXPECT_NEAR(distance(p.evaluate(1), p.gameObject().transformPoint({0, 0, 20})), 0, 1e-4f);
}

TEST(SplinePath, PointsHandedInRebuildTheCurveOnlyWhenTheyDiffer) {
  // The curve is kept until points are handed in; the same values (0 and -0 alike) keep it.
  TestWorld t;
  SplinePath& p = makePath(t, {}, {{0, 0, 0}, {0, 0, 10}});
  uint64_t built = p.version();
  p.setPoints({{-0.0f, 0, 0}, {0, 0, 10}});
  EXPECT_EQ(p.version(), built) << "the same values";
  p.setPoints({{0, 0, 0}, {0, 0, 20}});
  EXPECT_NEAR(p.length(), 20, 1e-4f);
  EXPECT_GT(p.version(), built);
  // Written through the scene fields after the visit (as copying fields does) counts as well.
  SplinePath& longer = makePath(t, {}, {{0, 0, 0}, {0, 0, 30}});
  copyFields(longer, p);
  EXPECT_NEAR(p.length(), 30, 1e-4f);
  EXPECT_EQ(p.points().back(), (Vec3{0, 0, 30}));
}

TEST(SplinePath, PassesThroughItsPointsAtEvenSpeed) {
  TestWorld t;
  SplinePath& p = makePath(t, {}, {{0, 0, 0}, {4, 0, 1}, {5, 0, 6}, {0, 0, 9}});
  EXPECT_EQ(p.evaluate(0), (Vec3{0, 0, 0}));
  EXPECT_EQ(p.evaluate(1), (Vec3{0, 0, 9}));
  EXPECT_GT(p.length(),
            distance({0, 0, 0}, {4, 0, 1}) + distance({4, 0, 1}, {5, 0, 6}) + distance({5, 0, 6}, {0, 0, 9}) - 1e-3f);
  float nearest = INFINITY;
  for (int k = 0; k <= 1000; ++k) nearest = std::min(nearest, distance(p.evaluate(k / 1000.0f), {5, 0, 6}));
  EXPECT_LT(nearest, 0.02f) << "the curve goes through the control points";
  // Arc-length parameterised: equal steps of t cover equal distances.
  for (int k = 0; k < 20; ++k) {
    float step = distance(p.evaluate(k / 20.0f), p.evaluate((k + 1) / 20.0f));
    EXPECT_NEAR(step, p.length() / 20, 0.01f) << "step " << k;
  }
  EXPECT_NEAR(p.project(p.evaluate(0.3f)), 0.3f, 1e-3f);
}

TEST(SplineFollower, WalksThePathAtItsSpeedFacingAheadAndStopsAtTheEnd) {
  TestWorld t;
  SplinePath& path = makePath(t, {0, 1, 0}, {{0, 0, 0}, {10, 0, 0}});
  GameObject& walker = t.object("Walker", nullptr, {50, 50, 50});
  auto& f = t.add<SplineFollower>(walker);
  f.setPath(&path);
  f.followSpeed = 5;

  t.frame();  // the first frame starts the follower on the path, then it moves one step
  EXPECT_NEAR(walker.position().x, 5.0f / 60, 1e-4f);
  EXPECT_NEAR(walker.position().y, 1.0f, 1e-5f);
  EXPECT_NEAR(walker.rotation().yawDegrees(), 90.0f, 1e-3f);
  t.advance(2.0 - 2 * TestWorld::kFrame);
  EXPECT_FALSE(f.atEnd());
  t.frame();
  EXPECT_TRUE(f.atEnd()) << "10 units at 5 per second take 2 seconds";
  EXPECT_EQ(walker.position(), (Vec3{10, 1, 0}));
  t.advance(1);
  EXPECT_EQ(walker.position(), (Vec3{10, 1, 0}));

  f.setPosition(0.25f);
  EXPECT_NEAR(walker.position().x, 2.5f, 1e-3f) << "placed at once";
}

TEST(SplineFollower, AFollowerAtRestStillTakesBackItsPlaceAndFollowsItsPath) {
  // Standing at the end, the follower is placed again only when something changed: whatever
  // moved its object, its path's object, its path's points or its path itself.
  TestWorld t;
  SplinePath& path = makePath(t, {}, {{0, 0, 0}, {10, 0, 0}});
  SplinePath& other = makePath(t, {0, 0, 5}, {{0, 0, 0}, {0, 0, 4}});
  GameObject& walker = t.object("Walker");
  auto& f = t.add<SplineFollower>(walker);
  f.setPath(&path);
  f.position = 1;
  t.frame();
  EXPECT_EQ(walker.position(), (Vec3{10, 0, 0}));
  walker.setPosition({3, 3, 3});
  t.frame();
  EXPECT_EQ(walker.position(), (Vec3{10, 0, 0})) << "put back on its path";
  path.gameObject().setPosition({0, 2, 0});
  t.frame();
  EXPECT_EQ(walker.position(), (Vec3{10, 2, 0})) << "the path's object moved";
  path.setPoints({{0, 0, 0}, {20, 0, 0}});
  t.frame();
  EXPECT_EQ(walker.position(), (Vec3{20, 2, 0})) << "the path's points changed";
  f.setPath(&other);
  t.frame();
  EXPECT_EQ(walker.position(), (Vec3{0, 0, 9})) << "another path";
  EXPECT_NEAR(walker.rotation().yawDegrees(), 0.0f, 1e-3f);
}

TEST(SplineFollower, RemovedOrPathlessFollowerLeavesItsObjectAlone) {
  TestWorld t;
  SplinePath& path = makePath(t, {}, {{0, 0, 0}, {0, 0, 10}});
  GameObject& walker = t.object("Walker");
  auto& f = t.add<SplineFollower>(walker);
  f.setPath(&path);
  f.followSpeed = 2;
  GameObject& idle = t.object("Idle", nullptr, {3, 0, 3});
  t.add<SplineFollower>(idle).followSpeed = 2;

  t.advance(1);
  Vec3 at = walker.position();
  EXPECT_NEAR(at.z, 2.0f, 1e-3f);
  t.world().removeComponent(&f);
  EXPECT_EQ(walker.getComponent<SplineFollower>(), nullptr);
  t.advance(1);
  EXPECT_EQ(walker.position(), at);
  EXPECT_EQ(idle.position(), (Vec3{3, 0, 3}));
}

}  // namespace
}  // namespace tt
