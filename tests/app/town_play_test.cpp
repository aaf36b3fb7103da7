// The town played by the autopilot, end to end: everything can be bought within the hour, the
// first purchase comes quickly, and a long run keeps the game's books straight every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/autopilot.h"
#include "app/sim_run.h"
#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/customer.h"
#include "busline/seats.h"
#include "core/counter.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/spline.h"
#include "rooms/digital_lab.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

using namespace tt;
using namespace tt::app;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";

class TownSeeds : public ::testing::TestWithParam<uint64_t> {};

TEST_P(TownSeeds, AutopilotBuysEverythingWithinTheHourAndSomethingWithinTwoMinutes) {
  SimRun run({kTown, GetParam(), true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  ASSERT_FALSE(run.sellable().empty());
  long frames = 0;
  while (!run.unsold().empty() && run.time() < 3600) {
    run.frame();
    ++frames;
  }
  const SimStats& st = run.stats();
  ASSERT_FALSE(st.purchases.empty());
  EXPECT_LE(st.purchases.front().time, 120.0) << st.purchases.front().what;
  std::ostringstream left;
  for (const auto& w : run.unsold()) left << "\n  " << w;
  EXPECT_TRUE(run.unsold().empty()) << "not bought after " << run.time() << " s:" << left.str();
  EXPECT_EQ(st.purchases.size(), run.sellable().size()) << "each thing is bought once";
}

INSTANTIATE_TEST_SUITE_P(Seeds, TownSeeds, ::testing::Values(1u, 2u, 3u));

bool hasFollower(const GameObject& o) {
  SplineFollower* f = o.getComponent<SplineFollower>();
  return f && f->alive();
}

// What phase a customer is in, as far as a watcher can tell: its state fields, whether it still
// walks a path, and its animation flags.
template <class C>
std::string counterPhase(const C& c) {
  std::ostringstream s;
  s << int(c.cs) << bool(c.counterother) << bool(c.Busstopposother) << c.waitingForSeat() << hasFollower(c.gameObject());
  return s.str();
}
template <class C>
std::string queuePhase(const C& c) {
  std::ostringstream s;
  s << bool(c.counterother) << c.agentwait << hasFollower(c.gameObject());
  return s.str();
}
std::string animPhase(const GameObject& o) {
  std::string s;
  if (const Animator* a = o.getComponent<Animator>()) {
    for (const auto& [k, v] : a->bools()) s += v ? k + "+" : "";
    for (const auto& [k, v] : a->ints()) s += k + std::to_string(v);
  }
  return s;
}

// The invariants of a long run, checked after every frame.
class Watcher {
 public:
  explicit Watcher(SimRun& run) : run_(run), w_(run.world()) {}

  void afterFrame() {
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
      if (seen && n != 1) fail(w_.pathOf(c->gameObject()) + " holds " + std::to_string(n) + " receipts");
    }

    std::map<const Component*, int> seated;
    auto countSeat = [&](const Component* seat) {
      if (seat && ++seated[seat] == 2) fail("two passengers hold " + w_.pathOf(seat->gameObject()));
    };
    for (auto& r : line1_) if (auto* c = r.get()) countSeat(c->passengerseat.get());
    for (auto& r : line2_) if (auto* c = r.get()) countSeat(c->passengerseat.get());
    for (auto& r : line3_) if (auto* c = r.get()) countSeat(c->passengerseat.get());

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
      for (auto& r : line1_) if (auto* c = r.get()) phase(*c, counterPhase(*c), now);
      for (auto& r : line2_) if (auto* c = r.get()) phase(*c, counterPhase(*c), now);
      for (auto& r : line3_) if (auto* c = r.get()) phase(*c, counterPhase(*c), now);
      for (auto& r : game_) if (auto* c = r.get()) phase(*c, queuePhase(*c), now);
      for (auto& r : discussion_) if (auto* c = r.get()) phase(*c, queuePhase(*c), now);
      for (auto& r : lab_) if (auto* c = r.get()) phase(*c, "", now);
    }

    size_t live = w_.liveObjectCount();
    if (now < kSettle) baseline_ = std::max(baseline_, live);
    else peak_ = std::max(peak_, live);
  }

  void expectBoundedObjects() const {
    EXPECT_LE(peak_, baseline_ * 3 / 2 + 100)
        << "live objects after the first half hour peaked at " << peak_ << ", against " << baseline_ << " before";
  }
  const std::vector<std::string>& failures() const { return failures_; }
  int failureCount() const { return failureCount_; }
  int stuckCustomers() const { return stuckCustomers_; }

 private:
  static constexpr int kRefreshFrames = 10;
  static constexpr double kSettle = 1800;     // everything is open by then
  static constexpr double kMaxPhase = 300;    // five simulated minutes

  template <class T>
  static void keep(Component* c, std::vector<Ref<T>>& out) {
    if (auto* t = dynamic_cast<T*>(c)) out.emplace_back(t);
  }
  // One walk over the scene finds everything watched.
  void refresh() {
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
  void phase(const Component& c, const std::string& fields, double now) {
    uint64_t key = (uint64_t(c.gameObject().id().index) << 32) | c.gameObject().id().gen;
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
      ++stuckCustomers_;
      fail(s.str());
    }
  }
  void fail(const std::string& what) {
    ++failureCount_;
    if (failures_.size() < 20) failures_.push_back(std::to_string(w_.time()) + " s: " + what);
  }

  struct Phase {
    std::string phase;
    double since;
    bool reported;
  };
  SimRun& run_;
  World& w_;
  long frames_ = 0;
  struct Watched {
    Ref<Counter> counter;
    bool hadReceipt = false;
  };
  std::map<uint64_t, Watched> counters_;
  std::vector<Ref<Customer>> line1_;
  std::vector<Ref<Customer2>> line2_;
  std::vector<Ref<Customer3>> line3_;
  std::vector<Ref<customerRoom2>> game_;
  std::vector<Ref<Disscusion_customer>> discussion_;
  std::vector<Ref<DigitalLab_customer>> lab_;
  std::vector<Ref<Bus>> buses1_;
  std::vector<Ref<Bus2>> buses2_;
  std::vector<Ref<Bus3>> buses3_;
  std::map<uint64_t, Phase> phases_;
  size_t baseline_ = 0, peak_ = 0;
  std::vector<std::string> failures_;  // the first few, in full
  int failureCount_ = 0;
  int stuckCustomers_ = 0;
};

class TownSoak : public ::testing::TestWithParam<uint64_t> {};

TEST_P(TownSoak, FourHoursOfPlayKeepTheBooksStraightEveryFrame) {
  SimRun run({kTown, GetParam(), true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  Watcher watch(run);
  run.run(4 * 3600, [&] { watch.afterFrame(); });
  std::ostringstream all;
  for (const auto& f : watch.failures()) all << "\n  " << f;
  EXPECT_EQ(watch.failureCount() - watch.stuckCustomers(), 0) << "wallet, receipts, seats, buses:" << all.str();
  EXPECT_EQ(watch.stuckCustomers(), 0) << "customers in one phase over five minutes:" << all.str();
  watch.expectBoundedObjects();
  EXPECT_TRUE(run.unsold().empty());
  EXPECT_GE(run.wallet(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TownSoak, ::testing::Values(1, 2, 3));

}  // namespace
