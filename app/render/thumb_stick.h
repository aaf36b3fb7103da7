// The floating thumb joystick: press anywhere, drag; the stick appears under the thumb where it
// went down. Pointer events come from the mouse (desktop) or touches (browser), in framebuffer
// pixels with y down. Arrow keys / WASD are merged in.
#pragma once
#include "host/math.h"

namespace tt::app {

class ThumbStick {
 public:
  // Drag distance for full deflection, in CSS pixels (times the pixel ratio on screen).
  static constexpr float kRadiusCss = 60.0f;

  void setPixelRatio(float ratio) { ratio_ = ratio > 0 ? ratio : 1.0f; }
  float radiusPx() const { return kRadiusCss * ratio_; }

  // One pointer at a time: the stick belongs to the pointer that pressed it; others are ignored, and
  // lifting the owner releases it whatever the others do. `id` tells touches apart (the mouse uses 0).
  void pointerDown(int id, float x, float y);
  void pointerMove(int id, float x, float y);
  void pointerUp(int id);
  void cancel();  // focus lost: release everything

  void setKeys(bool up, bool down, bool left, bool right);

  // x right, y forward (up the screen); length 0..1. The drag wins over the keys while pressed.
  Vec2 direction() const;

  // For drawing.
  bool pressed() const { return pressed_; }
  int pointer() const { return pointer_; }  // the owner's id; -1 when not pressed
  bool used() const { return used_; }       // touched, clicked or steered by key since the start
  Vec2 origin() const { return origin_; }
  Vec2 thumb() const;  // the knob, kept within the radius

 private:
  float ratio_ = 1.0f;
  bool pressed_ = false;
  bool used_ = false;
  int pointer_ = -1;
  Vec2 origin_{}, current_{};
  Vec2 keys_{};
};

}  // namespace tt::app
