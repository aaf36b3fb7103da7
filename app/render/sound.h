// Plays the clips the game starts (AudioSource::play -> AudioLibrary::played) through OpenAL.
// Without an audio device the game runs silent.
#pragma once
#include <map>
#include <memory>
#include <string>

namespace tt {
class World;
}

namespace tt::app {

class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  bool open();  // false: no device; update() then only drains the queue
  // Plays what the world started since the last call.
  void update(World& world);
  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }
  void toggleMute() { muted_ = !muted_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool muted_ = false;
};

}  // namespace tt::app
