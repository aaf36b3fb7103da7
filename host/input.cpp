/*
 * Bounds the stick vector once, on writing; joystick components read it back through their world.
 */
#include "host/input.h"

#include <cmath>

#include "host/world.h"

namespace tt {

void Input::setJoystick(Vec2 d) {
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) {
    joystick_ = {};
    return;
  }
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  joystick_ = len > 1.0f ? Vec2{d.x / len, d.y / len} : d;
}

Vec2 Joystick::direction() const { return world().input().joystick(); }

}  // namespace tt
