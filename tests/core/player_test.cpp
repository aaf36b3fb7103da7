// Player movement and camera: joystick steering through the mover, gravity in the air, the
// carry animation, the instant shoves, and the camera's fixed world offset.
#include <gtest/gtest.h>

#include "core/camera_follow.h"
#include "core/player_controller.h"
#include "core/playermanager.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::test;

namespace {

constexpr float kSpeed = 6.0f;
constexpr float kGravity = 20.0f;

// A player on a floor (or on whatever the test builds), steered by the world's joystick input.
struct Player {
  TestWorld w;
  GameObject& player;
  GameObject& model;
  GameObject& sensor;
  CharacterController& mover;
  Animator& anim;
  Playermanager& pm;
  PlayerController& pc;

  explicit Player(bool withFloor = true, Vec3 at = {})
      : player(makePlayer(withFloor, at)),
        model(w.object("Model", &player)),
        sensor(w.object("Sensor", &player, {0, 1, 0})),
        mover(w.add<CharacterController>(player)),
        anim(w.add<Animator>(player)),
        // Created before the controller so `hold` is fresh when the controller reads it.
        pm(w.add<Playermanager>(player)),
        pc(w.add<PlayerController>(player)) {
    GameObject& ui = w.object("Joystick");
    pc.joystick = &w.add<Joystick>(ui);
    pc.controller = &mover;
    pc.anim = &anim;
    pc.speed = kSpeed;
    pc.gravity = kGravity;
    pm.animplayer = &anim;
  }

  void stick(float x, float y) { w.world().input().setJoystick({x, y}); }
  bool run() const { return anim.getBool("Run"); }
  bool walkplate() const { return anim.getBool("Walkplate"); }

 private:
  GameObject& makePlayer(bool withFloor, Vec3 at) {
    if (withFloor) w.floor();
    return w.object("Player", nullptr, at);
  }
};

float horizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

TEST(PlayerMovement, RunsAtSpeedFacingTheStickAndRestsInPlace) {
  Player p;
  p.w.advance(0.2);  // settle onto the floor
  ASSERT_TRUE(p.mover.isGrounded());

  p.stick(1, 0);
  Vec3 from = p.player.position();
  p.w.advance(1.0);
  EXPECT_NEAR(p.player.position().x - from.x, kSpeed, 0.05f);
  EXPECT_NEAR(p.player.position().z, from.z, 1e-4f);
  EXPECT_NEAR(p.player.position().y, 0.0f, 0.05f);  // one frame of gravity only presses down
  EXPECT_NEAR(p.player.rotation().yawDegrees(), 90.0f, 0.01f);
  EXPECT_TRUE(p.run());

  // Stick at rest: stays put, keeps facing +x, both animations off.
  p.stick(0, 0);
  p.w.frame();
  Vec3 rest = p.player.position();
  p.w.advance(1.0);
  EXPECT_NEAR(horizontalDistance(p.player.position(), rest), 0.0f, 1e-4f);
  EXPECT_NEAR(p.player.rotation().yawDegrees(), 90.0f, 0.01f);
  EXPECT_FALSE(p.run());
  EXPECT_FALSE(p.walkplate());

  // A stick below the zero tolerance counts as rest too.
  p.stick(5e-6f, 5e-6f);
  p.w.frame();
  EXPECT_NEAR(p.player.rotation().yawDegrees(), 90.0f, 0.01f);
  EXPECT_FALSE(p.run());
}

TEST(PlayerMovement, CarryAnimationFollowsTheStackWhileMoving) {
  Player p;
  p.w.advance(0.2);
  p.stick(0, 1);
  p.w.frame();
  EXPECT_TRUE(p.run());
  EXPECT_FALSE(p.walkplate());

  // Picks up a stack on the way: the next frame walks with it.
  GameObject& stack = p.w.object("Paper", &p.player);
  p.w.frame();
  EXPECT_TRUE(p.pm.hold);
  EXPECT_TRUE(p.walkplate());
  EXPECT_FALSE(p.run());

  // Loses it while still moving: runs again, but the carry pose stays on until the stick rests.
  p.w.world().destroy(&stack);
  p.w.frame();
  EXPECT_FALSE(p.pm.hold);
  EXPECT_TRUE(p.run());
  EXPECT_TRUE(p.walkplate());
  p.w.advance(0.5);
  EXPECT_TRUE(p.walkplate());

  p.stick(0, 0);
  p.w.frame();
  EXPECT_FALSE(p.run());
  EXPECT_FALSE(p.walkplate());
}

TEST(PlayerMovement, WalkingOffALedgeKeepsTheLastGroundedVelocity) {
  Player p(false);
  // A platform ending at x = 1; nothing below.
  GameObject& ledge = p.w.object("Ledge", nullptr, {-4, -0.5f, 0});
  p.w.add<BoxCollider>(ledge).setSize({10, 1, 10});
  p.w.advance(0.2);
  ASSERT_TRUE(p.mover.isGrounded());

  p.stick(1, 0);
  ASSERT_TRUE(p.w.advanceUntil([&] { return !p.mover.isGrounded() && p.player.position().y < -0.1f; }, 2.0));
  // In the air the stick no longer steers or turns the player.
  p.stick(0, -1);
  float dt = float(TestWorld::kFrame);
  Vec3 before = p.player.position();
  float fallBefore = 0;
  for (int i = 0; i < 20; ++i) {
    p.w.frame();
    Vec3 now = p.player.position();
    EXPECT_NEAR(now.x - before.x, kSpeed * dt, 1e-3f);
    EXPECT_NEAR(now.z - before.z, 0.0f, 1e-4f);
    float fall = before.y - now.y;
    if (i > 0) {
      EXPECT_NEAR(fall - fallBefore, kGravity * dt * dt, 1e-3f);  // accelerates
    }
    fallBefore = fall;
    before = now;
  }
  EXPECT_NEAR(p.player.rotation().yawDegrees(), 90.0f, 0.01f);
  EXPECT_TRUE(p.run());  // the animation follows the raw stick
}

TEST(PlayerMovement, ShovesMoveThroughTheMoverAndStopAtWalls) {
  struct Case {
    const char* name;
    bool wall;  // solid wall whose face is at x = -2
    bool left;
    float expectedX;
  };
  for (Case c : {Case{"left, open floor", false, true, -3.5f}, Case{"side, open floor", false, false, 2.5f},
                 Case{"left, against a wall", true, true, -1.5f}}) {
    SCOPED_TRACE(c.name);
    Player p;
    if (c.wall) {
      GameObject& wall = p.w.object("Wall", nullptr, {-2.5f, 1, 0});
      p.w.add<BoxCollider>(wall).setSize({1, 2, 10});
    }
    p.w.advance(0.2);
    if (c.left) p.pc.LeftPos();
    else p.pc.SidePos();
    EXPECT_NEAR(p.player.position().x, c.expectedX, 0.02f);  // mover radius 0.5 against the wall
    EXPECT_NEAR(p.player.position().z, 0.0f, 1e-4f);
  }
}

TEST(PlayerMovement, SteersAlikeAtEveryFrontEndFrameTime) {
  // Touch, mouse, keys and the autopilot all set the engine's joystick input, and the window
  // steps by its measured frame time (at most 1/3 s): full deflection is `speed`, never more,
  // and a wall holds at any frame time.
  for (double dt : {1.0 / 60.0, 1.0 / 3.0}) {
    SCOPED_TRACE(dt);
    Player p;
    GameObject& wall = p.w.object("Wall", nullptr, {4.5f, 1, 0});  // face at x = 4
    p.w.add<BoxCollider>(wall).setSize({1, 2, 20});
    auto run = [&](double seconds) {
      for (long i = std::lround(seconds / dt); i > 0; --i) p.w.world().step(dt);
    };
    run(1.0);
    ASSERT_TRUE(p.mover.isGrounded());

    p.stick(-1, 1);  // two keys held: a diagonal of length sqrt(2) from the front end
    Vec3 from = p.player.position();
    run(1.0);
    EXPECT_NEAR(horizontalDistance(p.player.position(), from), kSpeed, 0.05f);
    EXPECT_NEAR(p.player.rotation().yawDegrees(), 315.0f, 0.01f);
    EXPECT_NEAR(p.player.position().y, 0.0f, 0.05f);

    p.stick(1, 0);
    run(3.0);
    EXPECT_NEAR(p.player.position().x, 3.5f, 0.02f);  // mover radius 0.5 against the face
    EXPECT_NEAR(p.player.position().y, 0.0f, 0.05f);
    EXPECT_TRUE(p.mover.isGrounded());
  }
}

TEST(CameraFollow, KeepsAFixedWorldOffsetAndItsOwnRotation) {
  Player p;
  GameObject& cam = p.w.object("Camera", nullptr, {20, 5, 3});
  Quat tilt = Quat::euler({45, 0, 0});
  cam.setRotation(tilt);
  auto& follow = p.w.add<CameraFollow>(cam);
  follow.camTarget = &p.player;
  follow.distance = 8;
  follow.height = 6;
  follow.smoothness = 0.15f;

  auto offset = [&] { return cam.position() - p.player.position(); };
  p.stick(0.6f, -0.8f);
  p.w.advance(1.0);
  p.stick(0, 0);
  p.w.advance(3.0);
  EXPECT_NEAR(offset().x, 0.0f, 1e-3f);
  EXPECT_NEAR(offset().y, 6.0f, 1e-3f);
  EXPECT_NEAR(offset().z, -8.0f, 1e-3f);

  // Turning the player does not swing the camera.
  Vec3 still = cam.position();
  p.player.setRotation(Quat::yaw(135));
  p.w.advance(1.0);
  EXPECT_NEAR(distance(cam.position(), still), 0.0f, 1e-4f);
  EXPECT_EQ(cam.rotation(), tilt);

  // Without a target the camera stays where it is.
  p.w.world().destroy(&p.player);
  p.w.advance(0.5);
  EXPECT_NEAR(distance(cam.position(), still), 0.0f, 1e-4f);
}

TEST(CameraFollow, FollowsSmoothlyRatherThanJumping) {
  TestWorld w;
  GameObject& target = w.object("Target");
  GameObject& cam = w.object("Camera", nullptr, {0, 6, -8});
  auto& follow = w.add<CameraFollow>(cam);
  follow.camTarget = &target;
  follow.distance = 8;
  follow.height = 6;
  follow.smoothness = 0.3f;
  w.frame();
  target.setPosition({10, 0, 0});
  w.frame();
  float x1 = cam.position().x;
  EXPECT_GT(x1, 0.0f);
  EXPECT_LT(x1, 5.0f);  // part of the way in one frame
  w.advance(3.0);
  EXPECT_NEAR(cam.position().x, 10.0f, 1e-3f);
}
