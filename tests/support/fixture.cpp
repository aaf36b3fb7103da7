/*
 * Sets up worlds for tests and fills them with common objects. The constructor builds a World from
 * a seed and a platform and hooks its log, so an unknown method call fails the running test. The
 * floor and volume helpers put box colliders on new objects, while restart carries only stored
 * values into a fresh world.
 */
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace tt::test {

TestWorld::TestWorld(uint64_t seed, Platform platform) {
  WorldOptions o;
  o.seed = seed;
  o.platform = platform;
  world_ = std::make_unique<World>(std::move(o));
  // A call by a name nobody defines never happens: a test that makes one fails, naming it.
  world_->log().echo = [](std::string_view line) {
    if (line.find(kUnknownMethodLine) != std::string_view::npos) ADD_FAILURE() << line;
  };
}

GameObject& TestWorld::floor(float halfX, float halfZ) {
  // The box is 1 high, so a centre at -0.5 puts its top at 0.
  GameObject& f = object("Floor", nullptr, {0, -0.5f, 0});
  auto& box = add<BoxCollider>(f);
  box.setSize({halfX * 2, 1, halfZ * 2});
  return f;
}

GameObject& TestWorld::volume(const std::string& name, const std::string& tag, Vec3 pos, Vec3 size,
                              GameObject* parent) {
  GameObject& v = object(name, parent, pos);
  v.tag = tag;
  auto& box = add<BoxCollider>(v);
  box.setTrigger(true);
  box.setSize(size);
  return v;
}

std::unique_ptr<TestWorld> TestWorld::restart(uint64_t seed) const {
  auto next = std::make_unique<TestWorld>(seed, world_->platform());
  for (auto& [key, value] : world_->store().all()) {
    // Each value is written back under its own type, so integers stay integers.
    if (auto* i = std::get_if<int32_t>(&value)) next->store().setInt(key, *i);
    else if (auto* f = std::get_if<float>(&value)) next->store().setFloat(key, *f);
    else next->store().setString(key, std::get<std::string>(value));
  }
  next->store().flush();
  return next;
}

}  // namespace tt::test
