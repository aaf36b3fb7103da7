// A bus stop's upgrade zone hides while a bus is boarding and comes back with the next empty bus;
// meanwhile the front ends draw it as a faint outline saying "next bus", so the player knows the
// thing to buy has not gone for good.
#pragma once
#include <vector>

#include "host/math.h"

namespace tt {
class World;
}

namespace tt::app {

struct HiddenPad {
  Vec3 at;  // the zone's centre on the floor
  float halfX = 1, halfZ = 1;
};

// Stops that are in play, still have an upgrade to sell, and hide its zone right now.
void hiddenUpgradePads(const World& world, std::vector<HiddenPad>& out);

}  // namespace tt::app
