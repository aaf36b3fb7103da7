// What the town says in words over its objects, gathered from the world each frame: the world
// labels (bus counts, prices) and the owed amount of the staged buy points, which keep no label
// of their own. Labels of one parent read as one badge, so a bus's passenger and seat counts
// read "2 / 4" and never "24".
#pragma once
#include <string>
#include <vector>

#include "host/math.h"

namespace tt {
class World;
}

namespace tt::app {

struct Badge {
  Vec3 at;  // world point the badge hangs at
  std::string text;
  float size = 1;         // world size of the text (the WorldLabel's)
  bool price = false;     // a buy point's price: drawn with a money icon
  float paid = -1;        // paid share 0..1 of that price; -1 when unknown
  bool overRing = false;  // shares its object with a progress ring, so sits above it
};

void collectBadges(const World& world, std::vector<Badge>& out);

}  // namespace tt::app
