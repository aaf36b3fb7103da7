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
#include "host/frontend.h"
#include "host/world.h"

namespace tt::app {

struct SoundPlayer::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::map<std::string, ALuint> buffers;
  std::array<ALuint, 12> sources{};  // a small pool: the game's sounds are short ticks and chimes
  std::array<int, 12> playing{};     // priority of what each source last started
  bool muted = false;
  // Asked for since the last mix: many plays of one clip in one frame count as one.
  std::vector<std::string> asked;
  double lastTick = -1e9;
  std::map<std::string, int> started;  // sounds that reached a voice, by clip (the probe reads it)

  ~Device() {
    if (!context) return;
    alSourceStopv(ALsizei(sources.size()), sources.data());
    alDeleteSources(ALsizei(sources.size()), sources.data());
    for (auto& [name, b] : buffers) alDeleteBuffers(1, &b);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
  }

  void clip(const std::string& name, const std::vector<float>& samples) {
    if (samples.empty()) return;
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
    auto [it, fresh] = buffers.try_emplace(name, 0);
    if (fresh) alGenBuffers(1, &it->second);
    else alSourceStopv(ALsizei(sources.size()), sources.data());  // a buffer in use cannot be refilled
    alBufferData(it->second, AL_FORMAT_MONO16, pcm.data(), ALsizei(pcm.size() * sizeof(int16_t)),
                 AudioLibrary::kSampleRate);
  }

  void ask(const std::string& name) {
    if (std::find(asked.begin(), asked.end(), name) == asked.end()) asked.push_back(name);
  }

  // Starts what was asked for, most important first. Ticks come at most kTicksPerSecond a
  // second however fast a buy point ticks; a chime takes a tick's voice when none is free.
  void mix(double now) {
    std::stable_sort(asked.begin(), asked.end(),
                     [](const std::string& a, const std::string& b) { return sounds::priority(a) > sounds::priority(b); });
    for (const std::string& name : asked) {
      if (name == sounds::kTick) {
        if (now - lastTick < 1.0 / sounds::kTicksPerSecond) continue;
        lastTick = now;
      }
      if (!muted) start(name);
    }
    asked.clear();
  }

  void start(const std::string& name) {
    auto it = buffers.find(name);
    if (it == buffers.end()) return;  // a clip nobody made stays silent
    int want = sounds::priority(name);
    int pick = -1;
    for (size_t i = 0; i < sources.size(); ++i) {
      ALint state = 0;
      alGetSourcei(sources[i], AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING) {
        pick = int(i);
        break;
      }
      if (playing[i] < want && (pick < 0 || playing[i] < playing[size_t(pick)])) pick = int(i);
    }
    if (pick < 0) return;  // every voice holds something as important: skipped, nothing cut off
    ALuint s = sources[size_t(pick)];
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, ALint(it->second));
    alSourcef(s, AL_GAIN, 1.0f);
    alSourcePlay(s);
    playing[size_t(pick)] = want;
    ++started[name];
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
    d->context = nullptr;
    return false;
  }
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
  if (device_) device_->ask(clip);
}

int SoundPlayer::started(const std::string& clip) const {
  if (!device_) return 0;
  auto it = device_->started.find(clip);
  return it == device_->started.end() ? 0 : it->second;
}

void SoundPlayer::setMuted(bool m) {
  if (device_) device_->muted = m;
  mutedWanted_ = m;
}

bool SoundPlayer::muted() const { return device_ ? device_->muted : mutedWanted_; }

}  // namespace tt::app
