/*
 * Drives one game session frame by frame and turns what happens in its world into counters. Hooks
 * on the store, events and log are placed before the scene loads. After that the buy points are
 * indexed, since purchases are recognised by matching written store keys against that index. Money
 * and purchases are booked as each store write comes in, while departed customers and buses are
 * found by polling. If construction fails it stops early with errors_ filled, before anything that
 * needs a loaded world.
 */
#include "app/sim_run.h"

#include <cmath>
#include <type_traits>

#include "app/autopilot.h"
#include "app/commands.h"
#include "app/next_step.h"
#include "app/open_save.h"
#include "busline/bus.h"
#include "busline/customer.h"
#include "core/player_zones.h"
#include "core/save_keys.h"
#include "host/object.h"
#include "host/services.h"
#include "host/store.h"
#include "rooms/digital_lab.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"
#include "scene/loader.h"

namespace tt::app {

namespace {

constexpr int kCensusFrames = 30;  // customers and buses live for many seconds; twice a second is enough

// Works on ids rather than pointers, so an object that fn removed is skipped with its subtree when
// its turn comes. The child list is copied after fn has run: children added by fn are visited, and
// later changes to the list cannot upset the loop.
void walk(World& w, ObjectId id, const std::function<void(GameObject&)>& fn) {
  GameObject* o = w.get(id);
  if (!o) return;
  fn(*o);
  for (ObjectId c : std::vector<ObjectId>(o->children())) walk(w, c, fn);
}

}  // namespace

void forEachObject(World& w, const std::function<void(GameObject&)>& fn) {
  for (ObjectId id : std::vector<ObjectId>(w.roots())) walk(w, id, fn);
}

SimRun::SimRun(SimConfig config) {
  SessionOptions opts;
  opts.seed = config.seed;
  opts.scenePath = config.scene.empty() ? defaultScenePath() : config.scene;
  if (!config.savePath.empty()) {
    OpenedSave save = openSave(config.savePath);
    if (!save.backend) {
      errors_.push_back(config.savePath + ": cannot open the save: " + save.error);
      return;
    }
    opts.storeBackend = std::move(save.backend);
    storeWarning_ = std::move(save.warning);
  }
  // sellable_ is still empty while the scene loads, so a write during that time can move the money
  // totals but cannot make a purchase.
  opts.beforeLoad = [this](World& w) {
    // The store reports each write before it lands; wrapping it keeps the old value at hand.
    w.store().onWrite = [this, &w](std::string_view key, const StoreValue& v) {
      storeWritten(key, v);
      // Points at the caller's value, so it is set just for the emit and cleared again before that
      // value can go away.
      writing_ = &v;
      w.emit(WorldEvent::StoreWrite, key);
      writing_ = nullptr;
    };
    w.addEventListener([this](const WorldEvent& e) {
      if (onEvent) onEvent(e);
    });
    w.log().echo = [&w](std::string_view line) { w.emit(WorldEvent::LogLine, line); };
  };
  if (!session_.open(std::move(opts))) {
    errors_ = session_.errors();
    return;
  }
  indexBuyPoints();
  if (config.autopilot) {
    autopilot_ = std::make_unique<Autopilot>(world());
    session_.beforeStep = [this] { autopilot_->beforeFrame(); };
  }
  // The first sample is the wallet the run starts with, which a save may have filled.
  stats_.wallet.push_back({0, wallet()});
}

SimRun::~SimRun() = default;

int32_t SimRun::wallet() const { return world().store().getInt(kWalletKey, 0); }

void SimRun::indexBuyPoints() {
  // Runs before any start hook, so the owed amounts are still the scene's prices.
  forEachObject(world(), [&](GameObject& o) {
    for (ComponentId cid : o.componentIds()) {
      Component* c = world().get(cid);
      auto* zone = dynamic_cast<SpendZone*>(c);
      if (!zone) continue;
      std::string what = std::string(c->typeName()) + " " + world().pathOf(o);
      // One zone can offer several sales, and each becomes its own entry. The last field,
      // paidAtStart, is filled in by the loop below.
      for (const Sale& sale : zone->sales())
        sellable_.push_back({sale.label.empty() ? what : what + " " + sale.label, sale.key, sale.stage, sale.owedKey,
                             sale.scenePrice, sale.price, 0});
    }
  });
  for (Sellable& s : sellable_) s.paidAtStart = sold(s) ? 0 : paidSoFar(s);
}

// A single buy point is sold once its key exists, whatever the value. A staged one compares its
// counter: at 2, stages 1 and 2 are sold and stage 3 is not.
bool SimRun::sold(const Sellable& s) const {
  const Store& store = world().store();
  return s.stage == 0 ? store.hasKey(s.key) : store.getInt(s.key, 0) >= s.stage;
}

int64_t SimRun::paidSoFar(const Sellable& s) const {
  const Store& store = world().store();
  // A stage is paid into only while it is the current one; later stages start from their price.
  if (s.stage > 0 && store.getInt(s.key, 0) != s.stage - 1) return 0;
  if (s.owedKey.empty()) return 0;
  // With a scene price of 100 and 30 still owed, 70 has been paid. A missing owed key reads as the
  // full price, which gives 0.
  return int64_t(s.scenePrice) - store.getInt(s.owedKey, s.scenePrice);
}

std::vector<std::string> SimRun::unsold() const {
  std::vector<std::string> out;
  for (const Sellable& s : sellable_)
    if (!sold(s)) out.push_back(s.what);
  return out;
}

int64_t SimRun::pricesBought() const {
  int64_t sum = 0;
  for (const Purchase& p : stats_.purchases) sum += p.price;
  return sum;
}

// Can be negative. If a save held 40 of a price of 100 and this run paid the other 60,
// pricesBought() gives 100 and this gives -40, which together make the 60 spent. If the run paid
// just 20 more, this gives 60 - 40 = 20.
int64_t SimRun::paidIn() const {
  int64_t sum = 0;
  for (const Sellable& s : sellable_) {
    if (!sold(s)) sum += paidSoFar(s);
    sum -= s.paidAtStart;
  }
  return sum;
}

// Must run before the write lands, because the old value is read from the store. A wallet going
// from 50 to 80 adds 30 to collected, and one going from 80 to 20 adds 60 to spent.
void SimRun::storeWritten(std::string_view key, const StoreValue& v) {
  Store& store = world().store();
  if (key == kWalletKey) {
    if (const int32_t* now = std::get_if<int32_t>(&v)) {
      int64_t delta = int64_t(*now) - store.getInt(kWalletKey, 0);
      (delta > 0 ? stats_.collected : stats_.spent) += std::abs(delta);
    }
    return;
  }
  const int32_t* counter = std::get_if<int32_t>(&v);
  bool newFlag = !store.hasKey(key);
  int32_t before = store.getInt(key, 0);
  for (const Sellable& s : sellable_) {
    if (s.key != key) continue;
    // Writing an existing flag again buys nothing. A counter that jumps from 0 to 2 passes two
    // stages, so it records a purchase for each.
    bool bought = s.stage == 0 ? newFlag : counter && before < s.stage && *counter >= s.stage;
    if (!bought) continue;
    Purchase p{world().time(), std::string(key), s.what, s.price};
    stats_.purchases.push_back(p);
    if (onPurchase) onPurchase(p);
  }
}

// Something is counted when one census has seen it and a later one finds it gone, so the totals
// trail the world by up to 30 frames. Whatever is still alive when the run ends is not counted.
void SimRun::census() {
  // An object that no longer resolves has left: customers go after paying, buses after pulling
  // out full.
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    if (world().get(it->second.id)) {
      ++it;
      continue;
    }
    ++(*it->second.counter)[it->second.area];
    it = tracked_.erase(it);
  }
  // The world's class lists name them without a walk of the scene; which comes first does not
  // matter, as each object is counted once.
  auto track = [&](auto* none, Kind k) {
    using T = std::remove_pointer_t<decltype(none)>;
    const char* area = areaOf(k);
    for (T* c : world().findAllInScene<T>()) {
      const GameObject& o = c->gameObject();
      // Leaves an object that is already tracked untouched. The counter pointer stays valid
      // because stats_ is a member and a SimRun cannot be copied.
      tracked_.try_emplace(o.id().key(), Tracked{o.id(), isBus(k) ? &stats_.dispatched : &stats_.served, area});
    }
  };
  track(static_cast<Customer*>(nullptr), Kind::Customer1);
  track(static_cast<Customer2*>(nullptr), Kind::Customer2);
  track(static_cast<Customer3*>(nullptr), Kind::Customer3);
  track(static_cast<customerRoom2*>(nullptr), Kind::GameRoomCustomer);
  track(static_cast<DigitalLab_customer*>(nullptr), Kind::LabCustomer);
  track(static_cast<Disscusion_customer*>(nullptr), Kind::DiscussionCustomer);
  track(static_cast<Bus*>(nullptr), Kind::Bus1);
  track(static_cast<Bus2*>(nullptr), Kind::Bus2);
  track(static_cast<Bus3*>(nullptr), Kind::Bus3);
}

void SimRun::frame() {
  session_.stepOnce();
  if (++framesSinceCensus_ >= kCensusFrames) {
    framesSinceCensus_ = 0;
    census();
  }
  double t = world().time();
  // True when this step crossed a whole second: at t = 3.005 the previous frame was at about
  // 2.988, so the floors are 3 and 2.
  if (std::floor(t) > std::floor(t - kFrame)) stats_.wallet.push_back({t, wallet()});
}

void SimRun::run(double seconds, const std::function<void()>& each) {
  // Rounds to whole frames: 0.5 s is 30 frames, and 0.01 s (0.6 of a frame) is 1. Zero or negative
  // time runs none.
  long n = std::lround(seconds / kFrame);
  for (long i = 0; i < n; ++i) {
    frame();
    if (each) each();
  }
}

}  // namespace tt::app
