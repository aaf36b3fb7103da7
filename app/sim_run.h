// A headless run of a scene at a fixed 60 frames per second, with the counters a designer reads
// afterwards: money in and out, purchases, customers served per area, buses dispatched per line.
// Used by `tickettown sim`, the end-to-end tests and the benchmark.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/scene_kinds.h"
#include "app/session.h"
#include "host/handles.h"
#include "host/store.h"
#include "host/world.h"

namespace tt::app {

class Autopilot;

struct SimConfig {
  std::string scene;  // empty: the town
  uint64_t seed = 1;
  bool autopilot = false;
  std::string savePath;  // empty: a fresh store in memory
};

struct Purchase {
  double time = 0;
  std::string key;    // the store key whose write made it: an unlocked flag or a stage counter
  std::string what;   // the buy point and stage it belongs to
  int64_t price = 0;  // what buying it takes from the wallet
};

struct SimStats {
  int64_t collected = 0;  // money added to the wallet
  int64_t spent = 0;      // money taken from the wallet
  std::vector<Purchase> purchases;
  std::map<std::string, int> served;               // customers gone after paying, by area
  std::map<std::string, int> dispatched;           // buses that left, by line
  std::vector<std::pair<double, int32_t>> wallet;  // sampled once per simulated second
};

class SimRun {
 public:
  static constexpr double kFrame = GameSession::kStep;

  // Loads the scene; on failure errors() says why, and the run must not be stepped or looked into.
  explicit SimRun(SimConfig config);
  ~SimRun();
  SimRun(const SimRun&) = delete;
  SimRun& operator=(const SimRun&) = delete;

  bool ok() const { return errors_.empty(); }
  const std::vector<std::string>& errors() const { return errors_; }
  // Said when the save could not be read and was kept aside.
  const std::string& storeWarning() const { return storeWarning_; }

  // One frame: the autopilot's joystick, then the world's step.
  void frame();
  // Runs round(seconds * 60) frames; `each` (optional) runs after every frame.
  void run(double seconds, const std::function<void()>& each = {});

  World& world() { return session_.world(); }
  const World& world() const { return session_.world(); }
  const Store& store() const { return session_.world().store(); }
  Autopilot* autopilot() { return autopilot_.get(); }
  // The session it steps (a benchmark wraps its beforeStep to time the autopilot on its own).
  GameSession& session() { return session_; }
  const SimStats& stats() const { return stats_; }
  int32_t wallet() const;
  double time() const { return session_.world().time(); }

  // Everything the scene sells: each single-object buy point, each stage of a staged buy point
  // and each bus stop upgrade; and what of it is not bought yet.
  struct Sellable {
    std::string what;
    std::string key;          // single: its unlocked flag; staged: its stage counter
    int stage = 0;            // staged: the counter value this purchase reaches (1..)
    std::string owedKey;      // where its owed amount is stored while it is being paid
    int32_t scenePrice = 0;   // the owed amount when nothing is paid
    int64_t price = 0;        // what buying it takes from the wallet
    int64_t paidAtStart = 0;  // paid in already when the run started (0 if bought before)
  };
  const std::vector<Sellable>& sellable() const { return sellable_; }
  std::vector<std::string> unsold() const;

  // Where the money spent went; spent = pricesBought() + paidIn() when buy points are all that
  // take money. The prices of this run's purchases:
  int64_t pricesBought() const;
  // Paid into what is not bought yet, less what the save already held paid in at the start (that
  // part is in the prices of what this run bought, or still in what is not bought).
  int64_t paidIn() const;

  // Called for every world event and every purchase (the trace).
  std::function<void(const WorldEvent&)> onEvent;
  std::function<void(const Purchase&)> onPurchase;
  // The value being written, during a StoreWrite event (the store holds the old one until then).
  const StoreValue* valueBeingWritten() const { return writing_; }

 private:
  void indexBuyPoints();
  bool sold(const Sellable& s) const;
  int64_t paidSoFar(const Sellable& s) const;  // into a sellable not bought yet
  void storeWritten(std::string_view key, const StoreValue& v);
  void census();

  GameSession session_;  // the town itself, stepped one fixed step per frame
  std::unique_ptr<Autopilot> autopilot_;
  std::vector<std::string> errors_;
  std::string storeWarning_;
  SimStats stats_;
  std::vector<Sellable> sellable_;
  // Customers and buses seen alive, with the counter their departure goes to.
  struct Tracked {
    ObjectId id;
    std::map<std::string, int>* counter;
    std::string area;
  };
  std::map<uint64_t, Tracked> tracked_;
  int framesSinceCensus_ = 0;
  const StoreValue* writing_ = nullptr;
};

// Visits every scene object, active or not, parents before children.
void forEachObject(World& w, const std::function<void(GameObject&)>& fn);

}  // namespace tt::app
