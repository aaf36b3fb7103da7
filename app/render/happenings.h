// What just happened in the game that a player should hear or feel, read from the world once per
// drawn frame: money picked up or paid in, purchases, receipts handed over, passengers boarding,
// buses pulling in and out. The game's rules are untouched; this only watches.
#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "app/scene_kinds.h"

namespace tt {
class World;
}

namespace tt::app {

struct Happened {
  int pickups = 0;    // money items that landed (the wallet rose by 10 each)
  int paid = 0;       // wallet units a buy point took
  int purchases = 0;  // buy points or stages paid off
  int receipts = 0;   // receipts handed to passengers
  int boardings = 0;  // passengers gone into their bus
  int busArrivals = 0;
  int busDepartures = 0;
};

class Happenings {
 public:
  // Since the last call. A new world (start over) starts afresh and reports nothing at once.
  const Happened& update(World& world);
  const Happened& last() const { return last_; }

 private:
  struct Inbox {
    int purchases = 0;
  };
  struct Seen {
    int state = 0;  // customers: their Customerstate; buses: 1 parked, 2 pulling out
    bool bus = false;
    bool mark = false;  // seen this frame
  };
  const World* world_ = nullptr;
  std::shared_ptr<Inbox> inbox_;  // shared with the world's event listener, which may outlive us
  int32_t wallet_ = 0;
  std::map<uint64_t, Seen> seen_;
  KindCache kinds_;
  Happened last_;
};

}  // namespace tt::app
