// One running game: the loaded scene, its progress store, fixed 1/60 s steps (driven by real frame
// time in the window and the page, one per frame in the sim), the joystick, and small probes the
// tests read. The window, the page and the headless sim all run their town through it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/math.h"
#include "host/world.h"

namespace tt::app {

struct SessionOptions {
  std::string scenePath;                       // scene file to load
  std::unique_ptr<StoreBackend> storeBackend;  // null: in memory (nothing survives the run)
  Platform platform = Platform::Desktop;
  uint64_t seed = 1;
  // Runs on the new world before the scene loads, so that a tracer sees the loading's writes too.
  std::function<void(World&)> beforeLoad = nullptr;
};

class GameSession {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  // Real time beyond this per call is dropped, so a stall (debugger, hidden tab) does not make the
  // game race to catch up.
  static constexpr double kMaxCatchUp = 0.25;

  GameSession() = default;
  ~GameSession();  // flushes the store

  // Loads the scene into a fresh world. On failure returns false and errors() says where and what;
  // the store is not touched.
  bool open(SessionOptions options);
  const std::vector<std::string>& errors() const { return errors_; }
  bool isOpen() const { return world_ != nullptr; }
  // Saves what changed and closes the town and its save (before the save file is moved, say).
  void close();

  // Feeds real elapsed seconds; runs as many fixed steps as are due. Returns the steps run.
  int advance(double realSeconds);
  // Runs exactly one fixed step (tests, --frames).
  void stepOnce();

  // The thumb-stick / keyboard direction: x right, y forward (away from the camera); length <= 1.
  void setJoystick(Vec2 direction);
  // Runs before every step, after the joystick is fed: a driver such as the autopilot may steer
  // in the player's place.
  std::function<void()> beforeStep;

  // Writes what changed to the save now (focus loss, page hidden, exit). False: see storeError().
  bool flush();
  const std::string& storeError() const;

  World& world() { return *world_; }
  const World& world() const { return *world_; }

  // ---- probes for tests ----------------------------------------------------------------------
  bool hasPlayer() const;
  Vec3 playerPosition() const;  // zero without a player
  int wallet() const;           // the stored wallet ("totaldollar")
  uint64_t steps() const { return steps_; }

 private:
  std::unique_ptr<World> world_;
  std::vector<std::string> errors_;
  double accumulator_ = 0;
  uint64_t steps_ = 0;
  Vec2 joystick_{};
};

}  // namespace tt::app
