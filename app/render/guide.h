// The newcomer's guide: the next step (next_step.h) as a place on the floor, looked up five times
// a second. It hides while the player stands where that step is done, and for good once the
// player has bought as many things as the scene's GuideSettings say (three without one).
#pragma once
#include <memory>

#include "app/next_step.h"

namespace tt {
class World;
}

namespace tt::app {

class Guide {
 public:
  // Once per drawn frame.
  void update(World& world);

  bool visible() const { return visible_; }
  const Step& step() const { return step_; }
  // The last look at the town (buy points and what they owe, for the reveal).
  const TownView& view() const { return view_; }
  int purchases() const { return purchases_; }

 private:
  const World* world_ = nullptr;
  std::unique_ptr<TownReader> reader_;
  int frame_ = 0;
  int purchases_ = 0;
  int hideAfter_ = 3;
  TownView view_;
  std::vector<Place> counters_;
  Step step_;
  double counterBusy_ = -1e9;  // the counter named last had customers waiting, at this time
  bool visible_ = false;
};

// Purchases made so far, as the save tells it (each writes one unlocked flag).
int purchasesMade(const World& world);

}  // namespace tt::app
