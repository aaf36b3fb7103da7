// The invariants of a long autopilot run, checked after every frame: the wallet never negative,
// each open counter holds one receipt, no seat held twice, no bus over its seats, no customer
// in one phase for over five simulated minutes, and live objects bounded. Shared by the soak test
// and the day-long soak tool.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "busline/bus.h"
#include "busline/customer.h"
#include "core/counter.h"
#include "rooms/digital_lab.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

namespace tt::app {

class SoakWatch {
 public:
  explicit SoakWatch(SimRun& run) : run_(run), w_(run.world()) {}

  void afterFrame();

  // Breaches of the books (wallet, receipts, seats, buses), and customers stuck in one phase.
  int bookFailures() const { return failureCount_ - stuckCustomers_; }
  int stuckCustomers() const { return stuckCustomers_; }
  // The first few breaches in full, each with its time.
  const std::vector<std::string>& failures() const { return failures_; }
  // Live objects after the town is fully open, against the peak before; "" when bounded.
  std::string objectGrowth() const;
  size_t objectsBefore() const { return baseline_; }
  size_t objectsPeak() const { return peak_; }

 private:
  static constexpr int kRefreshFrames = 10;
  static constexpr double kSettle = 1800;   // everything is open by then
  static constexpr double kMaxPhase = 300;  // five simulated minutes

  void refresh();
  void phase(const Component& c, const std::string& fields, double now);
  void fail(const std::string& what);

  struct Phase {
    std::string phase;
    double since;
    bool reported;
  };
  struct Watched {
    Ref<Counter> counter;
    bool hadReceipt = false;
  };
  SimRun& run_;
  World& w_;
  long frames_ = 0;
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
  std::vector<std::string> failures_;
  int failureCount_ = 0;
  int stuckCustomers_ = 0;
};

}  // namespace tt::app
