/*
 * A timer with four phases that turns the caller's clock into a camera shift and a growth scale:
 * start() enters Out, each update() moves on by at most one phase, and skip() cuts straight to
 * Back.
 */
#include "app/render/reveal.h"

#include <algorithm>

namespace tt::app {

namespace {

float smooth(double t) {
  float x = float(std::clamp(t, 0.0, 1.0));
  return x * x * (3 - 2 * x);
}

}  // namespace

void Reveal::start(double now, ObjectId what, Vec3 offset) {
  phase_ = Phase::Out;
  since_ = now;
  what_ = what;
  offset_ = offset;
  grow_ = 0;
  update(now);
}

void Reveal::skip(double now) {
  if (phase_ == Phase::Idle || phase_ == Phase::Back) return;
  phase_ = Phase::Back;
  since_ = now;
  // Starting from the current shift keeps the camera from jumping when it is cut short mid-glide;
  // the way back then takes 0.8 * 0.4 = 0.32 s.
  backFrom_ = shift_;
  backFor_ = kGlide * 0.4;
  grow_ = 1;
}

void Reveal::update(double now) {
  double t = now - since_;
  switch (phase_) {
    case Phase::Idle: return;
    case Phase::Out:
      along_ = smooth(t / kGlide);
      shift_ = offset_ * along_;
      if (t < kGlide) return;
      phase_ = Phase::Hold, since_ = now;
      return;
    case Phase::Hold:
      shift_ = offset_;
      grow_ = smooth(t / (kHold * 0.7));
      if (t < kHold) return;
      phase_ = Phase::Back, since_ = now, backFrom_ = offset_, backFor_ = kGlide, grow_ = 1;
      return;
    case Phase::Back:
      shift_ = backFrom_ * (1 - smooth(t / backFor_));
      if (t < backFor_) return;
      phase_ = Phase::Idle, shift_ = {}, along_ = 0;
      return;
  }
}

}  // namespace tt::app
