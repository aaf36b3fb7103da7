#include "app/render/presentation.h"

#include <cmath>
#include <functional>

#include "app/render/front_sounds.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/gamemanager.h"
#include "core/player_controller.h"
#include "host/frontend.h"
#include "host/store.h"
#include "host/world.h"

namespace tt::app {

namespace {

constexpr double kPickupRunGap = 0.5;   // pickups closer than this climb the scale
constexpr double kPickupBuzzGap = 0.3;  // vibration on pickups at most this often
constexpr int kPickupBuzzMs = 12;
constexpr int kPurchaseBuzzMs = 45;
constexpr double kPayingLinger = 0.15;  // between two ticks of a buy point it is still paying
constexpr float kOnZone = 2.0f;         // a buy point this close to the player is the one it pays
constexpr float kRevealFar = 9;         // nearer than this the new thing is in view already

float flatDistance(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.z * d.z);
}

// The middle of what a subtree shows (its visible parts), or its own position.
Vec3 shownCentre(const GameObject& root) {
  Vec3 sum{};
  int n = 0;
  std::function<void(const GameObject&)> visit = [&](const GameObject& o) {
    if (o.getComponent<Visual>()) sum = sum + o.position(), ++n;
    for (int i = 0; i < o.childCount(); ++i)
      if (const GameObject* c = o.child(i)) visit(*c);
  };
  visit(root);
  return n ? sum / float(n) : root.position();
}

// What a buy point will show once paid: the object it unlocks (for a staged one, the next stage).
GameObject* unlockedBy(const World& world, const GameObject& zone) {
  if (auto* b = zone.getComponent<Simple_Buypoints>()) return b->objecttounlock.get();
  if (auto* b = zone.getComponent<Simple_Buypoints2>()) return b->objecttounlock.get();
  if (auto* b = zone.getComponent<Simple_Buypoints3>()) return b->objecttounlock.get();
  if (auto* b = zone.getComponent<Newworld_buypoint>()) return b->objecttounlock.get();
  if (auto* b = zone.getComponent<Disscusion_buypoints>()) return b->objecttounlock.get();
  if (auto* b = zone.getComponent<Buypoints>()) {
    int stage = world.store().getInt(prefixKey("Currentobject", b->unlockobject), 0);
    if (stage >= 0 && stage + 1 < int(b->objecttounlock.size())) return b->objecttounlock[size_t(stage + 1)].get();
  }
  return nullptr;  // a stop's upgrade shows at the stop, where the player stands
}

}  // namespace

void Presentation::touched() { skip_ = true; }

void Presentation::update(World& world) {
  if (world_ != &world) {
    world_ = &world;
    *this = Presentation{};
    world_ = &world;
  }
  double now = world.time();
  sounds_.clear();
  vibrateMs_ = 0;
  const Happened& h = happenings_.update(world);
  guide_.update(world);

  const auto* player = world.findFirstInScene<PlayerController>();
  Vec3 at = player ? player->gameObject().position() : Vec3{};
  if (h.paid > 0) lastPaid_ = now;
  const Place* zone = nullptr;
  for (const Place& p : guide_.view().places)
    if (p.kind == StepKind::Buy && flatDistance(p.spot, at) < kOnZone &&
        (!zone || flatDistance(p.spot, at) < flatDistance(zone->spot, at)))
      zone = &p;
  bool paying = zone && now - lastPaid_ < kPayingLinger;
  // A zone bought may be gone at once: remember what the one stood on will show.
  if (zone)
    if (GameObject* z = world.get(zone->id)) {
      GameObject* shows = unlockedBy(world, *z);
      standingOnShows_ = shows ? shows->id() : ObjectId{};
    }
  stack_.update(now, world.store().getInt(kWalletKey, 0), paying, zone ? zone->spot : Vec3{});

  cueSounds(h, now);
  if (h.purchases > 0) startReveal(world, now);
  if (skip_) reveal_.skip(now);
  skip_ = false;
  reveal_.update(now);
}

void Presentation::cueSounds(const Happened& h, double now) {
  if (h.pickups > 1) {
    sounds_.push_back(sounds::kPickupRun);
  } else if (h.pickups == 1) {
    pickupStep_ = now - lastPickup_ < kPickupRunGap ? pickupStep_ + 1 : 0;
    sounds_.push_back(sounds::pickupStep(pickupStep_));
  }
  if (h.pickups > 0) {
    lastPickup_ = now;
    if (now - lastPickupBuzz_ >= kPickupBuzzGap) vibrateMs_ = kPickupBuzzMs, lastPickupBuzz_ = now;
  }
  if (h.paid > 0) sounds_.push_back(sounds::kTick);
  if (h.purchases > 0) sounds_.push_back(sounds::kChime), vibrateMs_ = kPurchaseBuzzMs;
  if (h.receipts > 0) sounds_.push_back(sounds::kReceipt);
  if (h.boardings > 0) sounds_.push_back(sounds::kBoard);
  if (h.busArrivals > 0) sounds_.push_back(sounds::kBusIn);
  if (h.busDepartures > 0) sounds_.push_back(sounds::kBusOut);
}

void Presentation::startReveal(World& world, double now) {
  const auto* player = world.findFirstInScene<PlayerController>();
  if (!player) return;
  Vec3 at = player->gameObject().position();
  GameObject* shown = world.get(standingOnShows_);
  if (!shown || !shown->activeInHierarchy()) return;
  Vec3 centre = shownCentre(*shown);
  if (flatDistance(centre, at) < kRevealFar) return;
  reveal_.start(now, shown->id(), {centre.x - at.x, 0, centre.z - at.z});
}

}  // namespace tt::app
