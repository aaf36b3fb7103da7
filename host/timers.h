// Scheduled calls, repeating calls and waiting routines, kept in one queue ordered by due time
// (ties in the order they were scheduled).
#pragma once
#include <cstdint>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/handles.h"

namespace tt {

class World;

class Timers {
 public:
  explicit Timers(World& w) : world_(w) {}

  void schedule(Component& c, std::string_view method, double delay);
  void repeat(Component& c, std::string_view method, double firstDelay, double period);
  void routine(Component& c, Routine r);  // first step runs at once
  void cancel(Component& c, std::string_view method);
  void cancelAll(Component& c);
  void stopRoutines(Component& c);
  bool pending(const Component& c, std::string_view method) const;
  size_t pendingCount() const { return live_; }

  // Runs everything due by `now` (step 4 of the frame).
  void runDue(double now, uint64_t frame);

 private:
  enum class Kind : uint8_t { Call, Repeat, Routine };
  struct Entry {
    ComponentId owner;
    Kind kind = Kind::Call;
    bool live = false;
    std::string method;
    Routine routine;
    double base = 0;  // time of the first run; repeats run at base + n * period
    double period = 0;
    uint64_t runs = 0;
    double due = 0;
    uint64_t notBeforeFrame = 0;  // periods of 0 or less run once per frame
    uint32_t gen = 0;
  };
  struct QueueItem {
    double due;
    uint64_t seq;
    uint32_t entry;
    uint32_t gen;
    bool operator>(const QueueItem& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  uint32_t allocate();
  void push(uint32_t index);
  void release(uint32_t index);
  double now() const;

  World& world_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> free_;
  std::priority_queue<QueueItem, std::vector<QueueItem>, std::greater<QueueItem>> queue_;
  uint64_t seq_ = 0;
  size_t live_ = 0;
};

}  // namespace tt
