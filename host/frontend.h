// Values the game writes and the front ends (renderer, sound) read: animation parameters,
// labels, fill images, audio, the joystick, and how an object looks.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/math.h"

namespace tt {

class Animator : public ComponentT<Animator> {
 public:
  static constexpr const char* kTypeName = "Animator";
  bool enabled = true;

  void fields(FieldVisitor& v) override { v("enabled", enabled); }
  void setBool(const std::string& name, bool value) { bools_[name] = value; }
  bool getBool(const std::string& name) const;
  void setInteger(const std::string& name, int value) { ints_[name] = value; }
  int getInteger(const std::string& name) const;
  void setFloat(const std::string& name, float value) { floats_[name] = value; }
  float getFloat(const std::string& name) const;
  const std::map<std::string, bool>& bools() const { return bools_; }
  const std::map<std::string, int>& ints() const { return ints_; }

 private:
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;
};

// Text drawn on the screen (the wallet).
class ScreenLabel : public ComponentT<ScreenLabel> {
 public:
  static constexpr const char* kTypeName = "ScreenLabel";
  std::string text;
  void fields(FieldVisitor& v) override { v("text", text); }
};

// Text shown in the world at the object (prices, passenger counts).
class WorldLabel : public ComponentT<WorldLabel> {
 public:
  static constexpr const char* kTypeName = "WorldLabel";
  std::string text;
  float size = 1;
  void fields(FieldVisitor& v) override { v("text", text); v("size", size); }
};

// A progress ring or bar; the amount is kept within 0..1.
class FillImage : public ComponentT<FillImage> {
 public:
  static constexpr const char* kTypeName = "FillImage";
  void fields(FieldVisitor& v) override { v("fillAmount", fill_); }
  float fillAmount() const { return fill_; }
  void setFillAmount(float f);

 private:
  float fill_ = 0;
};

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
  struct Played { std::string clip; float volume; };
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
  void fields(FieldVisitor& v) override { v("clip", clip); v("volume", volume); }
  void play();
  int playCount() const { return playCount_; }
  // The clips played, oldest first; only the last kHistoryKept, so a long run stays small.
  static constexpr size_t kHistoryKept = 256;
  const std::vector<std::string>& history() const { return history_; }

 private:
  int playCount_ = 0;
  std::vector<std::string> history_;
};

// Input the front end, the autopilot or a test writes once per frame.
class Input {
 public:
  // Non-finite values read as zero; the length is kept within 1.
  void setJoystick(Vec2 d);
  Vec2 joystick() const { return joystick_; }

 private:
  Vec2 joystick_;
};

// The on-screen joystick the player steers with.
class Joystick : public ComponentT<Joystick> {
 public:
  static constexpr const char* kTypeName = "Joystick";
  Vec2 direction() const;
  float Horizontal() const { return direction().x; }
  float Vertical() const { return direction().y; }
};

// How an object is drawn. Shapes: box, cylinder, sphere, capsule, plane, character.
class Visual : public ComponentT<Visual> {
 public:
  static constexpr const char* kTypeName = "Visual";
  std::string shape = "box";
  Vec3 size{1, 1, 1};
  Vec3 color{0.8f, 0.8f, 0.8f};
  Vec3 headColor{0.95f, 0.8f, 0.65f};  // characters
  std::string kind;  // what it is to a player ("money", "receipt", "bus", ...), for the renderer
  void fields(FieldVisitor& v) override {
    v("shape", shape); v("size", size); v("color", color); v("headColor", headColor); v("kind", kind);
  }
};

class Camera : public ComponentT<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";
  float fieldOfView = 50;
  // How the front ends frame the view (the camera's own position stays the game's): an upright
  // screen backs off until it shows at least uprightWidth world units across at the followed
  // target, and aims uprightAhead units further ahead (0: neither); every view leads by `lead`
  // units in the target's walking direction, eased over leadSmoothness seconds.
  float uprightWidth = 0;
  float uprightAhead = 0;
  float lead = 0;
  float leadSmoothness = 0.8f;
  void fields(FieldVisitor& v) override {
    v("fieldOfView", fieldOfView); v("uprightWidth", uprightWidth); v("uprightAhead", uprightAhead);
    v("lead", lead); v("leadSmoothness", leadSmoothness);
  }
};

}  // namespace tt
