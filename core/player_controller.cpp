/*
 * Turns the joystick into a ground velocity, applies gravity and moves the character, then picks
 * the animation from the joystick and `Playermanager::hold`. Steering works only while grounded.
 */
#include "core/player_controller.h"

#include "core/playermanager.h"
#include "host/object.h"
#include "host/world.h"

namespace tt {

namespace {
bool isZero(Vec3 v) { return v.sqrLength() < kZeroSqrLength; }
}  // namespace

void PlayerController::SidePos() {
  if (auto* c = controller.get()) c->move({2.5f, 0, 0});
}

void PlayerController::LeftPos() {
  if (auto* c = controller.get()) c->move({-3.5f, 0, 0});
}

void PlayerController::update() {
  Vec2 j = joystick ? joystick->direction() : Vec2{};
  Vec3 dir{j.x, 0, j.y};
  CharacterController* mover = controller.get();
  float dt = deltaTime();

  if (mover && mover->isGrounded()) {
    // Also resets y to 0, so fall speed does not build up on the ground: with gravity 20 and a
    // 0.02 s frame, y is just -0.4 at the move.
    moveDirection = dir;
    // A resting joystick gives no direction to look in, so the player keeps its last facing.
    if (!isZero(dir)) gameObject().setRotation(Quat::lookRotation(dir));
    moveDirection *= speed;
  }
  // In the air the last grounded velocity carries on; gravity always pulls.
  moveDirection.y -= gravity * dt;
  if (mover) mover->move(moveDirection * dt);

  Animator* a = anim.get();
  if (!a) return;
  Playermanager* pm = world().singleInstance<Playermanager>();
  bool hold = pm && pm->hold;
  if (isZero(dir)) {
    a->setBool("Walkplate", false);
    a->setBool("Run", false);
  } else if (!hold) {
    a->setBool("Run", true);  // "Walkplate" stays as it was until the joystick rests
  } else {
    a->setBool("Walkplate", true);
    a->setBool("Run", false);
  }
}

}  // namespace tt
