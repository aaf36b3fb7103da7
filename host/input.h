// The player's steering input: written once per frame, read through the on-screen joystick.
#pragma once
#include "host/component.h"
#include "host/math.h"

namespace tt {

// Input the front end, the autopilot or a test writes once per frame.
class Input {
 public:
  // Non-finite values read as zero; the length is kept within 1.
  void setJoystick(Vec2 d);
  Vec2 joystick() const { return joystick_; }

 private:
  Vec2 joystick_;
};

// The on-screen joystick the player steers with.
class Joystick : public ComponentT<Joystick> {
 public:
  static constexpr const char* kTypeName = "Joystick";
  Vec2 direction() const;
  float Horizontal() const { return direction().x; }
  float Vertical() const { return direction().y; }
};

}  // namespace tt
