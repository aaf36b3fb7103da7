#include "app/render/money_stack.h"

#include <algorithm>

namespace tt::app {

void MoneyStack::update(double now, int wallet, bool paying, Vec3 zone) {
  bills_ = std::clamp((wallet + 9) / 10, 0, kCap);
  flying_.erase(std::remove_if(flying_.begin(), flying_.end(), [&](const Flying& f) { return now - f.start > kFlight; }),
                flying_.end());
  if (!paying) {
    nextBill_ = -1;
    return;
  }
  if (nextBill_ < 0 || now >= nextBill_) {
    flying_.push_back({zone, now});
    nextBill_ = now + 1.0 / kBillsPerSecond;
  }
}

}  // namespace tt::app
