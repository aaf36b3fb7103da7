#include "app/render/front_sounds.h"

#include <algorithm>
#include <cmath>

#include "core/sound_clips.h"
#include "host/frontend.h"

namespace tt::app::sounds {

namespace {

constexpr float kRate = float(AudioLibrary::kSampleRate);
constexpr float kTwoPi = 6.2831853f;

// A struck note: sine with a touch of its octave, quick attack, exponential decay.
void note(std::vector<float>& out, float freq, float start, float decay, float amp = 1) {
  size_t from = size_t(start * kRate);
  for (size_t i = from; i < out.size(); ++i) {
    float t = float(i - from) / kRate;
    float env = std::min(1.0f, t / 0.004f) * std::exp(-decay * t);
    out[i] += amp * env * (std::sin(kTwoPi * freq * t) + 0.25f * std::sin(2 * kTwoPi * freq * t));
  }
}

std::vector<float> seconds(float s) { return std::vector<float>(size_t(s * kRate), 0.0f); }

// A glide from one pitch to another with a soft buzz (an engine or a pop).
std::vector<float> glide(float length, float f0, float f1, float peak) {
  auto s = seconds(length);
  float phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate, u = t / length;
    phase += kTwoPi * (f0 + (f1 - f0) * u) / kRate;
    float env = std::min(1.0f, t / 0.01f) * (1 - u);
    s[i] = env * (std::sin(phase) + 0.3f * std::sin(2 * phase) + 0.15f * std::sin(3 * phase));
  }
  return finishClip(s, peak);
}

}  // namespace

std::string pickupStep(int step) { return "pickup" + std::to_string(std::clamp(step, 0, kPickupSteps - 1)); }

int priority(const std::string& clip) {
  if (clip == kChime) return 3;
  if (clip == kTick) return 1;
  return 2;
}

std::vector<std::pair<std::string, std::vector<float>>> frontClips() {
  std::vector<std::pair<std::string, std::vector<float>>> out;
  // A pentatonic climb from E6: each pickup soon after the last sounds one step higher.
  const float steps[kPickupSteps] = {1319, 1480, 1661, 1976, 2217, 2637};
  for (int i = 0; i < kPickupSteps; ++i) {
    auto s = seconds(0.16f);
    note(s, steps[i], 0, 28);
    out.emplace_back(pickupStep(i), finishClip(s, 0.55f));
  }
  auto run = seconds(0.3f);
  for (int i = 0; i < 4; ++i) note(run, steps[i + 1], 0.045f * float(i), 22, 0.8f);
  out.emplace_back(kPickupRun, finishClip(run, 0.6f));
  out.emplace_back(kBusOut, glide(0.7f, 140, 90, 0.45f));
  out.emplace_back(kBoard, glide(0.09f, 500, 900, 0.35f));
  return out;
}

}  // namespace tt::app::sounds
