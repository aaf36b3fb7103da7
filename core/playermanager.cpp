#include "core/playermanager.h"

#include <string_view>

#include "buypoints/bus_stop.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/counter.h"
#include "core/gamemanager.h"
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

template <class T>
void spend(T* buypoint, bool start) {
  if (!buypoint) return;
  if (start) buypoint->StartSpend();
  else buypoint->StopSpend();
}

// Buy point zones: every kind starts paying on enter and stops on leaving. Most carry their buy
// point on the zone itself; a bus stop's zone is a child of the stop.
void setSpending(const GameObject& zone, bool start) {
  std::string_view tag = zone.tag;
  if (tag == "Simplelab_buypoint") spend(zone.getComponent<Simple_Buypoints>(), start);
  else if (tag == "Simplelab_buypoint2") spend(zone.getComponent<Simple_Buypoints2>(), start);
  else if (tag == "Simplelab_buypoints3") spend(zone.getComponent<Simple_Buypoints3>(), start);
  else if (tag == "BuyPoint") spend(onParent<BusStops>(zone), start);
  else if (tag == "NewWorld_buypoint") spend(zone.getComponent<Newworld_buypoint>(), start);
  // The digital lab's staged zone and the discussion room's zone pay like the others, so the
  // player can buy them by standing on them.
  else if (tag == "Staged_buypoint") spend(zone.getComponent<Buypoints>(), start);
  else if (tag == "Disscusion_buypoint") spend(zone.getComponent<Disscusion_buypoints>(), start);
}

// The player's spot at a bus stop, a child of the stop.
void setAtBusStop(const GameObject& spot, bool present) {
  std::string_view tag = spot.tag;
  if (tag == "Playerposatbusstop") {
    if (auto* s = onParent<BusStops>(spot)) s->isplayerStay = present;
  } else if (tag == "Playerbusstop2") {
    if (auto* s = onParent<BusStops2>(spot)) s->isplayerStay = present;
  } else if (tag == "Playerbusstop3") {
    if (auto* s = onParent<BusStops3>(spot)) s->isplayerStay = present;
  }
}

}  // namespace

void Playermanager::awake() { world().registerSingleInstance(*this); }

void Playermanager::start() { hold = false; }

void Playermanager::update() { hold = gameObject().childCount() > kPermanentChildren; }

void Playermanager::collect(GameObject& money) {
  // Retagged first so the item is collected once, even if the player touches it again mid-flight.
  money.tag = "Untagged";
  ObjectRef item = money.ref();
  World* w = &world();
  // Flies to where the player stands now; only the landing credits the wallet.
  tweens().move(money, gameObject().position(), cashCollectAnimDuration, [item, w] {
    w->destroy(item.get());
    Store& s = w->store();
    s.setInt(kWalletKey, s.getInt(kWalletKey, 0) + kMoneyValue);
  });
}

void Playermanager::setAtCounter(const GameObject& zone, bool present) {
  if (auto* c = onParent<Counter>(zone)) c->isplayerStay = present;
  if (auto* a = animplayer.get()) a->setBool("Typing", present);
}

void Playermanager::onTriggerEnter(GameObject& other) {
  if (other.tag == "Money") collect(other);
  setSpending(other, true);
}

void Playermanager::onTriggerStay(GameObject& other) {
  setAtBusStop(other, true);
  if (other.tag == "Table_holder") setAtCounter(other, true);
}

void Playermanager::onTriggerExit(GameObject& other) {
  if (other.tag == "Table_holder") setAtCounter(other, false);
  setAtBusStop(other, false);
  setSpending(other, false);
}

}  // namespace tt
