#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "core/gamemanager.h"
#include "core/playermanager.h"
#include "host/frontend.h"
#include "host/nav.h"
#include "host/store.h"
#include "host/world.h"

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
constexpr double kAging = 0.42;           // a second of waiting counts as 0.42 s less walking
constexpr double kMoneyBonus = 5;         // money on the floor counts like a customer 12 s into waiting,
constexpr double kMoneyPerItem = 1;       // and each item lying about like 2.4 s more
constexpr double kNeglectSeconds = 200;   // someone waiting this long elsewhere draws it away
constexpr double kUrgentSeconds = 220;    // someone waiting this long comes before any money
constexpr double kLingerSeconds = 2.5;    // the next customer in a queue takes a moment to step up
constexpr double kReachSeconds = 40;      // money not reached in this long on its way lies out of reach,
constexpr double kLeaveAlone = 300;       // and is left alone this long (else it would draw ever more)
constexpr float kFullSpeedStep = 0.1f;    // distance covered in one frame at full deflection
constexpr float kWalkSpeed = 6;           // the player's speed at full deflection, roughly

// Nothing solid (a desk, a table) on the straight line: walking straight there cannot get caught.
bool straightWayClear(Navigation& nav, Vec3 from, Vec3 to) {
  Vec3 d{to.x - from.x, 0, to.z - from.z};
  int steps = std::max(1, int(std::ceil(d.length() / 0.2f)));
  for (int i = 1; i <= steps; ++i)
    if (!nav.isWalkable(from + d * (float(i) / float(steps)))) return false;
  return true;
}

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

Autopilot::Autopilot(World& world) : world_(world), reader_(world) {}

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
  auto it = cooldown_.find(id.key());
  return it != cooldown_.end() && it->second > world_.time();
}

void Autopilot::look() {
  TownView view = reader_.look();
  seen_ = std::move(view.places);

  // How long each customer counted at a counter or stop has been waiting there. Per customer, not
  // per place: serving the front one must not make the queue behind it look fresh.
  // A queue with nobody at its head for a moment (the next one stepping up) keeps its times.
  std::vector<Since>& since = sinceScratch_;
  since.clear();
  auto keep = [&](uint64_t who) {
    const double* old = waitingSince(who);
    since.push_back({who, old ? *old : world_.time()});
  };
  // Money counts as waiting too, from when it was first seen: left too long in a far corner (the
  // lab pays onto its floor with nobody serving there) it must draw the player like a customer.
  for (Target& t : seen_)
    if (t.kind == Goal::Money) t.who = {t.id.key()};
  for (const Target& t : seen_)
    if (t.kind == Goal::Counter || t.kind == Goal::Stop || t.kind == Goal::Money)
      for (uint64_t who : t.who) keep(who);
  for (uint64_t q : view.queued) keep(q);
  // One entry per customer (one counted at a place is also among the queued: the same time).
  std::sort(since.begin(), since.end());
  since.erase(std::unique(since.begin(), since.end()), since.end());
  waitingSince_.swap(since);
}

const double* Autopilot::waitingSince(uint64_t who) const {
  auto it = std::lower_bound(waitingSince_.begin(), waitingSince_.end(), who,
                             [](const Since& s, uint64_t key) { return s.first < key; });
  return it != waitingSince_.end() && it->first == who ? &it->second : nullptr;
}

Vec3 Autopilot::playerPosition() const {
  Playermanager* pm = world_.singleInstance<Playermanager>();
  return pm ? pm->gameObject().position() : Vec3{};
}

double Autopilot::waited(const Target& t) const {
  double longest = 0;
  for (uint64_t who : t.who) {
    if (const double* since = waitingSince(who)) longest = std::max(longest, world_.time() - *since);
  }
  return longest;
}

// The next errand among counters, stops and money: the nearest one, with waiting time counting in
// favour, so that the round it makes stays short and nobody waits for ever.
const Autopilot::Target* Autopilot::bestErrand() const {
  Vec3 at = playerPosition();
  // The more money lies about, the more a round of collecting is worth.
  double items =
      double(std::count_if(seen_.begin(), seen_.end(), [](const Target& t) { return t.kind == Goal::Money; }));
  const Target* best = nullptr;
  double bestCost = 0;
  for (const Target& t : seen_) {
    double bonus;
    if (t.kind == Goal::Money) {
      if (coolingDown(t.id)) continue;
      double w = waited(t);
      bonus = kMoneyBonus + kMoneyPerItem * items + (w > kUrgentSeconds ? kAging * w : 0);
    } else if (t.kind == Goal::Counter || t.kind == Goal::Stop) {
      if (t.waiting <= 0 || coolingDown(t.id)) continue;
      double w = waited(t);
      // However much money lies about, a customer near the end of its patience is served first.
      bonus = kAging * w + (w > kUrgentSeconds ? kMoneyBonus + kMoneyPerItem * items : 0);
    } else {
      continue;
    }
    double cost = distance(flat(at), flat(t.spot)) / kWalkSpeed - bonus;
    if (!best || cost < bestCost) best = &t, bestCost = cost;
  }
  return best;
}

// Someone elsewhere has waited too long, and longer than the one served here, to keep serving
// here. (Not longer than anyone here: the back of a long queue always has, and a busy counter
// would then keep the player for ever while the others starve.)
bool Autopilot::someoneNeglected() const {
  const Target* here = current();
  double mine = 0;
  if (here && !here->who.empty()) {
    if (const double* since = waitingSince(here->who.front())) mine = world_.time() - *since;
  }
  for (const Target& t : seen_)
    if (((t.kind == Goal::Counter || t.kind == Goal::Stop) && t.waiting > 0) || t.kind == Goal::Money)
      if (!(t.kind == goal_.kind && t.id == goal_.id) && !coolingDown(t.id) &&
          waited(t) > std::max(kNeglectSeconds, mine))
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
  bool progressed = std::any_of(watched_.begin(), watched_.end(),
                                [&](uint64_t w) { return std::find(t->who.begin(), t->who.end(), w) == t->who.end(); });
  if (!progressed && !watched_.empty()) cooldown_[goal_.id.key()] = now + kCooldownSeconds;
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
      cooldown_[goal_.id.key()] = now + kCooldownSeconds;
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
    goalSince_ = now;
  } else if (goal_.kind == Goal::Money && now - goalSince_ > kReachSeconds) {
    cooldown_[goal_.id.key()] = now + kLeaveAlone;  // the next look chooses anew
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
    if (distance(flat(at), flat(to)) > kDirectDistance || !straightWayClear(world_.navigation(), at, to)) {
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
