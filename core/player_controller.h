// Joystick steering of the player through the character mover, with gravity and the carry animation.
#pragma once
#include "host/component.h"
#include "host/frontend.h"
#include "host/physics.h"

namespace tt {

class PlayerController : public ComponentT<PlayerController> {
 public:
  static constexpr const char* kTypeName = "PlayerController";

  Ref<Joystick> joystick;
  Ref<CharacterController> controller;
  Ref<Animator> anim;
  float speed = 6.0f;        // units per second at full deflection
  float gravity = 20.0f;     // units per second squared
  float scrollSpeed = 0.5f;  // kept for the scene; nothing reads it

  void fields(FieldVisitor& v) override {
    v("joystick", joystick);
    v("controller", controller);
    v("anim", anim);
    v("speed", speed, kSpeedRange);
    v("gravity", gravity, FieldRule::range(0, 200));
    v("scrollSpeed", scrollSpeed, kSpeedRange);
  }
  static void methods(MethodTable<PlayerController>& m) {
    m("SidePos", &PlayerController::SidePos);
    m("LeftPos", &PlayerController::LeftPos);
  }

  // Instant shoves through the mover (collisions apply).
  void SidePos();  // 2.5 units along +x
  void LeftPos();  // 3.5 units along -x: pushes the player off a zone that just paid off

  void update() override;

 private:
  Vec3 moveDirection;  // velocity carried between frames
};

}  // namespace tt
