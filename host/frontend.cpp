/*
 * Answers animation parameter lookups, bounds fill amounts and joystick input, and keeps the sound
 * clips that a replaceable back end plays. A source's play goes through the world's audio library,
 * which records the request and hands the back end the samples found under that name. The library
 * has a back end from construction on, so adding and playing call it unchecked.
 */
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

namespace {
// Silence: what tests and the headless sim play through.
class NullAudioBackend final : public AudioBackend {
 public:
  void clipAdded(const std::string&, const std::vector<float>&) override {}
  void play(const std::string&, const std::vector<float>*, float) override {}
};
}  // namespace

AudioLibrary::AudioLibrary() : backend_(std::make_unique<NullAudioBackend>()) {}
AudioLibrary::~AudioLibrary() = default;

void AudioLibrary::add(const std::string& name, std::vector<float> samples) {
  auto& stored = clips_[name] = std::move(samples);
  backend_->clipAdded(name, stored);
}

const std::vector<float>* AudioLibrary::find(const std::string& name) const {
  auto it = clips_.find(name);
  return it != clips_.end() ? &it->second : nullptr;
}

// Null brings silence back. Clips already stored are announced again, so a back end set late still
// learns of them.
void AudioLibrary::setBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
  for (const auto& [name, samples] : clips_) backend_->clipAdded(name, samples);
}

void AudioLibrary::play(const std::string& clip, float volume) {
  volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  played.push_back({clip, volume});
  // A name with no clip reaches the back end as null samples.
  backend_->play(clip, find(clip), volume);
}

void AudioSource::play() {
  ++playCount_;
  // Dropping the older half at once bounds the list without shifting it on every play; playCount_
  // still counts them all.
  if (history_.size() >= kHistoryKept) history_.erase(history_.begin(), history_.begin() + kHistoryKept / 2);
  history_.push_back(clip.name);
  world().audio().play(clip.name, volume);
}

void Input::setJoystick(Vec2 d) {
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) {
    joystick_ = {};
    return;
  }
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  // (3, 4) has length 5 and becomes (0.6, 0.8).
  joystick_ = len > 1.0f ? Vec2{d.x / len, d.y / len} : d;
}

Vec2 Joystick::direction() const { return world().input().joystick(); }

}  // namespace tt
