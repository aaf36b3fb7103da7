// Looking components up by class: the answers kept between asks follow every change of the
// object's components (added, removed, a found one gone).
#include <gtest/gtest.h>

#include "host/physics.h"
#include "host/spline.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

TEST(ComponentLookup, KeptAnswersFollowAddsAndRemovals) {
  TestWorld t;
  GameObject& o = t.object("Thing");
  EXPECT_EQ(o.getComponent<Collider>(), nullptr);
  auto& box = t.add<BoxCollider>(o);
  auto& ball = t.add<SphereCollider>(o);
  for (int ask = 0; ask < 2; ++ask) {  // asked twice: the second answer is the kept one
    EXPECT_EQ(o.getComponent<Collider>(), &box);
    EXPECT_EQ(o.getComponent<SphereCollider>(), &ball);
    EXPECT_EQ(o.getComponent<RigidBody>(), nullptr);
    EXPECT_EQ(o.getComponent<SplineFollower>(), nullptr);  // a third class pushes out the oldest
  }
  t.world().removeComponent(&box);
  EXPECT_EQ(o.getComponent<Collider>(), &ball) << "the first one went: the next one answers";
  auto& body = t.add<RigidBody>(o);
  EXPECT_EQ(o.getComponent<RigidBody>(), &body) << "none before, one now";
  t.world().removeComponent(&ball);
  EXPECT_EQ(o.getComponent<Collider>(), nullptr);
  EXPECT_EQ(o.getComponent<SphereCollider>(), nullptr);
  EXPECT_EQ(o.getComponent<RigidBody>(), &body);
}

}  // namespace
}  // namespace tt
