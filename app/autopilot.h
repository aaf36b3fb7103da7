// The autopilot: a player made of code. It looks at the scene the way a person looks at the
// screen, through the town reader (next_step.h: who waits where, where money lies, what a buy
// point still costs) and the wallet, and only ever moves the joystick; it finds its way with the
// navigation grid.
//
// What it does: a purchase it can pay off now comes first (the cheapest; it stays on the buy point
// until it is done). Otherwise it serves where it stands while people wait there, and else goes
// on the nearest errand: a counter where customers wait, a stop where passengers wait to pay, or
// money on the floor, with waiting time counting in favour so that nobody waits for ever (one who
// has waited nearly four minutes comes before any money, and money left lying that long counts
// like such a customer, so no corner of the town piles up money for good; money it cannot reach
// within 40 s it leaves alone for five minutes). With
// nothing else to do it pays into the cheapest buy point; what is paid stays paid.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/next_step.h"
#include "host/handles.h"
#include "host/math.h"

namespace tt {
class World;
class GameObject;
}  // namespace tt

namespace tt::app {

class Autopilot {
 public:
  explicit Autopilot(World& world);

  // Looks, decides and sets the joystick for the coming frame.
  void beforeFrame();

  using Goal = StepKind;
  Goal goal() const { return goal_.kind; }
  // What it is doing now, for progress lines and tests.
  std::string goalText() const;

 private:
  using Target = Place;  // a place seen in the last look at the scene

  void look();
  void decide();
  void steer();
  const Target* current() const;
  Vec3 playerPosition() const;
  void checkProgress();
  const Target* nearest(Goal kind) const;
  const Target* bestErrand() const;
  bool someoneNeglected() const;
  double waited(const Target& t) const;
  bool coolingDown(ObjectId id) const;

  World& world_;
  TownReader reader_;
  std::vector<Target> seen_;
  Target goal_;
  bool committed_ = false;               // a buy point it can pay off: stays until done
  double watchSince_ = -1;               // standing at the current counter or stop since
  std::vector<uint64_t> watched_;        // who waited there then
  double lastBusy_ = 0;                  // someone last waited at the current counter or stop
  double goalSince_ = 0;                 // the current goal was chosen at
  std::map<uint64_t, double> cooldown_;  // targets that made no progress, until this time
  // Customers waiting at a counter or stop, since when; sorted by customer, rebuilt every look.
  using Since = std::pair<uint64_t, double>;
  std::vector<Since> waitingSince_, sinceScratch_;
  const double* waitingSince(uint64_t who) const;

  std::vector<Vec3> path_;  // corners still ahead
  Vec3 pathEnd_;
  double pathTime_ = -1;
  Vec3 lastPos_;
  double lastMoveCheck_ = 0;
  double sidestepUntil_ = -1;
  Vec3 sidestep_;
  int frame_ = 0;
};

}  // namespace tt::app
