// Everything the front ends add to the game on screen, in the speakers and in the hand, updated
// once per drawn frame from the world: the newcomer's guide, the money stack, the reveal of what a
// purchase opened, and the sounds and vibrations for what just happened. None of it changes the
// game; the renderer draws it, the front end plays its cues.
#pragma once
#include <string>
#include <vector>

#include "app/render/guide.h"
#include "app/render/happenings.h"
#include "app/render/money_stack.h"
#include "app/render/reveal.h"

namespace tt {
class World;
}

namespace tt::app {

class Presentation {
 public:
  // After the frame's steps, before drawing and before the sound mix.
  void update(World& world);
  // A touch on the screen: skips a reveal (steering goes on as ever).
  void touched();

  const Guide& guide() const { return guide_; }
  const MoneyStack& stack() const { return stack_; }
  const Reveal& reveal() const { return reveal_; }
  const Happened& happened() const { return happenings_.last(); }

  // This frame's sounds to cue (front_sounds.h) and vibration in milliseconds (0: none).
  const std::vector<std::string>& sounds() const { return sounds_; }
  int vibrateMs() const { return vibrateMs_; }

 private:
  void cueSounds(const Happened& h, double now);
  void startReveal(World& world, double now);

  Guide guide_;
  Happenings happenings_;
  MoneyStack stack_;
  Reveal reveal_;
  const World* world_ = nullptr;
  std::vector<std::string> sounds_;
  int vibrateMs_ = 0;
  int pickupStep_ = 0;
  double lastPickup_ = -1e9, lastPickupBuzz_ = -1e9, lastPaid_ = -1e9;
  bool skip_ = false;
  ObjectId standingOnShows_;  // what the buy zone the player stood on last will show
};

}  // namespace tt::app
