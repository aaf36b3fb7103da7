// Plays the game's sounds and the front end's own through OpenAL: plugged into the world as its
// audio back end, so every AudioSource::play reaches the speakers in the frame it happens, through
// a mixer with priorities (a chime is never lost to ticks). Without an audio device the game runs
// silent.
#pragma once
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

  bool open();  // false: no device; the world then keeps its silent back end
  // Becomes the world's audio back end (again after the session opens a new world). Either may
  // go first: the device stays open while the world still holds the back end.
  void attach(World& world);
  // Attaches if not yet attached to this world, and starts what the game and cue() asked for
  // since the last call (front ends call it once per drawn frame).
  void update(World& world);
  // A front-end sound (front_sounds.h), mixed with the game's at the next update.
  void cue(const std::string& clip);
  // Sounds of this clip that reached a voice so far (muted ones do not).
  int started(const std::string& clip) const;

  void setMuted(bool muted);
  bool muted() const;
  void toggleMute() { setMuted(!muted()); }

  struct Device;

 private:
  std::shared_ptr<Device> device_;
  const World* attached_ = nullptr;
  bool mutedWanted_ = false;  // kept for a device opened later
};

}  // namespace tt::app
