// Tweens: timed animations of a scene object with an optional completion action.
// Default ease: out-quad for move and look-at; a jump's height follows a parabola per jump.
// Start values are taken when the tween is created. Tweens of inactive objects keep running; a
// duration of 0 or less (or not finite) completes on the next advance.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "host/handles.h"
#include "host/math.h"

namespace tt {

class World;
class GameObject;
using TweenId = uint32_t;
using Completion = std::function<void()>;

class Tweens {
 public:
  explicit Tweens(World& w) : world_(w) {}

  // World position from where the target is now to `end`.
  TweenId move(GameObject& target, Vec3 end, float duration, Completion done = {});
  // Local position to `localEnd`, with `numJumps` hops of height `jumpPower` on the way.
  TweenId localJump(GameObject& target, Vec3 localEnd, float jumpPower, int numJumps, float duration,
                    Completion done = {});
  // Scale shakes by `punch` and settles; ends exactly at the scale it started from. A punch that
  // starts while another runs on the same target settles to the first one's resting scale.
  TweenId punchScale(GameObject& target, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1,
                     Completion done = {});
  // Turns about world up until the target faces `point`. A new look-at replaces a running one on
  // the same target (without its completion), so a request made every frame turns smoothly.
  TweenId lookAtY(GameObject& target, Vec3 point, float duration, Completion done = {});

  // Stops every tween of the target without running completions.
  void killAll(const GameObject& target);
  int activeCount(const GameObject& target) const;
  int activeCount() const;

  // Called by the world once per frame (step 5). A tween whose target is gone ends silently.
  // Tweens created by a completion action start advancing on the next call.
  void advance(double dt);

 private:
  enum class Kind { Move, LocalJump, Punch, LookAtY };
  struct Tween {
    TweenId id;
    Kind kind;
    ObjectId target;
    Vec3 from, to, punch;
    Quat fromRot;
    float yawDelta = 0;  // look-at: signed turn about world up, degrees
    float jumpPower = 0;
    int numJumps = 1;
    int vibrato = 10;
    float elasticity = 1;
    float duration = 0;
    double elapsed = 0;
    bool killed = false;
    Completion done;
  };
  TweenId add(Tween t);
  void apply(GameObject& obj, const Tween& t, float progress) const;
  World& world_;
  std::vector<Tween> tweens_;
  TweenId nextId_ = 1;
};

}  // namespace tt
