/*
 * Keeps clips by name and passes each sound a source starts on to the current back end, noting it
 * on the way in both the source's history and the library's per-frame list.
 */
#include "host/audio.h"

#include "host/world.h"

namespace tt {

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
  // The samples are moved into the map, so the back end must be given the stored copy.
  auto& stored = clips_[name] = std::move(samples);
  backend_->clipAdded(name, stored);
}

const std::vector<float>* AudioLibrary::find(const std::string& name) const {
  auto it = clips_.find(name);
  return it != clips_.end() ? &it->second : nullptr;
}

void AudioLibrary::setBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
  for (const auto& [name, samples] : clips_) backend_->clipAdded(name, samples);
}

void AudioLibrary::play(const std::string& clip, float volume) {
  // The finite test comes first because clamp would let a NaN through; infinity becomes 0, not 1.
  volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  played.push_back({clip, volume});
  backend_->play(clip, find(clip), volume);
}

void AudioSource::play() {
  ++playCount_;
  // Drops the older half at once: at 256 names 128 go, and this play makes 129.
  if (history_.size() >= kHistoryKept) history_.erase(history_.begin(), history_.begin() + kHistoryKept / 2);
  history_.push_back(clip.name);
  world().audio().play(clip.name, volume);
}

}  // namespace tt
