/*
 * Synthesizes the game's sound effects as sample buffers and adds them to the audio library. Each
 * maker starts from silence, mixes in notes, noise or tones at any level, and passes the result
 * through `finishClip`, which scales the peak and fades the end.
 */
#include "core/sound_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/frontend.h"
#include "host/math.h"

namespace tt {

namespace {

constexpr float kRate = float(AudioLibrary::kSampleRate);

std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * kRate), 0.0f); }

// Adds a sine with a few harmonics and an exponential decay (a struck, bell-like note).
void addNote(std::vector<float>& out, float freq, float start, float length, float amp, float decay,
             float harmonics = 0.3f) {
  size_t from = size_t(start * kRate);
  // Clipped to the buffer, so a note that runs past the end is cut instead of writing outside it.
  size_t to = std::min(out.size(), size_t((start + length) * kRate));
  for (size_t i = from; i < to; ++i) {
    float t = float(i - from) / kRate;
    float attack = std::min(1.0f, t / 0.004f);  // a few ms of attack avoids a click
    float env = attack * std::exp(-decay * t);
    float w = 2.0f * kPi * freq * t;
    out[i] += amp * env * (std::sin(w) + harmonics * std::sin(2.0f * w) + 0.5f * harmonics * std::sin(3.0f * w));
  }
}

std::vector<float> tick() {
  auto s = silence(0.045f);
  addNote(s, 1800.0f, 0.0f, 0.045f, 1.0f, 90.0f, 0.1f);
  return finishClip(s, 0.6f);
}

std::vector<float> coin() {
  auto s = silence(0.35f);
  addNote(s, 988.0f, 0.0f, 0.08f, 0.8f, 20.0f);
  addNote(s, 1319.0f, 0.07f, 0.28f, 1.0f, 9.0f);
  return finishClip(s);
}

// A receipt printer: short bursts of filtered noise.
std::vector<float> receipt() {
  auto s = silence(0.3f);
  uint32_t seed = 12345u;
  float low = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // The fixed seed and the unsigned wrap-around give the same noise on every run.
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^24 lie in 0 to just under 1, then stretch to -1 to just under
    // 1.
    float noise = float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    low += 0.35f * (noise - low);
    float t = float(i) / kRate;
    // Each 0.05 s cycle is loud for 0.03 s and faint for 0.02 s, giving six bursts in the 0.3 s
    // clip.
    float burst = std::fmod(t, 0.05f) < 0.03f ? 1.0f : 0.15f;
    s[i] = low * burst;
  }
  return finishClip(s, 0.5f);
}

// Two detuned reedy tones, like a bus horn.
std::vector<float> busHorn() {
  auto s = silence(0.6f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = float(i) / kRate;
    // Rises over the first 0.03 s and falls over the last 0.08 s.
    float env = std::min(1.0f, t / 0.03f) * std::min(1.0f, (0.6f - t) / 0.08f);
    float v = 0;
    for (float f : {233.0f, 294.0f})
      for (int h = 1; h <= 5; ++h) v += std::sin(2.0f * kPi * f * float(h) * t) / float(h);
    s[i] = env * v;
  }
  return finishClip(s, 0.7f);
}

// A rising major arpeggio.
std::vector<float> unlock() {
  auto s = silence(0.9f);
  const float notes[] = {1047.0f, 1319.0f, 1568.0f, 2093.0f};
  // Notes start at 0, 0.08, 0.16 and 0.24 s, and all ring to the end of the clip.
  for (int n = 0; n < 4; ++n) addNote(s, notes[n], 0.08f * float(n), 0.9f - 0.08f * float(n), 1.0f, 5.0f);
  return finishClip(s);
}

}  // namespace

const std::vector<std::string>& gameClipNames() {
  static const std::vector<std::string> names = {"tick", "coin", "receipt", "bushorn", "unlock"};
  return names;
}

void addGameClips(AudioLibrary& library) {
  using Maker = std::vector<float> (*)();
  // Must keep the order and length of `gameClipNames`, since both are read by the same index.
  const Maker makers[] = {tick, coin, receipt, busHorn, unlock};
  const auto& names = gameClipNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (!library.find(names[i])) library.add(names[i], makers[i]());
}

std::vector<float> finishClip(std::vector<float> s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  // An all-silent clip has no peak to divide by and stays as it is.
  if (m > 0)
    for (float& v : s) v *= peak / m;
  size_t fade = std::min(s.size(), size_t(0.005f * kRate));
  // Runs backwards from the last sample, which becomes 0. With a fade of 4 samples, the final four
  // are scaled by 0.75, 0.5, 0.25 and 0, so the clip ends without a click.
  for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= float(i) / float(fade);
  return s;
}

}  // namespace tt
