/*
 * Owns the world and turns uneven real time into equal fixed steps. advance() collects time and
 * calls stepOnce() for each step due, so both ways of driving the game run the same sequence.
 * Stepping needs an open session, while the probes and flush() also answer without one.
 */
#include "app/session.h"

#include <algorithm>

#include "core/gamemanager.h"
#include "core/player_controller.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/store.h"
#include "scene/loader.h"

namespace tt::app {

GameSession::~GameSession() {
  if (world_) flush();
}

bool GameSession::open(SessionOptions options) {
  errors_.clear();
  WorldOptions wo;
  wo.seed = options.seed;
  wo.platform = options.platform;
  wo.storeBackend = std::move(options.storeBackend);
  auto world = std::make_unique<World>(std::move(wo));
  if (options.beforeLoad) options.beforeLoad(*world);
  SceneLoadResult r = loadSceneFile(*world, options.scenePath);
  if (!r.ok()) {
    for (const auto& e : r.errors) errors_.push_back(e.text());
    return false;
  }
  // Only a fully loaded world replaces the current one, so a failed open leaves the earlier world
  // in place.
  world_ = std::move(world);
  accumulator_ = 0;
  steps_ = 0;
  return true;
}

void GameSession::close() {
  if (world_) flush();
  world_.reset();
}

void GameSession::stepOnce() {
  // The joystick is fed first so that a driver in beforeStep can overwrite the world's input
  // before the step reads it.
  world_->input().setJoystick(joystick_);
  if (beforeStep) beforeStep();
  world_->step(kStep);
  ++steps_;
}

int GameSession::advance(double realSeconds) {
  if (!(realSeconds > 0)) return 0;  // also rejects NaN
  accumulator_ += std::min(realSeconds, kMaxCatchUp);
  int n = 0;
  // The remainder waits for the next call: 0.04 s runs 2 steps and keeps about 0.0067 s.
  while (accumulator_ >= kStep) {
    stepOnce();
    accumulator_ -= kStep;
    ++n;
  }
  return n;
}

void GameSession::setJoystick(Vec2 direction) { joystick_ = direction; }

bool GameSession::flush() { return world_ ? world_->store().flush() : false; }

const std::string& GameSession::storeError() const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string none;
  return world_ ? world_->store().lastError() : none;
}

bool GameSession::hasPlayer() const { return world_ && world_->findFirstInScene<PlayerController>() != nullptr; }

Vec3 GameSession::playerPosition() const {
  if (!world_) return {};
  auto* p = world_->findFirstInScene<PlayerController>();
  return p ? p->gameObject().position() : Vec3{};
}

int GameSession::wallet() const { return world_ ? world_->store().getInt(kWalletKey, 0) : 0; }

}  // namespace tt::app
