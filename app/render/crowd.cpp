#include "app/render/crowd.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

void spreadCrowd(const World& world, std::unordered_map<uint32_t, Vec3>& offsets) {
  offsets.clear();
  struct Person {
    uint32_t index;
    Vec3 at;
  };
  // Bucketed by a grid of the spot size, so a big crowd costs little.
  std::map<std::pair<int, int>, std::vector<Person>> cells;
  world.forEachActiveInScene([&](GameObject& o) {
    const Visual* v = o.getComponent<Visual>();
    if (!v || v->kind != "customer") return true;
    Vec3 p = o.position();
    cells[{int(std::floor(p.x / kSameSpot)), int(std::floor(p.z / kSameSpot))}].push_back({o.id().index, p});
    return true;
  });
  std::unordered_map<uint32_t, bool> placed;
  for (auto& [cell, people] : cells) {
    for (const Person& first : people) {
      if (placed.count(first.index)) continue;
      placed[first.index] = true;
      // Everyone on this spot (this cell and its neighbours), in a fixed order.
      std::vector<uint32_t> group{first.index};
      for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = cells.find({cell.first + dx, cell.second + dz});
          if (it == cells.end()) continue;
          for (const Person& q : it->second)
            if (!placed.count(q.index) && std::hypot(q.at.x - first.at.x, q.at.z - first.at.z) < kSameSpot)
              group.push_back(q.index);
        }
      // The first stays (it is where the queue's head is); the others stand round it on a spiral.
      for (size_t k = 0; k < group.size(); ++k) {
        placed[group[k]] = true;
        if (k == 0) continue;
        float a = 2.3999632f * float(k);  // the golden angle: no two land on one place
        float r = kApart * std::sqrt(float(k));
        offsets[group[k]] = {r * std::cos(a), 0, r * std::sin(a)};
      }
    }
  }
}

}  // namespace tt::app
