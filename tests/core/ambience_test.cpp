/*
 * Steps small seeded worlds to check two components: one settles a pose number and passes it to
 * the Animator, the other switches the Animator off after a random delay. Because chance is
 * involved, the tests repeat over many seeds, building a fresh world for each.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/ambience.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

struct PoseCase {
  int scene;
  bool random;  // else shown as set
};

class Poses : public ::testing::TestWithParam<PoseCase> {};

TEST_P(Poses, SceneValueOneToTwelveIsKeptOtherwiseOneToEleven) {
  const PoseCase c = GetParam();
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    TestWorld t(seed);
    GameObject& o = t.object("Character");
    Animator& anim = t.add<Animator>(o);
    t.add<poses>(o).pose = c.scene;
    t.frame();
    int shown = anim.getInteger("pose");
    // A scene value of 12 is shown as 12, yet a draw, as for 13, must stay within 1 to 11.
    if (c.random) {
      EXPECT_GE(shown, 1);
      EXPECT_LE(shown, 11);
    } else {
      EXPECT_EQ(shown, c.scene);
    }
    // The drawn number is also written back to the component, so both agree.
    EXPECT_EQ(o.getComponent<poses>()->pose, shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Poses,
                         ::testing::Values(PoseCase{12, false}, PoseCase{1, false}, PoseCase{7, false},
                                           PoseCase{0, true}, PoseCase{-3, true}, PoseCase{13, true}));

TEST(Poses, RandomPosesCoverOneToEleven) {
  std::set<int> seen;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    TestWorld t(seed);
    GameObject& o = t.object("Character");
    Animator& anim = t.add<Animator>(o);
    t.add<poses>(o);
    t.frame();
    seen.insert(anim.getInteger("pose"));
  }
  // Eleven distinct integers with minimum 1 and maximum 11 leave no gaps.
  EXPECT_EQ(seen.size(), 11u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 11);
}

TEST(RagDoll, AnimationStopsBetweenOneAndFourSecondsAndStaysStopped) {
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    TestWorld t(seed);
    GameObject& o = t.object("Character");
    Animator& anim = t.add<Animator>(o);
    t.add<RagDoll>(o);
    ASSERT_TRUE(t.advanceUntil([&] { return !anim.enabled; }, 5));
    EXPECT_GE(t.time(), 1.0);
    // Time moves in whole frames, so a stop due at 4.0 may be seen slightly later.
    EXPECT_LE(t.time(), 4.0 + 2 * TestWorld::kFrame);

    anim.enabled = true;  // something switches it back on: the next frame stops it again
    t.frame();
    EXPECT_FALSE(anim.enabled);
    t.advance(3);
    EXPECT_FALSE(anim.enabled);
  }
}

}  // namespace
}  // namespace tt
