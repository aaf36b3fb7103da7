#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "buypoints/bus_stop.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/customer.h"
#include "core/gamemanager.h"
#include "core/playermanager.h"
#include "host/frontend.h"
#include "host/nav.h"
#include "host/physics.h"
#include "host/spline.h"
#include "host/store.h"
#include "host/world.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

namespace tt::app {

namespace {

constexpr int kLookFrames = 12;           // a person glances at the screen five times a second
constexpr double kReplanSeconds = 6;      // paths go stale as customers and buses move
constexpr float kDirectDistance = 2.5f;   // closer than this it walks straight to the spot
constexpr float kArrive = 0.15f;          // close enough to the spot to stop
constexpr float kCorner = 0.3f;           // close enough to a corner to head for the next
constexpr double kNoProgressSeconds = 5;  // a counter or stop that needs more than it has
constexpr double kCooldownSeconds = 25;   // before it tries such a place again
constexpr float kGrabDistance = 4;        // money this close is picked up on the way
constexpr double kAging = 0.25;           // a second of waiting counts as a quarter second less walking
constexpr double kMoneyBonus = 5;         // money on the floor counts like a customer 10 s into waiting,
constexpr double kMoneyPerItem = 1;       // and each item lying about like 2 s more
constexpr double kNeglectSeconds = 200;   // someone waiting this long elsewhere draws it away
constexpr float kQueueReach = 12;         // a queue this close to a counter is that counter's
constexpr float kStopQueueReach = 5;      // stops stand closer together than counters
constexpr double kLingerSeconds = 2.5;    // the next customer in a queue takes a moment to step up
constexpr float kFullSpeedStep = 0.1f;    // distance covered in one frame at full deflection
constexpr float kWalkSpeed = 6;           // the player's speed at full deflection, roughly

uint64_t keyOf(ObjectId id) { return (uint64_t(id.index) << 32) | id.gen; }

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
int stagedOwed(Store& s, const T& b, int finalStage) {
  int stage = s.getInt(prefixKey("Currentobject", b.unlockobject), 0);
  if (stage < 0 || stage >= finalStage || stage >= int(b.sr_number.size()) || stage >= int(b.purchaseAmount.size()))
    return 0;
  return s.getInt(numberKey(b.sr_number[stage], "PurchaseAmount"), b.purchaseAmount[stage]);
}

bool hasFollower(const GameObject& o) {
  SplineFollower* f = o.getComponent<SplineFollower>();
  return f && f->alive();
}

}  // namespace

Autopilot::Autopilot(World& world) : world_(world) {}

std::string Autopilot::goalText() const {
  switch (goal_.kind) {
    case Goal::Counter: return "serving at a counter";
    case Goal::Stop: return "at a bus stop";
    case Goal::Money: return "collecting money";
    case Goal::Buy: return committed_ ? "buying" : "paying in";
    case Goal::None: break;
  }
  return "idle";
}

bool Autopilot::coolingDown(ObjectId id) const {
  auto it = cooldown_.find(keyOf(id));
  return it != cooldown_.end() && it->second > world_.time();
}

void Autopilot::look() {
  seen_.clear();
  Store& store = world_.store();
  std::map<uint64_t, size_t> byObject;  // counter or stop object -> index in seen_
  struct Queued {
    Goal kind;
    Vec3 at;
    ObjectId customer;
  };
  std::vector<Queued> queued;  // customers on their way to a counter or stop
  auto waitAt = [&](GameObject* place, Goal kind, const char* spotTag, ObjectId customer) {
    if (!place) return;
    auto [it, fresh] = byObject.try_emplace(keyOf(place->id()), seen_.size());
    if (fresh) {
      GameObject* spot = childTagged(*place, spotTag);
      if (!spot) {
        byObject.erase(it);
        return;
      }
      seen_.push_back({kind, place->id(), centreOf(*spot), 0, 0, {}});
    }
    ++seen_[it->second].waiting;
    seen_[it->second].who.push_back(keyOf(customer));
  };
  auto stopSpotTag = [](const GameObject& stop) -> const char* {
    if (stop.getComponent<BusStops>()) return "Playerposatbusstop";
    if (stop.getComponent<BusStops2>()) return "Playerbusstop2";
    return "Playerbusstop3";
  };
  auto counterCustomer = [&](auto* c) {
    if (!c) return;
    if (c->cs == Customerstate::first_state && c->counterother && !c->waitingForSeat())
      waitAt(c->counterother.get(), Goal::Counter, "Table_holder", c->gameObject().id());
    else if (c->Busstopposother && hasFollower(c->gameObject()))
      waitAt(c->Busstopposother.get(), Goal::Stop, stopSpotTag(*c->Busstopposother.get()), c->gameObject().id());
    else if (c->cs == Customerstate::first_state && !c->counterother)
      queued.push_back({Goal::Counter, c->gameObject().position(), c->gameObject().id()});
    else if (c->counterother && !c->Busstopposother && hasFollower(c->gameObject()))
      queued.push_back({Goal::Stop, c->gameObject().position(), c->gameObject().id()});  // receipt in hand, on the way
  };
  auto roomCustomer = [&](auto* c) {
    if (c && c->counterother && !c->agentwait)
      waitAt(c->counterother.get(), Goal::Counter, "Table_holder", c->gameObject().id());
    else if (c && !c->counterother)
      queued.push_back({Goal::Counter, c->gameObject().position(), c->gameObject().id()});
  };
  auto buyZone = [&](GameObject& zone, int owed) {
    if (owed > 0 && participates(zone)) seen_.push_back({Goal::Buy, zone.id(), centreOf(zone), 0, owed, {}});
  };

  world_.forEachActiveInScene([&](GameObject& o) {
    std::string_view tag = o.tag;
    if (tag == "Money") {
      if (participates(o)) seen_.push_back({Goal::Money, o.id(), o.position(), 0, 0, {}});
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

  // Those queueing close behind a counter or stop where someone waits count there too, so that it
  // serves the whole queue in one visit.
  for (const Queued& q : queued) {
    Target* best = nullptr;
    for (Target& t : seen_)
      if (t.kind == q.kind && (!best || distance(flat(q.at), flat(t.spot)) < distance(flat(q.at), flat(best->spot))))
        best = &t;
    if (best && distance(flat(q.at), flat(best->spot)) < (q.kind == Goal::Counter ? kQueueReach : kStopQueueReach)) {
      ++best->waiting;
      best->who.push_back(keyOf(q.customer));
    }
  }

  // How long each customer counted at a counter or stop has been waiting there. Per customer, not
  // per place: serving the front one must not make the queue behind it look fresh.
  // A queue with nobody at its head for a moment (the next one stepping up) keeps its times.
  std::map<uint64_t, double> since;
  auto keep = [&](uint64_t who) {
    auto old = waitingSince_.find(who);
    since[who] = old != waitingSince_.end() ? old->second : world_.time();
  };
  for (const Target& t : seen_)
    if (t.kind == Goal::Counter || t.kind == Goal::Stop)
      for (uint64_t who : t.who) keep(who);
  for (const Queued& q : queued) keep(keyOf(q.customer));
  waitingSince_.swap(since);
}

Vec3 Autopilot::playerPosition() const {
  Playermanager* pm = world_.singleInstance<Playermanager>();
  return pm ? pm->gameObject().position() : Vec3{};
}

double Autopilot::waited(const Target& t) const {
  double longest = 0;
  for (uint64_t who : t.who) {
    auto since = waitingSince_.find(who);
    if (since != waitingSince_.end()) longest = std::max(longest, world_.time() - since->second);
  }
  return longest;
}

// The next errand among counters, stops and money: the nearest one, with waiting time counting in
// favour, so that the round it makes stays short and nobody waits for ever.
const Autopilot::Target* Autopilot::bestErrand() const {
  Vec3 at = playerPosition();
  // The more money lies about, the more a round of collecting is worth.
  double items = double(std::count_if(seen_.begin(), seen_.end(), [](const Target& t) { return t.kind == Goal::Money; }));
  const Target* best = nullptr;
  double bestCost = 0;
  for (const Target& t : seen_) {
    double bonus;
    if (t.kind == Goal::Money) {
      bonus = kMoneyBonus + kMoneyPerItem * items;
    } else if (t.kind == Goal::Counter || t.kind == Goal::Stop) {
      if (t.waiting <= 0 || coolingDown(t.id)) continue;
      bonus = kAging * waited(t);
    } else {
      continue;
    }
    double cost = distance(flat(at), flat(t.spot)) / kWalkSpeed - bonus;
    if (!best || cost < bestCost) best = &t, bestCost = cost;
  }
  return best;
}

// Someone elsewhere has waited too long, and longer than anyone here, to keep serving here.
bool Autopilot::someoneNeglected() const {
  const Target* here = current();
  double mine = here ? waited(*here) : 0;
  for (const Target& t : seen_)
    if ((t.kind == Goal::Counter || t.kind == Goal::Stop) && t.waiting > 0 && !(t.kind == goal_.kind && t.id == goal_.id) &&
        !coolingDown(t.id) && waited(t) > std::max(kNeglectSeconds, mine))
      return true;
  return false;
}

const Autopilot::Target* Autopilot::nearest(Goal kind) const {
  Vec3 at = playerPosition();
  const Target* best = nullptr;
  float bestD = 0;
  for (const Target& t : seen_) {
    if (t.kind != kind || coolingDown(t.id)) continue;
    if (kind != Goal::Money && kind != Goal::Buy && t.waiting <= 0) continue;
    float d = distance(flat(at), flat(t.spot));
    if (!best || d < bestD) best = &t, bestD = d;
  }
  return best;
}

const Autopilot::Target* Autopilot::current() const {
  for (const Target& s : seen_)
    if (s.kind == goal_.kind && s.id == goal_.id) return &s;
  return nullptr;
}

// Standing at a counter or stop where nobody moves on (no free table, no bus yet) helps nobody:
// after a while without anyone served it goes elsewhere and comes back later.
void Autopilot::checkProgress() {
  double now = world_.time();
  const Target* t = current();
  Playermanager* pm = world_.singleInstance<Playermanager>();
  bool there = t && pm && distance(flat(pm->gameObject().position()), flat(t->spot)) < 1.0f;
  if (!there) {
    watchSince_ = -1;
    return;
  }
  if (watchSince_ < 0) {
    watchSince_ = now;
    watched_ = t->who;
    return;
  }
  if (now - watchSince_ < kNoProgressSeconds) return;
  bool progressed = std::any_of(watched_.begin(), watched_.end(), [&](uint64_t w) {
    return std::find(t->who.begin(), t->who.end(), w) == t->who.end();
  });
  if (!progressed && !watched_.empty()) cooldown_[keyOf(goal_.id)] = now + kCooldownSeconds;
  watchSince_ = now;
  watched_ = t->who;
}

void Autopilot::decide() {
  int32_t wallet = world_.store().getInt(kWalletKey, 0);
  double now = world_.time();
  Target old = goal_;

  // A buy point it can pay off: stay until it is done (or the wallet runs dry).
  if (committed_ && goal_.kind == Goal::Buy && wallet > 0) {
    if (const Target* t = current()) {
      goal_ = *t;
      return;
    }
  }
  // Emptied on the way by another buy point in its path: going back with the next few coins
  // would only pay into that one again, so it serves for a while first.
  if (committed_ && goal_.kind == Goal::Buy && wallet <= 0)
    if (const Target* t = current(); t && distance(flat(playerPosition()), flat(t->spot)) > 1.0f)
      cooldown_[keyOf(goal_.id)] = now + kCooldownSeconds;
  committed_ = false;

  // Buy points: the cheapest one it can pay off now, and the cheapest one overall.
  const Target* payable = nullptr;
  const Target* cheapest = nullptr;
  for (const Target& t : seen_) {
    if (t.kind != Goal::Buy) continue;
    if (t.owed <= wallet && !coolingDown(t.id) && (!payable || t.owed < payable->owed)) payable = &t;
    if (!cheapest || t.owed < cheapest->owed) cheapest = &t;
  }

  const Target* next = nullptr;
  // Money lying close by is worth the detour whatever else waits.
  if (const Target* m = nearest(Goal::Money); m && distance(flat(playerPosition()), flat(m->spot)) < kGrabDistance)
    next = m;
  // A purchase it can make now comes first: a stop's upgrade shows only while its bus stands
  // empty, and every purchase brings more customers; those waiting keep waiting meanwhile.
  if (!next && payable) {
    next = payable;
    committed_ = true;
  }
  if (!next && (goal_.kind == Goal::Counter || goal_.kind == Goal::Stop)) {
    checkProgress();
    // Keep serving where it stands while people wait there, and a moment longer for the next in
    // the queue to step up, instead of running to and fro.
    const Target* t = current();
    if (t && t->waiting > 0) lastBusy_ = now;
    if (!coolingDown(goal_.id) && !someoneNeglected()) {
      if (t && t->waiting > 0) next = t;
      else if (now - lastBusy_ < kLingerSeconds) return;
    }
  }
  if (!next) next = bestErrand();
  // Nothing else to do: pay into the cheapest one; what is paid stays paid.
  if (!next && cheapest && wallet > 0) next = cheapest;

  goal_ = next ? *next : Target{};
  if (!(goal_.kind == old.kind && goal_.id == old.id)) {
    watchSince_ = -1;
    lastBusy_ = now;
    pathTime_ = -1;
  }
}

void Autopilot::steer() {
  Input& input = world_.input();
  Playermanager* pm = world_.singleInstance<Playermanager>();
  if (!pm || goal_.kind == Goal::None) {
    input.setJoystick({});
    return;
  }
  double now = world_.time();
  Vec3 at = pm->gameObject().position();

  if (now < sidestepUntil_) {
    input.setJoystick({sidestep_.x, sidestep_.z});
    return;
  }

  Vec3 to = goal_.spot;
  if (pathTime_ < 0 || now - pathTime_ > kReplanSeconds || distance(flat(to), flat(pathEnd_)) > 0.25f) {
    // A step or two away it just walks there; further, it asks the grid for the way.
    path_.clear();
    if (distance(flat(at), flat(to)) > kDirectDistance) {
      path_ = world_.navigation().findPath(at, to);
      if (!path_.empty()) path_.erase(path_.begin());  // the first point is where it stands
    }
    // The grid snaps the end to walkable ground; the spot itself is the goal.
    path_.push_back(to);
    pathEnd_ = to;
    pathTime_ = now;
    lastMoveCheck_ = now;
    lastPos_ = at;
  }
  while (path_.size() > 1 && distance(flat(at), flat(path_.front())) < kCorner) path_.erase(path_.begin());

  Vec3 d = flat(path_.front() - at);
  float len = d.length();
  if (path_.size() == 1 && len < kArrive) {
    input.setJoystick({});
    lastMoveCheck_ = now;
    lastPos_ = at;
    return;
  }
  // Slows down over the last frame's worth of distance so it stops on the spot.
  float scale = path_.size() == 1 ? std::min(1.0f, len / kFullSpeedStep) : 1.0f;
  Vec3 dir = d / len * scale;
  input.setJoystick({dir.x, dir.z});

  // Walking into something (a queue, a bus): step aside briefly, then find a new way.
  if (now - lastMoveCheck_ > 0.5) {
    if (distance(flat(at), flat(lastPos_)) < 0.2f) {
      sidestep_ = Vec3{-dir.z, 0, dir.x}.normalized();
      if ((frame_ / 60) % 2) sidestep_ = -sidestep_;
      sidestepUntil_ = now + 0.4;
      pathTime_ = -1;
    }
    lastMoveCheck_ = now;
    lastPos_ = at;
  }
}

void Autopilot::beforeFrame() {
  if (frame_++ % kLookFrames == 0) {
    look();
    decide();
  } else if (goal_.kind == Goal::Money && !world_.get(goal_.id)) {
    pathTime_ = -1;  // picked up already: the next look chooses anew
  }
  steer();
}

}  // namespace tt::app
