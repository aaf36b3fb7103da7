#include "app/render/sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "host/frontend.h"
#include "host/world.h"

namespace tt::app {

struct SoundPlayer::Impl {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::map<std::string, ALuint> buffers;  // made on first play of each clip
  std::array<ALuint, 12> sources{};       // a small pool: the game's sounds are short ticks and chimes

  ALuint buffer(const AudioLibrary& lib, const std::string& clip) {
    auto it = buffers.find(clip);
    if (it != buffers.end()) return it->second;
    const std::vector<float>* samples = lib.find(clip);
    ALuint b = 0;
    if (samples && !samples->empty()) {
      std::vector<int16_t> pcm(samples->size());
      for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(std::clamp((*samples)[i], -1.0f, 1.0f) * 32767.0f);
      alGenBuffers(1, &b);
      alBufferData(b, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)), AudioLibrary::kSampleRate);
    }
    buffers[clip] = b;  // 0 remembers "no such clip": asked again, it stays silent
    return b;
  }

  ALuint freeSource() {
    for (ALuint s : sources) {
      ALint state = 0;
      alGetSourcei(s, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) return s;
    }
    return 0;  // all busy: this one is skipped rather than cutting another off
  }
};

SoundPlayer::SoundPlayer() : impl_(std::make_unique<Impl>()) {}

SoundPlayer::~SoundPlayer() {
  Impl& m = *impl_;
  if (!m.context) return;
  alSourceStopv(ALsizei(m.sources.size()), m.sources.data());
  alDeleteSources(ALsizei(m.sources.size()), m.sources.data());
  for (auto& [name, b] : m.buffers)
    if (b) alDeleteBuffers(1, &b);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(m.context);
  alcCloseDevice(m.device);
}

bool SoundPlayer::open() {
  Impl& m = *impl_;
  m.device = alcOpenDevice(nullptr);
  if (!m.device) return false;
  m.context = alcCreateContext(m.device, nullptr);
  if (!m.context || !alcMakeContextCurrent(m.context)) {
    if (m.context) alcDestroyContext(m.context);
    alcCloseDevice(m.device);
    m.context = nullptr, m.device = nullptr;
    return false;
  }
  alGenSources(ALsizei(m.sources.size()), m.sources.data());
  return true;
}

void SoundPlayer::update(World& world) {
  AudioLibrary& lib = world.audio();
  Impl& m = *impl_;
  if (m.context && !muted_) {
    for (const auto& p : lib.played) {
      ALuint b = m.buffer(lib, p.clip);
      ALuint s = b ? m.freeSource() : 0;
      if (!s) continue;
      alSourcei(s, AL_BUFFER, ALint(b));
      alSourcef(s, AL_GAIN, std::clamp(p.volume, 0.0f, 1.0f));
      alSourcePlay(s);
    }
  }
  lib.played.clear();
}

}  // namespace tt::app
