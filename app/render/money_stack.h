// Money the player can see: the wallet as a pile of bills on the player's back (one bill per
// item's worth, up to a cap) and, while a buy point takes money, bills flying from the pile into
// it at a fixed rate however fast it ticks. Drawn only: the wallet is the game's.
#pragma once
#include <vector>

#include "host/math.h"

namespace tt::app {

class MoneyStack {
 public:
  static constexpr int kCap = 24;               // bills drawn at most
  static constexpr double kBillsPerSecond = 8;  // into a buy point being paid
  static constexpr double kFlight = 0.35;       // seconds from the back to the zone

  // `paying`: a buy point at `zone` took money this frame.
  void update(double now, int wallet, bool paying, Vec3 zone);

  int bills() const { return bills_; }
  struct Flying {
    Vec3 to;
    double start;
  };
  const std::vector<Flying>& flying() const { return flying_; }
  int launched() const { return launched_; }  // bills sent flying so far
  // Share 0..1 of a flight done at `now`.
  static float progress(const Flying& f, double now) {
    double t = (now - f.start) / kFlight;
    return float(t < 0 ? 0 : t > 1 ? 1 : t);
  }

 private:
  int bills_ = 0;
  double nextBill_ = -1;
  int launched_ = 0;
  std::vector<Flying> flying_;
};

}  // namespace tt::app
