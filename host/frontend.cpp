#include "host/frontend.h"

#include <algorithm>
#include <cmath>

#include "host/world.h"

namespace tt {

bool Animator::getBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int Animator::getInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it != ints_.end() ? it->second : 0;
}

float Animator::getFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it != floats_.end() ? it->second : 0.0f;
}

void FillImage::setFillAmount(float f) {
  fill_ = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
}

const std::vector<float>* AudioLibrary::find(const std::string& name) const {
  auto it = clips_.find(name);
  return it != clips_.end() ? &it->second : nullptr;
}

void AudioSource::play() {
  ++playCount_;
  history_.push_back(clip.name);
  world().audio().played.push_back({clip.name, volume});
}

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
