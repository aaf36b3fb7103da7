/*
 * Turns named clips into OpenAL buffers and plays them on a fixed set of sources, one for each
 * mixer voice. Plays from the world's back end and from cue() both end in Device::ask, which only
 * queues them; update() then has the mixer pick what starts and on which voice. The Device is
 * shared between the player and the back ends it hands out, so the OpenAL context lives until the
 * last of them is gone.
 */
#include "app/render/sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/render/front_sounds.h"
#include "app/render/mixer.h"
#include "host/frontend.h"
#include "host/world.h"

namespace tt::app {

struct SoundPlayer::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::map<std::string, ALuint> buffers;
  std::array<ALuint, Mixer::kVoices> sources{};
  bool muted = false;
  Mixer mixer;

  ~Device() {
    if (!context) return;
    alSourceStopv(ALsizei(sources.size()), sources.data());
    // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached
    // to a source. The context is likewise released as current before it is destroyed.
    alDeleteSources(ALsizei(sources.size()), sources.data());
    for (auto& [name, b] : buffers) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  void clip(const std::string& name, const std::vector<float>& samples) {
    if (samples.empty()) return;
    std::vector<int16_t> pcm(samples.size());
    // Clamping first keeps a sample of 1.2 at 32767; scaled as it is, it would not fit into 16
    // bits.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    // A name added again keeps its buffer id and only gets new contents.
    auto [it, fresh] = buffers.try_emplace(name, 0);
    if (fresh) alGenBuffers(1, &it->second);
    else alSourceStopv(ALsizei(sources.size()), sources.data());  // a buffer in use cannot be refilled
    alBufferData(it->second, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)),
                 AudioLibrary::kSampleRate);
  }

  void ask(const std::string& name) {
    if (buffers.count(name)) mixer.ask(name);  // a clip nobody made stays silent
  }

  void mix(double now) {
    // While muted no source is started, but a sound already playing runs to its end.
    if (muted) return mixer.clear();
    auto sounding = [&](int v) {
      ALint state = 0;
      alGetSourcei(sources[size_t(v)], AL_SOURCE_STATE, &state);
      return state == AL_PLAYING;
    };
    for (const Mixer::Start& s : mixer.mix(now, sounding)) {
      ALuint src = sources[size_t(s.voice)];
      // The voice may still be playing an earlier clip, and OpenAL rejects a new buffer on a
      // playing source.
      alSourceStop(src);
      alSourcei(src, AL_BUFFER, ALint(buffers[s.clip]));
      alSourcef(src, AL_GAIN, 1.0f);
      alSourcePlay(src);
    }
  }
};

namespace {

class OpenAlBackend : public AudioBackend {
 public:
  explicit OpenAlBackend(std::shared_ptr<SoundPlayer::Device> d) : d_(std::move(d)) {}
  void clipAdded(const std::string& name, const std::vector<float>& samples) override { d_->clip(name, samples); }
  // The game's plays go through the mixer with the front end's own cues.
  void play(const std::string& clip, const std::vector<float>*, float) override { d_->ask(clip); }

 private:
  std::shared_ptr<SoundPlayer::Device> d_;
};

}  // namespace

SoundPlayer::SoundPlayer() = default;
SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::open() {
  if (device_) return true;
  auto d = std::make_shared<Device>();
  d->device = alcOpenDevice(nullptr);
  if (!d->device) return false;
  d->context = alcCreateContext(d->device, nullptr);
  if (!d->context || !alcMakeContextCurrent(d->context)) {
    if (d->context) alcDestroyContext(d->context);
    alcCloseDevice(d->device);
    // d is destroyed on return; the null context makes its destructor leave the closed device
    // alone.
    d->context = nullptr;
    return false;
  }
  // Sources and buffers can only be made once the context is current. device_ is set last, so a
  // failed open leaves the player silent and open() can be called again.
  alGenSources(ALsizei(d->sources.size()), d->sources.data());
  d->muted = mutedWanted_;
  for (auto& [name, samples] : sounds::frontClips()) d->clip(name, samples);
  device_ = std::move(d);
  return true;
}

void SoundPlayer::attach(World& world) {
  attached_ = &world;
  if (device_) world.audio().setBackend(std::make_unique<OpenAlBackend>(device_));
}

void SoundPlayer::update(World& world) {
  if (attached_ != &world) attach(world);
  if (device_) device_->mix(world.time());
}

void SoundPlayer::cue(const std::string& clip) {
  // Without a device the cue is dropped, not kept for later.
  if (device_) device_->ask(clip);
}

int SoundPlayer::started(const std::string& clip) const { return device_ ? device_->mixer.started(clip) : 0; }

void SoundPlayer::setMuted(bool m) {
  if (device_) device_->muted = m;
  mutedWanted_ = m;
}

bool SoundPlayer::muted() const { return device_ ? device_->muted : mutedWanted_; }

}  // namespace tt::app
