// People the game puts on one spot (two passengers waiting at the same stop point) are drawn a
// little apart, so they read as two. Only the drawing moves; the game's positions stay as they are.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "host/math.h"

namespace tt {
class World;
}

namespace tt::app {

// Drawn offset by object index, for customers standing within kSameSpot of another; the first of
// each group stays, the others stand round it.
inline constexpr float kSameSpot = 0.3f;
inline constexpr float kApart = 0.6f;
void spreadCrowd(const World& world, std::unordered_map<uint32_t, Vec3>& offsets);

}  // namespace tt::app
