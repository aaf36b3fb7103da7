/*
 * Tracks one pointer's drag and the steering keys, and reduces them to a direction no longer than
 * 1. The drag is measured from where the pointer went down.
 */
#include "app/render/thumb_stick.h"

#include <cmath>

namespace tt::app {

void ThumbStick::pointerDown(int id, float x, float y) {
  if (pressed_) return;
  pressed_ = used_ = true;
  pointer_ = id;
  origin_ = current_ = {x, y};
}

void ThumbStick::pointerMove(int id, float x, float y) {
  if (pressed_ && id == pointer_) current_ = {x, y};
}

void ThumbStick::pointerUp(int id) {
  if (pressed_ && id == pointer_) cancel();
}

// The keys are cleared too, even on a plain pointerUp, so they count again only after the next
// setKeys().
void ThumbStick::cancel() {
  pressed_ = false;
  pointer_ = -1;
  keys_ = {};
}

void ThumbStick::setKeys(bool up, bool down, bool left, bool right) {
  // Opposite keys held together cancel out.
  keys_ = {float(right) - float(left), float(up) - float(down)};
  if (up || down || left || right) used_ = true;
}

Vec2 ThumbStick::thumb() const {
  float dx = current_.x - origin_.x, dy = current_.y - origin_.y;
  float len = std::sqrt(dx * dx + dy * dy), r = radiusPx();
  // With a radius of 60, a drag of (80, 60) is 100 long and shrinks to (48, 36).
  if (len > r) dx *= r / len, dy *= r / len;
  return {origin_.x + dx, origin_.y + dy};
}

Vec2 ThumbStick::direction() const {
  if (pressed_) {
    Vec2 t = thumb();
    float r = radiusPx();
    // Screen y grows downwards; up the screen is forward.
    Vec2 d{(t.x - origin_.x) / r, (origin_.y - t.y) / r};
    // A small dead zone so a resting thumb does not creep.
    if (d.x * d.x + d.y * d.y < 0.01f) return {};
    return d;
  }
  // Two keys at once give about (0.71, 0.71), so diagonals are no faster.
  float len = std::sqrt(keys_.x * keys_.x + keys_.y * keys_.y);
  return len > 0 ? Vec2{keys_.x / len, keys_.y / len} : Vec2{};
}

}  // namespace tt::app
