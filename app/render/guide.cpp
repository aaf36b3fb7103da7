#include "app/render/guide.h"

#include "core/gamemanager.h"
#include "core/player_controller.h"
#include "host/frontend.h"
#include "host/store.h"
#include "host/world.h"

namespace tt::app {

namespace {

constexpr int kLookFrames = 12;   // five looks a second at 60 frames
constexpr float kDoingIt = 0.9f;  // this close to the spot the player is inside its zone
constexpr int kDefaultHideAfter = 3;
// The next passenger in a queue takes a moment to step up to the counter: the arrow stays on the
// counter meanwhile instead of flicking to a stop and back.
constexpr double kStepUpSeconds = 2.5;

bool busyCounter(const TownView& view, ObjectId id) {
  for (const Place& p : view.places)
    if (p.kind == StepKind::Counter && p.id == id && p.waiting > 0) return true;
  return false;
}

}  // namespace

int purchasesMade(const World& world) {
  int n = 0;
  for (const auto& [key, value] : world.store().all())
    if (key.size() > 8 && key.compare(key.size() - 8, 8, "Unlocked") == 0) ++n;
  return n;
}

void Guide::update(World& world) {
  if (world_ != &world) {  // a new world (start over): look at once
    world_ = &world;
    reader_ = std::make_unique<TownReader>(world);
    const auto* settings = world.findFirstInScene<GuideSettings>();
    hideAfter_ = settings ? settings->hideAfterPurchases : kDefaultHideAfter;
    counters_ = counterZones(world);
    frame_ = 0;
  }
  const auto* player = world.findFirstInScene<PlayerController>();
  if (!player) {
    visible_ = false;
    return;
  }
  Vec3 at = player->gameObject().position();
  if (frame_++ % kLookFrames == 0) {
    purchases_ = purchasesMade(world);
    view_ = reader_->look();
    Step next = nextStep(view_, world.store().getInt(kWalletKey, 0), at, counters_);
    double now = world.time();
    if (next.kind == StepKind::Counter && busyCounter(view_, next.id)) counterBusy_ = now;
    bool steppingUp = step_.kind == StepKind::Counter && next.id != step_.id && now - counterBusy_ < kStepUpSeconds;
    if (!steppingUp) step_ = next;
  }
  // Money vanishes when picked up: no arrow over empty floor until the next look.
  bool gone = step_.kind == StepKind::Money && !world.get(step_.id);
  Vec3 d = step_.spot - at;
  bool there = d.x * d.x + d.z * d.z < kDoingIt * kDoingIt;
  visible_ = purchases_ < hideAfter_ && step_.kind != StepKind::None && !gone && !there;
}

}  // namespace tt::app
