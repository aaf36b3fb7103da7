#include "app/render/money_stack.h"

#include <algorithm>

namespace tt::app {

void MoneyStack::update(double now, int wallet, bool paying, Vec3 zone) {
  bills_ = std::clamp((wallet + 9) / 10, 0, kCap);
  flying_.erase(
      std::remove_if(flying_.begin(), flying_.end(), [&](const Flying& f) { return now - f.start > kFlight; }),
      flying_.end());
  if (!paying) {
    nextBill_ = -1;
    return;
  }
  // On schedule, not once a frame: a slow frame launches the bills it owes, each from its own time.
  if (nextBill_ < 0) nextBill_ = now;
  while (nextBill_ <= now) {
    flying_.push_back({zone, nextBill_});
    ++launched_;
    nextBill_ += 1.0 / kBillsPerSecond;
  }
}

}  // namespace tt::app
