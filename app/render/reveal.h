// Showing what a purchase opened far from the player: the camera glides there, holds while the
// new thing grows into place, and glides back. A touch skips it; steering goes on throughout.
#pragma once
#include "host/handles.h"
#include "host/math.h"

namespace tt::app {

class Reveal {
 public:
  static constexpr double kGlide = 0.8;  // seconds each way
  static constexpr double kHold = 0.9;

  void start(double now, ObjectId what, Vec3 offset);  // offset: from the player's view to it
  void skip(double now);                               // glides back from where it is, quickly
  void update(double now);

  bool active() const { return phase_ != Phase::Idle; }
  // How far the camera is moved from following the player.
  Vec3 cameraShift() const { return shift_; }
  ObjectId what() const { return what_; }
  // Scale 0..1 of the revealed thing: it grows in while the camera holds on it.
  float grow() const { return grow_; }
  // Share of the glide out done (for screenshots and tests).
  float along() const { return along_; }

 private:
  enum class Phase { Idle, Out, Hold, Back };
  Phase phase_ = Phase::Idle;
  double since_ = 0;
  double backFor_ = kGlide;
  ObjectId what_;
  Vec3 offset_, shift_, backFrom_;
  float grow_ = 1, along_ = 0;
};

}  // namespace tt::app
