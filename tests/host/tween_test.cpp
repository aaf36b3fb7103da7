// Tweens: end values, easing, completions, stopping.
#include <gtest/gtest.h>

#include "host/tween.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

TEST(Tweens, LocalJumpLandsExactlyOnItsEndPointAndCompletesOnce) {
  TestWorld t;
  // The holder is moved and turned, so a jump that mixed up local and world coordinates would miss
  // the end point.
  GameObject& holder = t.object("Holder", nullptr, {5, 0, 0});
  holder.setLocalRotation(Quat::yaw(90));
  GameObject& item = t.object("Item", &holder, {0, 1, 0});
  int done = 0;
  t.world().tweens().localJump(item, {1, 2, 3}, 2, 1, 0.5f, [&] { ++done; });

  t.advance(0.25);
  // Halfway: horizontal halfway, height on the parabola's top above the straight line.
  EXPECT_NEAR(item.localPosition().x, 0.5f, 1e-4f);
  // The straight line from y = 1 to y = 2 is at 1.5 halfway, and the jump height of 2 comes on
  // top: 3.5.
  EXPECT_NEAR(item.localPosition().y, 1.5f + 2.0f, 1e-3f);
  EXPECT_EQ(done, 0);

  t.advance(0.25);
  // Compared exactly: the last step must set the end point itself and not a sum with rounding
  // errors.
  EXPECT_EQ(item.localPosition(), (Vec3{1, 2, 3}));
  EXPECT_EQ(done, 1);
  t.advance(1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(t.world().tweens().activeCount(), 0);
}

TEST(Tweens, PunchScaleShakesAndEndsExactlyAtTheStartingScale) {
  TestWorld t;
  GameObject& obj = t.object("Box");
  obj.setLocalScale({2, 2, 2});
  int done = 0;
  t.world().tweens().punchScale(obj, {0.1f, 1, 0.1f}, 0.5f, 7, 1, [&] { ++done; });
  float maxY = 0;
  // Fifteen frames are 0.25 s, half of the shake. The scale swings, so the largest value over the
  // frames is kept instead of a single sample.
  for (int i = 0; i < 15; ++i) {
    t.frame();
    maxY = std::max(maxY, obj.localScale().y);
  }
  EXPECT_GT(maxY, 2.3f) << "it visibly punches";
  // A second punch mid-shake must still settle at the resting scale, not at a shaken one.
  t.world().tweens().punchScale(obj, {0.1f, 1, 0.1f}, 0.5f, 7, 1);
  t.advance(0.25);
  // 0.5 s have passed since the first punch, whose completion was called once although a second
  // punch began in between.
  EXPECT_EQ(done, 1);
  // The second punch is only halfway here, so the box must still be off its resting scale.
  EXPECT_NE(obj.localScale(), (Vec3{2, 2, 2}));
  t.advance(0.25);
  EXPECT_EQ(obj.localScale(), (Vec3{2, 2, 2}));
}

TEST(Tweens, MoveEasesOutQuadToItsWorldEnd) {
  TestWorld t;
  GameObject& parent = t.object("Parent", nullptr, {0, 0, 10});
  GameObject& obj = t.object("Obj", &parent);
  t.world().tweens().move(obj, {4, 0, 0}, 1.0f);
  t.advance(0.5);
  // out-quad at half time: 1 - 0.5^2 = 0.75 of the way.
  EXPECT_NEAR(obj.position().x, 3.0f, 1e-4f);
  // The end point is in world space. The object starts at z = 10 through its parent, and after
  // 0.75 of the way to 0 it is at 2.5.
  EXPECT_NEAR(obj.position().z, 2.5f, 1e-4f);
  t.advance(0.5);
  EXPECT_EQ(obj.position(), (Vec3{4, 0, 0}));
}

TEST(Tweens, LookAtTurnsAboutUpToFaceThePoint) {
  TestWorld t;
  GameObject& bus = t.object("Bus", nullptr, {0, 0, 0});
  t.world().tweens().lookAtY(bus, {10, 5, 0}, 2.0f);
  t.advance(1.0);
  EXPECT_NEAR(bus.rotation().yawDegrees(), 67.5f, 0.05f);  // out-quad: 0.75 of 90
  t.advance(1.0);
  EXPECT_NEAR(bus.rotation().yawDegrees(), 90.0f, 1e-3f);
  EXPECT_NEAR(bus.up().y, 1.0f, 1e-5f) << "no tilt from the point's height";

  // Requested anew every frame (as a driving bus does): one tween at a time, and it gets there.
  for (int i = 0; i < 480; ++i) {
    // If each request starts anew from the current yaw, one frame closes about 1.7 percent of what
    // is left. After 480 frames the turn of 180 degrees is short by less than 0.1, well inside the
    // tolerance.
    t.world().tweens().lookAtY(bus, {-10, 0, 0}, 2.0f);
    t.frame();
  }
  EXPECT_LE(t.world().tweens().activeCount(bus), 1);
  EXPECT_NEAR(bus.rotation().yawDegrees(), 270.0f, 0.5f);
}

TEST(Tweens, StoppedOrOrphanedTweensNeverComplete) {
  TestWorld t;
  GameObject& a = t.object("A");
  GameObject& b = t.object("B");
  GameObject& other = t.object("Other");
  int done = 0;
  t.world().tweens().move(a, {1, 0, 0}, 0.5f, [&] { ++done; });
  t.world().tweens().punchScale(a, {1, 1, 1}, 0.5f, 10, 1, [&] { ++done; });
  t.world().tweens().move(b, {1, 0, 0}, 0.5f, [&] { ++done; });
  t.world().tweens().move(other, {1, 0, 0}, 0.5f);
  t.advance(0.1);
  // Ends both the move and the punch on this object, and neither may call its completion.
  t.world().tweens().killAll(a);
  // Taken after the kill and partway along, so any later movement would show.
  Vec3 stoppedAt = a.position();
  t.world().destroy(&b);
  t.advance(1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(a.position(), stoppedAt);
  EXPECT_EQ(other.position(), (Vec3{1, 0, 0})) << "other targets run on";
  EXPECT_EQ(t.world().tweens().activeCount(), 0);
}

TEST(Tweens, ZeroDurationCompletesNextFrameAndCompletionsCanChainAndDestroy) {
  TestWorld t;
  GameObject& money = t.object("Money");
  GameObject& inactive = t.object("Hidden");
  inactive.setActive(false);
  bool answeredInside = false;
  int landed = 0;
  // A negative or NaN duration must act like zero. NaN fails every comparison and could otherwise
  // leave a tween that never ends.
  for (float d : {0.0f, -1.0f, NAN}) {
    GameObject& o = t.object("Zero");
    // The init-capture binds this round's object, and the completion counts it only if it already
    // stands at its end point when called.
    t.world().tweens().move(o, {0, 7, 0}, d, [&, &o = o] { landed += o.position().y == 7 ? 1 : 0; });
  }
  // Money flies, then hops; the hop's completion destroys it. Inactive objects' tweens run too.
  t.world().tweens().move(money, {0, 0, 3}, 0.0f, [&] {
    // Starts a tween from inside a completion, so the list of running tweens grows while it is
    // being worked through.
    t.world().tweens().localJump(money, {0, 0, 6}, 1, 1, 0.2f, [&] {
      t.world().destroy(&money);
      answeredInside = money.name == "Money" && money.destroyRequested();
    });
  });
  t.world().tweens().move(inactive, {2, 0, 0}, 0.1f);
  // Taken while the object lives. After the hop only this handle may be asked about it, as the
  // reference itself is then dead.
  ObjectRef ref = money.ref();
  EXPECT_EQ(landed, 0) << "nothing completes inside the call that started it";
  t.frame();
  EXPECT_EQ(landed, 3);
  // The hop began in this frame but has not moved the object yet.
  EXPECT_EQ(money.position(), (Vec3{0, 0, 3}));
  t.advance(0.2);
  EXPECT_TRUE(answeredInside) << "a destroy waits until the completion returns";
  EXPECT_FALSE(ref);
  EXPECT_EQ(inactive.position(), (Vec3{2, 0, 0}));
}

}  // namespace
}  // namespace tt
