// A small world for tests: build a scene in a few lines, then advance game time at 60 frames per
// second and look at what a player would see.
#pragma once
#include <cmath>
#include <memory>
#include <string>

#include "host/frontend.h"
#include "host/physics.h"
#include "host/services.h"
#include "host/store.h"
#include "host/world.h"

namespace tt::test {

class TestWorld {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  explicit TestWorld(uint64_t seed = 1, Platform platform = Platform::Desktop);

  World& world() { return *world_; }
  Store& store() { return world_->store(); }
  Log& log() { return world_->log(); }
  double time() const { return world_->time(); }

  void frame() { world_->step(kFrame); }
  // Runs round(seconds * 60) frames.
  void advance(double seconds) {
    long n = std::lround(seconds / kFrame);
    for (long i = 0; i < n; ++i) frame();
  }
  // Runs frames until pred() holds or `limit` seconds pass; returns whether it held.
  template <class Pred>
  bool advanceUntil(Pred pred, double limit) {
    long n = std::lround(limit / kFrame);
    for (long i = 0; i < n; ++i) {
      if (pred()) return true;
      frame();
    }
    return pred();
  }

  GameObject& object(const std::string& name, GameObject* parent = nullptr, Vec3 localPos = {}) {
    GameObject& o = world_->createObject(name, parent);
    o.setLocalPosition(localPos);
    return o;
  }
  GameObject& templ(const std::string& name, GameObject* parent = nullptr) {
    return world_->createTemplate(name, parent);
  }
  template <class T>
  T& add(GameObject& o) {
    return world_->addComponent<T>(o);
  }

  // A static solid floor of the given half extents, top face at y = 0.
  GameObject& floor(float halfX = 50, float halfZ = 50);
  // A trigger box volume with a tag.
  GameObject& volume(const std::string& name, const std::string& tag, Vec3 pos, Vec3 size,
                     GameObject* parent = nullptr);

  // The next run of the game: a new world whose store holds what this one stored.
  std::unique_ptr<TestWorld> restart(uint64_t seed = 1) const;

 private:
  std::unique_ptr<World> world_;
};

}  // namespace tt::test
