/*
 * Builds a view of the town from the live scene and picks one step from it. look() walks the scene
 * when one of three world versions has changed since the last walk; otherwise readMet() goes over
 * the recorded entries and reads tags, colliders and customer state afresh through their ids.
 * nextStep() works from its arguments alone, so the same view, wallet and position give the same
 * step. counterZones() and floorZones() make their own walks and do not touch the reader's
 * records.
 */
#include "app/next_step.h"

#include <map>
#include <string_view>

#include "busline/bus_stop.h"
#include "busline/customer.h"
#include "core/player_zones.h"
#include "core/tags.h"
#include "host/physics.h"
#include "host/spline.h"
#include "host/store.h"
#include "host/world.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

namespace tt::app {

namespace {

constexpr float kQueueReach = 18;     // a queue this close to a counter is that counter's (rooms spawn 13 to 16 away)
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

// An object without a collider does not participate, so money or a zone lacking one stays out of
// the view.
bool participates(const GameObject& o) {
  Collider* c = o.getComponent<Collider>();
  return c && c->participates();
}

// Looks at direct children only and takes the first active match in child order; null when there
// is none.
GameObject* childTagged(const GameObject& o, std::string_view tag) {
  for (int i = 0; i < o.childCount(); ++i)
    if (GameObject* c = o.child(i); c && c->tag == tag && c->activeInHierarchy()) return c;
  return nullptr;
}

// The customers whose state the look reads (see the switch in readMet).
bool readsCustomer(Kind k) {
  return k == Kind::Customer1 || k == Kind::Customer2 || k == Kind::Customer3 || k == Kind::GameRoomCustomer ||
         k == Kind::DiscussionCustomer;
}

// A follower that is no longer alive counts as none. counterCustomer asks this before it places a
// customer at a stop or on the way to one.
bool hasFollower(const GameObject& o) {
  SplineFollower* f = o.getComponent<SplineFollower>();
  return f && f->alive();
}

// A stop without a waiting spot component falls back to the Playerbusstop3 tag.
const char* stopSpotTag(const GameObject& stop) {
  WaitingSpot* w = waitingSpotOf(stop);
  return w ? w->spotTag() : tags::Playerbusstop3;
}

constexpr std::string_view kBuyTags[] = {tags::Simplelab_buypoint,
                                         tags::Simplelab_buypoint2,
                                         tags::Simplelab_buypoints3,
                                         tags::NewWorld_buypoint,
                                         tags::Disscusion_buypoint,
                                         tags::Staged_buypoint,
                                         tags::BuyPoint};
// The counters' service zone first, then the stops' pay spots.
constexpr std::string_view kSpotTags[] = {tags::Table_holder, tags::Playerposatbusstop, tags::Playerbusstop2,
                                          tags::Playerbusstop3};

}  // namespace

bool isZoneTag(std::string_view tag) {
  for (std::string_view t : kBuyTags)
    if (t == tag) return true;
  for (std::string_view t : kSpotTags)
    if (t == tag) return true;
  return false;
}

// Every object the walk visits, in its order, with what may make it count: the spend zones on
// it and on its parent, and its customer components. Only a tag can change what these read
// without a new walk (collected money is retagged), so tags are read on every look.
void TownReader::walkScene() {
  // The slot tables are not cleared with these lists. An entry there counts only while its stamp
  // equals walks_, so raising the counter voids the stamps of earlier walks at once.
  met_.clear();
  metZones_.clear();
  metCustomers_.clear();
  ++walks_;
  world_.visitActiveInScene([&](GameObject& o) {
    // Ranges are half-open and start where the shared lists end now; their ends are set after the
    // component loop. With 3 zones already listed, an object carrying 2 more gets zones 3 to 5,
    // the 5 excluded.
    Met m{o.id(), uint32_t(metZones_.size()), 0, -1, uint32_t(metCustomers_.size()), 0};
    for (ComponentId cid : o.componentIds()) {
      Component* c = world_.get(cid);
      if (!c) continue;
      const KindCache::Traits& t = kinds_.traitsOf(*c);
      if (readsCustomer(t.kind)) metCustomers_.push_back({cid, t.kind});
      // The cast is done once per walk, and later looks reuse the pointer.
      if (t.spendZone) metZones_.push_back({cid, dynamic_cast<SpendZone*>(c)});
    }
    m.zonesEnd = uint32_t(metZones_.size());
    m.customersEnd = uint32_t(metCustomers_.size());
    // A child is visited after its parent, in the same walk.
    if (const GameObject* p = o.parent();
        p && p->id().index < walkOfSlot_.size() && walkOfSlot_[p->id().index] == walks_) {
      const Met& pm = met_[metOfSlot_[p->id().index]];
      // A parent without spend zones is not linked, so parentMet at -1 lets readMet skip the zone
      // lookup for its children.
      if (pm.zonesBegin != pm.zonesEnd) m.parentMet = int32_t(metOfSlot_[p->id().index]);
    }
    uint32_t slot = o.id().index;
    if (slot >= walkOfSlot_.size()) {
      // New slots are stamped 0, which never looks like a visit because walks_ is at least 1 here.
      walkOfSlot_.resize(slot + 1, 0);
      metOfSlot_.resize(slot + 1, 0);
    }
    walkOfSlot_[slot] = walks_;
    metOfSlot_[slot] = uint32_t(met_.size());
    met_.push_back(m);
    return true;
  });
  // These versions describe the scene just recorded; look() compares them to decide whether the
  // records still hold.
  metTree_ = world_.treeVersion();
  metActive_ = world_.activeVersion();
  metListeners_ = world_.listenersVersion();
}

// spendZoneAt(o), answered from the zones the walk met: the object's own first, then
// its parent's.
SpendZone* TownReader::spendZoneFor(const GameObject& o, const Met& m) const {
  // An object's own zone counts only when zoneIsChild() is false, and its parent's only when it is
  // true, so a zone that belongs on a child is not reported on its holder. In both loops the id is
  // resolved before the stored pointer is used, because that pointer is good only while the
  // component lives.
  if (std::string_view(o.tag) == kUntagged) return nullptr;
  for (uint32_t k = m.zonesBegin; k < m.zonesEnd; ++k)
    if (SpendZone* s = metZones_[k].zone; world_.get(metZones_[k].id) && !s->zoneIsChild() && o.tag == s->zoneTag())
      return s;
  if (m.parentMet < 0) return nullptr;
  const Met& p = met_[size_t(m.parentMet)];
  for (uint32_t k = p.zonesBegin; k < p.zonesEnd; ++k)
    if (SpendZone* s = metZones_[k].zone; world_.get(metZones_[k].id) && s->zoneIsChild() && o.tag == s->zoneTag())
      return s;
  return nullptr;
}

TownView TownReader::look() {
  if (metTree_ != world_.treeVersion() || metActive_ != world_.activeVersion() ||
      metListeners_ != world_.listenersVersion())
    walkScene();
  TownView view;
  // readMet may have added places before it met a missing object, so the view is emptied before
  // the second read; otherwise those places would appear twice.
  if (!readMet(view)) {
    walkScene();
    view = {};
    readMet(view);
  }
  return view;
}

// Customers tied to a place create it or raise its count as they are met. Those still on their way
// are held in `queued` until the loop ends, because the place they belong to may come later in
// scene order.
bool TownReader::readMet(TownView& view) {
  std::vector<Place>& seen = view.places;
  std::map<uint64_t, size_t> byObject;  // counter or stop object -> index in seen
  struct Queued {
    StepKind kind;
    Vec3 at;
    ObjectId customer;
  };
  std::vector<Queued> queued;  // customers on their way to a counter or stop
  auto waitAt = [&](GameObject* place, StepKind kind, const char* spotTag, ObjectId customer) {
    if (!place) return;
    // The index is reserved before the place exists: with 4 places seen, a new counter gets 4, the
    // position push_back then fills. If the place has no active spot, the entry must go again, or
    // the next customer would index a place that was never added.
    auto [it, fresh] = byObject.try_emplace(place->id().key(), seen.size());
    if (fresh) {
      GameObject* spot = childTagged(*place, spotTag);
      if (!spot) {
        byObject.erase(it);
        return;
      }
      seen.push_back({kind, place->id(), centreOf(*spot), 0, 0, {}});
    }
    ++seen[it->second].waiting;
    seen[it->second].who.push_back(customer.key());
  };
  // The first matching branch wins, so the order matters: being served at a counter comes before
  // standing at a stop, and both come before being on the way. A customer waiting for a seat is
  // not counted at the counter, but a later branch may still take it.
  auto counterCustomer = [&](auto* c) {
    if (c->cs == Customerstate::first_state && c->counterother && !c->waitingForSeat())
      waitAt(c->counterother.get(), StepKind::Counter, tags::Table_holder, c->gameObject().id());
    else if (c->Busstopposother && hasFollower(c->gameObject()))
      waitAt(c->Busstopposother.get(), StepKind::Stop, stopSpotTag(*c->Busstopposother.get()), c->gameObject().id());
    else if (c->cs == Customerstate::first_state && !c->counterother)
      queued.push_back({StepKind::Counter, c->gameObject().position(), c->gameObject().id()});
    else if (c->counterother && !c->Busstopposother && hasFollower(c->gameObject()))
      queued.push_back(
          {StepKind::Stop, c->gameObject().position(), c->gameObject().id()});  // receipt in hand, on the way
  };
  // A room customer with a counter and agentwait set adds nothing: it is neither waiting there nor
  // queued.
  auto roomCustomer = [&](auto* c) {
    if (c->counterother && !c->agentwait)
      waitAt(c->counterother.get(), StepKind::Counter, tags::Table_holder, c->gameObject().id());
    else if (!c->counterother) queued.push_back({StepKind::Counter, c->gameObject().position(), c->gameObject().id()});
  };
  auto buyZone = [&](GameObject& zone, int owed) {
    if (owed > 0 && participates(zone)) seen.push_back({StepKind::Buy, zone.id(), centreOf(zone), 0, owed, {}});
  };

  for (const Met& m : met_) {
    GameObject* found = world_.get(m.object);
    if (!found) return false;
    GameObject& o = *found;
    // The tag is read now, not at the walk, so collected money drops out without a new walk. Money
    // is not examined for zones or customers.
    if (std::string_view(o.tag) == tags::Money) {
      if (participates(o)) seen.push_back({StepKind::Money, o.id(), o.position(), 0, 0, {}});
      continue;
    }
    if (m.zonesBegin != m.zonesEnd || m.parentMet >= 0)  // most objects: no spend zone near
      if (SpendZone* z = spendZoneFor(o, m)) buyZone(o, z->stillOwed());
    for (uint32_t k = m.customersBegin; k < m.customersEnd; ++k) {
      // A missing component is just skipped; only a missing object makes the whole look start
      // over.
      Component* c = world_.get(metCustomers_[k].id);
      if (!c) continue;
      // The kind was taken from this component at the walk and tells its concrete class, so
      // static_cast is enough.
      switch (metCustomers_[k].kind) {
        case Kind::Customer1: counterCustomer(static_cast<Customer*>(c)); break;
        case Kind::Customer2: counterCustomer(static_cast<Customer2*>(c)); break;
        case Kind::Customer3: counterCustomer(static_cast<Customer3*>(c)); break;
        case Kind::GameRoomCustomer: roomCustomer(static_cast<customerRoom2*>(c)); break;
        case Kind::DiscussionCustomer: roomCustomer(static_cast<Disscusion_customer*>(c)); break;
        default: break;
      }
    }
  }

  // Those queueing close behind a counter or stop where someone waits count there too, so that a
  // visit serves the whole queue.
  std::vector<Place*> served;  // the counters and stops, in their order
  // `seen` does not grow from here on, so pointers into it stay valid.
  if (!queued.empty())
    for (Place& t : seen)
      if (t.kind == StepKind::Counter || t.kind == StepKind::Stop) served.push_back(&t);
  for (const Queued& q : queued) {
    Place* best = nullptr;
    float bestD = 0;
    for (Place* t : served)
      if (t->kind == q.kind)
        if (float d = distance(flat(q.at), flat(t->spot)); !best || d < bestD) best = t, bestD = d;
    // The limit itself is out: a customer 17.9 from the nearest counter joins it, one at 18 does
    // not. Height is ignored, and on equal distance the earlier place keeps the customer.
    if (best && bestD < (q.kind == StepKind::Counter ? kQueueReach : kStopQueueReach)) {
      ++best->waiting;
      best->who.push_back(q.customer.key());
    }
    view.queued.push_back(q.customer.key());
  }
  return true;
}

// The id is the parent's, the counter itself, as in the places readMet makes for waiting
// customers; the spot is the zone's own centre.
std::vector<Place> counterZones(const World& world) {
  std::vector<Place> out;
  world.forEachActiveInScene([&](GameObject& o) {
    if (o.tag == tags::Table_holder && participates(o) && o.parent())
      out.push_back({StepKind::Counter, o.parent()->id(), centreOf(o), 0, 0, {}});
    return true;
  });
  return out;
}

std::vector<Place> floorZones(const World& world) {
  std::vector<Place> out;
  world.forEachActiveInScene([&](GameObject& o) {
    if (!isZoneTag(o.tag) || !participates(o)) return true;
    // The first entry of kSpotTags must stay the counters' tag: it gives Counter, the other
    // entries give Stop, and what remains of the zone tags is Buy.
    StepKind kind = o.tag == kSpotTags[0] ? StepKind::Counter : StepKind::Buy;
    for (std::string_view t : kSpotTags)
      if (t == o.tag && t != kSpotTags[0]) kind = StepKind::Stop;
    out.push_back({kind, o.id(), centreOf(o), 0, 0, {}});
    return true;
  });
  return out;
}

Step nextStep(const TownView& view, int32_t wallet, Vec3 player, const std::vector<Place>& counters) {
  // Distance is measured on the floor, and a tie goes to the earlier place. Null when no place of
  // that kind qualifies.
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
    // Price decides here, not distance. With 50 in the wallet and points owing 80, 40 and 30, the
    // 80 is out of reach and the 30 is picked.
    for (const Place& p : view.places)
      if (p.kind == StepKind::Buy && p.owed <= wallet && (!pick || p.owed < pick->owed)) pick = &p;
  }
  if (!pick) pick = nearest(counters, StepKind::Counter, false);
  // With nothing to do and no counters given, the step has kind None.
  return pick ? Step{pick->kind, pick->id, pick->spot} : Step{};
}

}  // namespace tt::app
