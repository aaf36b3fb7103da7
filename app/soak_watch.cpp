/*
 * Inspects a running sim from outside after each frame and records breaches as text instead of
 * stopping the run. A periodic scene walk rebuilds lists of references, and the checks go through
 * those lists, skipping whatever no longer resolves. What must be remembered about a counter or a
 * customer is kept in maps keyed by id, so it outlives each rebuild. The intervals count calls to
 * afterFrame(), so it has to be called once per frame.
 */
#include "app/soak_watch.h"

#include <algorithm>
#include <sstream>

#include "busline/seats.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/spline.h"

namespace tt::app {

namespace {

bool hasFollower(const GameObject& o) {
  SplineFollower* f = o.getComponent<SplineFollower>();
  return f && f->alive();
}

// What phase a customer is in, as far as a watcher can tell: its state fields, whether it still
// walks a path, and its animation flags.
template <class C>
std::string counterPhase(const C& c) {
  // The string is compared for equality and quoted in the failure text, never parsed, so the
  // fields need no separators.
  std::ostringstream s;
  s << int(c.cs) << bool(c.counterother) << bool(c.Busstopposother) << c.waitingForSeat()
    << hasFollower(c.gameObject());
  return s.str();
}
template <class C>
std::string queuePhase(const C& c) {
  std::ostringstream s;
  s << bool(c.counterother) << c.agentwait << hasFollower(c.gameObject());
  return s.str();
}
// A true flag adds its name and a plus sign, a false one adds nothing, and an int adds its name
// and value. Without an Animator the result is empty.
std::string animPhase(const GameObject& o) {
  std::string s;
  if (const Animator* a = o.getComponent<Animator>()) {
    for (const auto& [k, v] : a->bools()) s += v ? k + "+" : "";
    for (const auto& [k, v] : a->ints()) s += k + std::to_string(v);
  }
  return s;
}

template <class T>
void keep(Component* c, std::vector<Ref<T>>& out) {
  if (auto* t = dynamic_cast<T*>(c)) out.emplace_back(t);
}

// Includes the generation, so a new object that reuses an old index gets its own entry.
uint64_t keyOf(ObjectId id) { return (uint64_t(id.index) << 32) | id.gen; }

}  // namespace

void SoakWatch::afterFrame() {
  // Hits on calls 1, 11, 21 and so on, so the lists are filled before the first checks use them.
  if (++frames_ % kRefreshFrames == 1) refresh();
  double now = w_.time();
  if (run_.wallet() < 0) fail("wallet is negative: " + std::to_string(run_.wallet()));

  for (auto& [key, watched] : counters_) {
    bool& seen = watched.hadReceipt;
    Counter* c = watched.counter.get();
    GameObject* holder = c ? c->tableholder.get() : nullptr;
    if (!holder) continue;
    int n = holder->childCount();
    if (n >= 1) seen = true;  // counters opened later get their receipt in their first frame
    // An empty holder is accepted until the first receipt has been seen. From then on 0 is a
    // breach as much as 2 is.
    if (seen && n != 1) fail(w_.pathOf(c->gameObject()) + " holds " + std::to_string(n) + " receipts");
  }

  // Built anew each frame and shared by all three lines, so a seat held from two different lines
  // is caught as well. Testing for exactly 2 reports a seat once per frame even if a third
  // passenger holds it.
  std::map<const Component*, int> seated;
  auto countSeat = [&](const Component* seat) {
    if (seat && ++seated[seat] == 2) fail("two passengers hold " + w_.pathOf(seat->gameObject()));
  };
  for (auto& r : line1_)
    if (auto* c = r.get()) countSeat(c->passengerseat.get());
  for (auto& r : line2_)
    if (auto* c = r.get()) countSeat(c->passengerseat.get());
  for (auto& r : line3_)
    if (auto* c = r.get()) countSeat(c->passengerseat.get());

  auto checkBus = [&](auto* b) {
    if (b && b->counter > b->passengersseats)
      fail(w_.pathOf(b->gameObject()) + " counts " + std::to_string(b->counter) + " passengers on " +
           std::to_string(b->passengersseats) + " seats");
  };
  for (auto& r : buses1_) checkBus(r.get());
  for (auto& r : buses2_) checkBus(r.get());
  for (auto& r : buses3_) checkBus(r.get());

  // Phases, looked at twice a second: a customer that never moves on is stuck.
  if (frames_ % 30 == 0) {
    for (auto& r : line1_)
      if (auto* c = r.get()) phase(*c, counterPhase(*c), now);
    for (auto& r : line2_)
      if (auto* c = r.get()) phase(*c, counterPhase(*c), now);
    for (auto& r : line3_)
      if (auto* c = r.get()) phase(*c, counterPhase(*c), now);
    for (auto& r : game_)
      if (auto* c = r.get()) phase(*c, queuePhase(*c), now);
    for (auto& r : discussion_)
      if (auto* c = r.get()) phase(*c, queuePhase(*c), now);
    for (auto& r : lab_)
      if (auto* c = r.get()) phase(*c, "", now);
  }

  size_t live = w_.liveObjectCount();
  // Until the settling time the highest count raises the baseline; after it, the peak.
  if (now < kSettle) baseline_ = std::max(baseline_, live);
  else peak_ = std::max(peak_, live);
}

std::string SoakWatch::objectGrowth() const {
  // With a baseline of 1000, a peak of 1600 still passes and 1601 is reported. A run that ends
  // before the settling time has a peak of 0 and passes.
  if (peak_ <= baseline_ * 3 / 2 + 100) return "";
  return "live objects after the first half hour peaked at " + std::to_string(peak_) + ", against " +
         std::to_string(baseline_) + " before";
}

// One walk over the scene finds everything watched.
void SoakWatch::refresh() {
  // counters_ and phases_ are left alone here, because clearing them would lose the receipt flags
  // and the time each phase began.
  line1_.clear(), line2_.clear(), line3_.clear(), game_.clear(), discussion_.clear(), lab_.clear();
  buses1_.clear(), buses2_.clear(), buses3_.clear();
  w_.forEachActiveInScene([&](GameObject& o) {
    for (ComponentId cid : o.componentIds()) {
      Component* c = w_.get(cid);
      if (auto* counter = dynamic_cast<Counter*>(c))
        counters_.try_emplace((uint64_t(cid.index) << 32) | cid.gen, Watched{Ref<Counter>(counter)});
      keep(c, line1_), keep(c, line2_), keep(c, line3_);
      keep(c, game_), keep(c, discussion_), keep(c, lab_);
      keep(c, buses1_), keep(c, buses2_), keep(c, buses3_);
    }
    return true;
  });
}

// Any change of phase restarts the clock and allows a new report. A phase entered at 100 s passes
// at 400 s, as the limit must be exceeded, and is reported at the next look, once for that stay.
void SoakWatch::phase(const Component& c, const std::string& fields, double now) {
  uint64_t key = keyOf(c.gameObject().id());
  std::string p = fields + "|" + animPhase(c.gameObject());
  auto [it, fresh] = phases_.try_emplace(key, Phase{p, now, false});
  if (fresh || it->second.phase != p) {
    it->second = {p, now, false};
    return;
  }
  if (!it->second.reported && now - it->second.since > kMaxPhase) {
    it->second.reported = true;
    Vec3 at = c.gameObject().position();
    std::ostringstream s;
    s << c.typeName() << " at (" << at.x << ", " << at.z << ") in phase " << p << " since " << it->second.since
      << " s, now " << now << " s";
    // Goes together with the fail() below: bookFailures() subtracts this count from the total.
    ++stuckCustomers_;
    fail(s.str());
  }
}

// Every breach is counted, but just the first 20 keep their text, which bounds memory on a long
// run.
void SoakWatch::fail(const std::string& what) {
  ++failureCount_;
  if (failures_.size() < 20) failures_.push_back(std::to_string(w_.time()) + " s: " + what);
}

}  // namespace tt::app
