#include "core/playermanager.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/animation_names.h"
#include "core/counter.h"
#include "core/gamemanager.h"
#include "core/player_zones.h"
#include "core/tags.h"
#include "host/object.h"
#include "host/store.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

namespace {

template <class T>
T* onParent(const GameObject& o) {
  GameObject* p = o.parent();
  return p ? p->getComponent<T>() : nullptr;
}

// Buy point zones: every kind starts paying on enter and stops on leaving. Most carry their buy
// point on the zone itself; a bus stop's zone is a child of the stop. The digital lab's staged
// zone and the discussion room's zone pay like the others, so the player can buy them by standing
// on them.
void setSpending(const GameObject& zone, bool start) {
  SpendZone* s = spendZoneAt(zone);
  if (!s) return;
  if (start) s->StartSpend();
  else s->StopSpend();
}

// The player's spot at a bus stop, a child of the stop.
void setAtBusStop(const GameObject& spot, bool present) {
  if (WaitingSpot* w = waitingSpotAt(spot)) w->setPlayerPresent(present);
}

}  // namespace

void Playermanager::awake() { world().registerSingleInstance(*this); }

void Playermanager::start() { hold = false; }

void Playermanager::update() { hold = gameObject().childCount() > kPermanentChildren; }

void Playermanager::collect(GameObject& money) {
  // Retagged first so the item is collected once, even if the player touches it again mid-flight.
  money.tag = tags::Untagged;
  ObjectRef item = money.ref();
  World* w = &world();
  // Flies to where the player stands now; only the landing credits the wallet.
  tweens().move(money, gameObject().position(), cashCollectAnimDuration, [item, w] {
    w->destroy(item.get());
    Store& s = w->store();
    // Stops at the 32-bit maximum: wrapping would save a negative wallet.
    int64_t sum = int64_t(s.getInt(kWalletKey, 0)) + kMoneyValue;
    s.setInt(kWalletKey, int32_t(std::min<int64_t>(sum, INT32_MAX)));
  });
}

void Playermanager::setAtCounter(const GameObject& zone, bool present) {
  if (auto* c = onParent<Counter>(zone)) c->isplayerStay = present;
  if (auto* a = animplayer.get()) a->setBool(anim_param::Typing, present);
}

void Playermanager::onTriggerEnter(GameObject& other) {
  if (other.tag == tags::Money) collect(other);
  setSpending(other, true);
}

void Playermanager::onTriggerStay(GameObject& other) {
  setAtBusStop(other, true);
  if (other.tag == tags::Table_holder) setAtCounter(other, true);
}

void Playermanager::onTriggerExit(GameObject& other) {
  if (other.tag == tags::Table_holder) setAtCounter(other, false);
  setAtBusStop(other, false);
  setSpending(other, false);
}

}  // namespace tt
