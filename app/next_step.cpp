#include "app/next_step.h"

#include <map>
#include <string_view>

#include "buypoints/bus_stop.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/customer.h"
#include "host/physics.h"
#include "host/spline.h"
#include "host/store.h"
#include "host/world.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

namespace tt::app {

namespace {

constexpr float kQueueReach = 12;     // a queue this close to a counter is that counter's
constexpr float kStopQueueReach = 5;  // stops stand closer together than counters

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Where to stand in a volume: the middle of its first collider, or the object itself.
Vec3 centreOf(const GameObject& o) {
  if (Collider* c = o.getComponent<Collider>()) {
    Aabb b = c->worldBounds();
    return (b.min + b.max) * 0.5f;
  }
  return o.position();
}

bool participates(const GameObject& o) {
  Collider* c = o.getComponent<Collider>();
  return c && c->participates();
}

GameObject* childTagged(const GameObject& o, std::string_view tag) {
  for (int i = 0; i < o.childCount(); ++i)
    if (GameObject* c = o.child(i); c && c->tag == tag && c->activeInHierarchy()) return c;
  return nullptr;
}

// What a staged buy point or bus stop still asks for its current stage, or 0 when it is done.
template <class T>
int stagedOwed(const Store& s, const T& b, int finalStage) {
  int stage = s.getInt(prefixKey("Currentobject", b.unlockobject), 0);
  if (stage < 0 || stage >= finalStage || stage >= int(b.sr_number.size()) || stage >= int(b.purchaseAmount.size()))
    return 0;
  return s.getInt(numberKey(b.sr_number[stage], "PurchaseAmount"), b.purchaseAmount[stage]);
}

bool hasFollower(const GameObject& o) {
  SplineFollower* f = o.getComponent<SplineFollower>();
  return f && f->alive();
}

const char* stopSpotTag(const GameObject& stop) {
  if (stop.getComponent<BusStops>()) return "Playerposatbusstop";
  if (stop.getComponent<BusStops2>()) return "Playerbusstop2";
  return "Playerbusstop3";
}

constexpr std::string_view kBuyTags[] = {"Simplelab_buypoint", "Simplelab_buypoint2", "Simplelab_buypoints3",
                                         "NewWorld_buypoint", "Disscusion_buypoint", "Staged_buypoint", "BuyPoint"};
// The counters' service zone first, then the stops' pay spots.
constexpr std::string_view kSpotTags[] = {"Table_holder", "Playerposatbusstop", "Playerbusstop2", "Playerbusstop3"};

}  // namespace

bool isZoneTag(std::string_view tag) {
  for (std::string_view t : kBuyTags)
    if (t == tag) return true;
  for (std::string_view t : kSpotTags)
    if (t == tag) return true;
  return false;
}

TownView TownReader::look() {
  TownView view;
  std::vector<Place>& seen = view.places;
  const Store& store = world_.store();
  std::map<uint64_t, size_t> byObject;  // counter or stop object -> index in seen
  struct Queued {
    StepKind kind;
    Vec3 at;
    ObjectId customer;
  };
  std::vector<Queued> queued;  // customers on their way to a counter or stop
  auto waitAt = [&](GameObject* place, StepKind kind, const char* spotTag, ObjectId customer) {
    if (!place) return;
    auto [it, fresh] = byObject.try_emplace(keyOf(place->id()), seen.size());
    if (fresh) {
      GameObject* spot = childTagged(*place, spotTag);
      if (!spot) {
        byObject.erase(it);
        return;
      }
      seen.push_back({kind, place->id(), centreOf(*spot), 0, 0, {}});
    }
    ++seen[it->second].waiting;
    seen[it->second].who.push_back(keyOf(customer));
  };
  auto counterCustomer = [&](auto* c) {
    if (!c) return;
    if (c->cs == Customerstate::first_state && c->counterother && !c->waitingForSeat())
      waitAt(c->counterother.get(), StepKind::Counter, "Table_holder", c->gameObject().id());
    else if (c->Busstopposother && hasFollower(c->gameObject()))
      waitAt(c->Busstopposother.get(), StepKind::Stop, stopSpotTag(*c->Busstopposother.get()), c->gameObject().id());
    else if (c->cs == Customerstate::first_state && !c->counterother)
      queued.push_back({StepKind::Counter, c->gameObject().position(), c->gameObject().id()});
    else if (c->counterother && !c->Busstopposother && hasFollower(c->gameObject()))
      queued.push_back({StepKind::Stop, c->gameObject().position(), c->gameObject().id()});  // receipt in hand, on the way
  };
  auto roomCustomer = [&](auto* c) {
    if (c && c->counterother && !c->agentwait)
      waitAt(c->counterother.get(), StepKind::Counter, "Table_holder", c->gameObject().id());
    else if (c && !c->counterother)
      queued.push_back({StepKind::Counter, c->gameObject().position(), c->gameObject().id()});
  };
  auto buyZone = [&](GameObject& zone, int owed) {
    if (owed > 0 && participates(zone)) seen.push_back({StepKind::Buy, zone.id(), centreOf(zone), 0, owed, {}});
  };

  world_.forEachActiveInScene([&](GameObject& o) {
    std::string_view tag = o.tag;
    if (tag == "Money") {
      if (participates(o)) seen.push_back({StepKind::Money, o.id(), o.position(), 0, 0, {}});
      return true;
    }
    if (tag == "Simplelab_buypoint") {
      if (auto* b = o.getComponent<Simple_Buypoints>()) buyZone(o, b->purchaseAmount);
    } else if (tag == "Simplelab_buypoint2") {
      if (auto* b = o.getComponent<Simple_Buypoints2>()) buyZone(o, b->purchaseAmount);
    } else if (tag == "Simplelab_buypoints3") {
      if (auto* b = o.getComponent<Simple_Buypoints3>()) buyZone(o, b->purchaseAmount);
    } else if (tag == "NewWorld_buypoint") {
      if (auto* b = o.getComponent<Newworld_buypoint>()) buyZone(o, b->purchaseAmount);
    } else if (tag == "Disscusion_buypoint") {
      if (auto* b = o.getComponent<Disscusion_buypoints>()) buyZone(o, b->purchaseAmount);
    } else if (tag == "Staged_buypoint") {
      if (auto* b = o.getComponent<Buypoints>()) buyZone(o, stagedOwed(store, *b, Buypoints::kFinalStage));
    } else if (tag == "BuyPoint") {
      GameObject* stop = o.parent();
      if (auto* b = stop ? stop->getComponent<BusStops>() : nullptr)
        buyZone(o, stagedOwed(store, *b, BusStops::kFinalStage));
    }
    for (ComponentId cid : o.componentIds()) {
      Component* c = world_.get(cid);
      switch (kinds_.of(c)) {
        case Kind::Customer1: counterCustomer(static_cast<Customer*>(c)); break;
        case Kind::Customer2: counterCustomer(static_cast<Customer2*>(c)); break;
        case Kind::Customer3: counterCustomer(static_cast<Customer3*>(c)); break;
        case Kind::GameRoomCustomer: roomCustomer(static_cast<customerRoom2*>(c)); break;
        case Kind::DiscussionCustomer: roomCustomer(static_cast<Disscusion_customer*>(c)); break;
        default: break;
      }
    }
    return true;
  });

  // Those queueing close behind a counter or stop where someone waits count there too, so that a
  // visit serves the whole queue.
  for (const Queued& q : queued) {
    Place* best = nullptr;
    for (Place& t : seen)
      if (t.kind == q.kind && (!best || distance(flat(q.at), flat(t.spot)) < distance(flat(q.at), flat(best->spot))))
        best = &t;
    if (best && distance(flat(q.at), flat(best->spot)) < (q.kind == StepKind::Counter ? kQueueReach : kStopQueueReach)) {
      ++best->waiting;
      best->who.push_back(keyOf(q.customer));
    }
    view.queued.push_back(keyOf(q.customer));
  }
  return view;
}

std::vector<Place> counterZones(const World& world) {
  std::vector<Place> out;
  world.forEachActiveInScene([&](GameObject& o) {
    if (o.tag == "Table_holder" && participates(o) && o.parent())
      out.push_back({StepKind::Counter, o.parent()->id(), centreOf(o), 0, 0, {}});
    return true;
  });
  return out;
}

std::vector<Place> floorZones(const World& world) {
  std::vector<Place> out;
  world.forEachActiveInScene([&](GameObject& o) {
    if (!isZoneTag(o.tag) || !participates(o)) return true;
    StepKind kind = o.tag == kSpotTags[0] ? StepKind::Counter : StepKind::Buy;
    for (std::string_view t : kSpotTags)
      if (t == o.tag && t != kSpotTags[0]) kind = StepKind::Stop;
    out.push_back({kind, o.id(), centreOf(o), 0, 0, {}});
    return true;
  });
  return out;
}

Step nextStep(const TownView& view, int32_t wallet, Vec3 player, const std::vector<Place>& counters) {
  auto nearest = [&](const std::vector<Place>& places, StepKind kind, bool needWaiting) -> const Place* {
    const Place* best = nullptr;
    for (const Place& p : places)
      if (p.kind == kind && (!needWaiting || p.waiting > 0) &&
          (!best || distance(flat(player), flat(p.spot)) < distance(flat(player), flat(best->spot))))
        best = &p;
    return best;
  };
  const Place* pick = nearest(view.places, StepKind::Counter, true);
  if (!pick) pick = nearest(view.places, StepKind::Stop, true);
  if (!pick) pick = nearest(view.places, StepKind::Money, false);
  if (!pick) {
    for (const Place& p : view.places)
      if (p.kind == StepKind::Buy && p.owed <= wallet && (!pick || p.owed < pick->owed)) pick = &p;
  }
  if (!pick) pick = nearest(counters, StepKind::Counter, false);
  return pick ? Step{pick->kind, pick->id, pick->spot} : Step{};
}

}  // namespace tt::app
