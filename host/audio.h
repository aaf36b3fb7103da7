// Sound: the clips by name, the back end that plays them, and the sources the game plays.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"

namespace tt {

// Where the game's sounds go. The engine holds a null back end (silence, for tests and the sim)
// until a front end plugs in a player (OpenAL in the window and the browser):
//   world.audio().setBackend(std::make_unique<MyOpenAlBackend>());
// Everything runs on the game's one thread, inside the frame; a back end must not block.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // A clip was added or replaced: mono samples at AudioLibrary::kSampleRate, within -1..1. When a
  // back end is plugged in it is first told every clip the library already holds.
  virtual void clipAdded(const std::string& name, const std::vector<float>& samples) = 0;
  // A source started a clip. `samples` is null for a clip the library does not hold; `volume` is
  // within 0..1. Called once per AudioSource::play, in the order the game played them.
  virtual void play(const std::string& clip, const std::vector<float>* samples, float volume) = 0;
};

// Sound clips synthesised at start-up, by name, and the back end that plays them.
class AudioLibrary {
 public:
  static constexpr int kSampleRate = 22050;
  AudioLibrary();
  ~AudioLibrary();
  void add(const std::string& name, std::vector<float> samples);
  const std::vector<float>* find(const std::string& name) const;
  const std::map<std::string, std::vector<float>>& clips() const { return clips_; }

  // Null puts the silent back end back.
  void setBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }

  // Hands a sound to the back end and records it (AudioSource::play calls this).
  void play(const std::string& clip, float volume);
  // Sounds started since the current frame began (tests and traces read it; the world clears it
  // when the next frame begins, so a long run keeps no history).
  struct Played {
    std::string clip;
    float volume;
  };
  std::vector<Played> played;

 private:
  std::map<std::string, std::vector<float>> clips_;
  std::unique_ptr<AudioBackend> backend_;
};

class AudioSource : public ComponentT<AudioSource> {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  AudioClip clip;
  float volume = 1;
  void fields(FieldVisitor& v) override {
    v("clip", clip);
    v("volume", volume);
  }
  void play();
  int playCount() const { return playCount_; }
  // The clips played, oldest first; only the last kHistoryKept, so a long run stays small.
  static constexpr size_t kHistoryKept = 256;
  const std::vector<std::string>& history() const { return history_; }

 private:
  int playCount_ = 0;
  std::vector<std::string> history_;
};

}  // namespace tt
