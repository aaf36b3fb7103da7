/*
 * Each starter method fills a Tween with the target's starting values and hands it to add, which
 * numbers it and appends it to tweens_. Once per frame advance adds the frame time to each live
 * tween, turns the total into a progress from 0 to 1 and has apply write the matching pose. Ending
 * a tween only sets killed; the records are erased together at the end of advance, so its indices
 * hold while completion actions run.
 */
#include "host/tween.h"

#include <algorithm>
#include <cmath>

#include "host/object.h"
#include "host/world.h"

namespace tt {

namespace {

// Durations are floats (0.2f is a hair above 0.2) and frame times are sums of 1/60: a microsecond
// of tolerance keeps "0.2 s" done after exactly 12 frames.
constexpr double kDoneEpsilon = 1e-6;

// Fast start, slow finish: t = 0.5 gives 0.5 * 1.5 = 0.75, while 0 and 1 map to themselves.
float outQuad(float t) { return t * (2.0f - t); }

// Signed difference b - a in degrees, in (-180, 180].
float deltaAngle(float a, float b) {
  // fmod keeps the sign of b - a, so one correction is enough: from 170 to -170 gives -340, then
  // 20, the short way round.
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace

TweenId Tweens::add(Tween t) {
  t.id = nextId_++;
  // With an infinite duration the progress would stay at 0 and the tween would never end.
  if (!std::isfinite(t.duration)) t.duration = 0;
  tweens_.push_back(std::move(t));
  return tweens_.back().id;
}

TweenId Tweens::move(GameObject& target, Vec3 end, float duration, Completion done) {
  Tween t{};
  t.kind = Kind::Move;
  t.target = target.id();
  t.from = target.position();
  t.to = end;
  t.duration = duration;
  t.done = std::move(done);
  return add(std::move(t));
}

TweenId Tweens::localJump(GameObject& target, Vec3 localEnd, float jumpPower, int numJumps, float duration,
                          Completion done) {
  Tween t{};
  t.kind = Kind::LocalJump;
  t.target = target.id();
  t.from = target.localPosition();
  t.to = localEnd;
  t.jumpPower = std::isfinite(jumpPower) ? jumpPower : 0;
  t.numJumps = std::max(1, numJumps);
  t.duration = duration;
  t.done = std::move(done);
  return add(std::move(t));
}

TweenId Tweens::punchScale(GameObject& target, Vec3 punch, float duration, int vibrato, float elasticity,
                           Completion done) {
  Tween t{};
  t.kind = Kind::Punch;
  t.target = target.id();
  t.from = target.localScale();
  // Overlapping punches would otherwise leave the object at a mid-shake scale for good.
  for (const Tween& o : tweens_)
    if (!o.killed && o.kind == Kind::Punch && o.target == t.target) {
      // Each overlapping punch hands its from on to the next, so the first match is enough.
      t.from = o.from;
      break;
    }
  t.punch = sanitize(punch);
  t.vibrato = std::max(1, vibrato);
  t.elasticity = std::isfinite(elasticity) ? std::clamp(elasticity, 0.0f, 1.0f) : 1.0f;
  t.duration = duration;
  t.done = std::move(done);
  return add(std::move(t));
}

TweenId Tweens::lookAtY(GameObject& target, Vec3 point, float duration, Completion done) {
  for (Tween& o : tweens_)
    if (o.kind == Kind::LookAtY && o.target == target.id()) o.killed = true;
  Tween t{};
  t.kind = Kind::LookAtY;
  t.target = target.id();
  t.fromRot = target.rotation();
  Vec3 d = point - target.position();
  d.y = 0;
  // A point straight above or below gives no heading: yawDelta stays 0, and the tween still runs
  // its time and completes.
  if (d.isFinite() && d.sqrLength() > kZeroSqrLength) {
    float want = std::atan2(d.x, d.z) * kRad2Deg;
    t.yawDelta = deltaAngle(t.fromRot.yawDegrees(), want);
  }
  t.duration = duration;
  t.done = std::move(done);
  return add(std::move(t));
}

void Tweens::killAll(const GameObject& target) {
  for (Tween& t : tweens_)
    if (t.target == target.id()) t.killed = true;
}

int Tweens::activeCount(const GameObject& target) const {
  int n = 0;
  for (const Tween& t : tweens_)
    if (!t.killed && t.target == target.id()) ++n;
  return n;
}

int Tweens::activeCount() const {
  int n = 0;
  for (const Tween& t : tweens_)
    if (!t.killed) ++n;
  return n;
}

void Tweens::apply(GameObject& obj, const Tween& t, float p) const {
  bool end = p >= 1.0f;
  switch (t.kind) {
    case Kind::Move: obj.setPosition(end ? t.to : lerp(t.from, t.to, outQuad(p))); break;
    case Kind::LocalJump: {
      if (end) {
        obj.setLocalPosition(t.to);
        break;
      }
      Vec3 pos = lerp(t.from, t.to, p);
      float hops = p * float(t.numJumps);
      float f = hops - std::floor(hops);
      // 4f(1 - f) is 0 at both ends of a hop and 1 in the middle: with 2 jumps, p = 0.25 gives f =
      // 0.5, the full jumpPower.
      pos.y += t.jumpPower * 4.0f * f * (1.0f - f);
      obj.setLocalPosition(pos);
      break;
    }
    case Kind::Punch: {
      if (end) {
        obj.setLocalScale(t.from);
        break;
      }
      // `vibrato` half-swings with linearly decaying amplitude; elasticity scales the back-swings.
      float wave = std::sin(kPi * float(t.vibrato) * p);
      // With vibrato 10 and elasticity 0.5, p = 0.15 gives a wave of -1, cut to -0.5, then faded
      // by 0.85 to -0.425 of the punch.
      if (wave < 0) wave *= t.elasticity;
      obj.setLocalScale(t.from + t.punch * (wave * (1.0f - p)));
      break;
    }
    case Kind::LookAtY: {
      float turn = t.yawDelta * (end ? 1.0f : outQuad(p));
      // Turning from fromRot, not from the current rotation, keeps rounding from building up over
      // the frames.
      obj.setRotation((Quat::yaw(turn) * t.fromRot).normalized());
      break;
    }
  }
}

void Tweens::advance(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // Completion actions may start tweens (appended, so indices stay valid) or kill them (flagged).
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    if (tweens_[i].killed) continue;
    GameObject* obj = world_.get(tweens_[i].target);
    if (!obj) {
      tweens_[i].killed = true;
      continue;
    }
    Tween& t = tweens_[i];
    t.elapsed += dt;
    bool finished = !(t.duration > 0) || t.elapsed + kDoneEpsilon >= double(t.duration);
    float p = finished ? 1.0f : float(t.elapsed / double(t.duration));
    apply(*obj, t, p);
    if (!finished) continue;
    t.killed = true;
    // Moved out before the call, because the action may start a tween and reallocate tweens_,
    // which would leave t dangling.
    Completion done = std::move(t.done);
    if (done) {
      // Destroys the action asks for wait until the outermost scope closes.
      World::CallScope scope(world_);
      done();
    }
  }
  std::erase_if(tweens_, [](const Tween& t) { return t.killed; });
}

}  // namespace tt
