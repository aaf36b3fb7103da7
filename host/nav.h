// Navigation: a walkable grid built from the scene's floor and static obstacles, A* with
// line-of-sight smoothing, and agents that walk the paths.
#pragma once
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/colliders.h"
#include "host/component.h"
#include "host/math.h"

namespace tt {

class World;

// Floor: the top faces of the lowest static slabs (solid colliders without a body that are at
// least twice as wide as they are tall). Obstacles: other static solids that rise more than
// kStepHeight above the floor and start below kClearance over it, inflated by agentRadius.
// A scene without any floor slab is open ground: walkable everywhere except at obstacles.
class Navigation {
 public:
  explicit Navigation(World& w) : world_(w) {}

  static constexpr float kStepHeight = 0.3f;
  static constexpr float kClearance = 2.0f;

  float cellSize = 0.25f;
  float agentRadius = 0.3f;

  // Path from `from` to `to` on the walkable grid (the end snaps to the nearest walkable cell,
  // or to the nearest reachable one). The first point is `from`; corners lie at floor height.
  // Empty when the floor has no walkable cell.
  std::vector<Vec3> findPath(Vec3 from, Vec3 to);
  bool isWalkable(Vec3 p);
  // The grid is rebuilt on use whenever the static colliders change; this forces it.
  void invalidate() { built_ = false; }
  float floorHeight() const { return floorY_; }

 private:
  void ensureGrid(Vec3 a, Vec3 b);
  void build(const std::vector<Aabb>& solids, Vec3 a, Vec3 b);
  bool walkableCell(int i, int j) const {  // inline: the search asks for every neighbour
    if (i < 0 || j < 0 || i >= width_ || j >= depth_) return openGround_;
    return walkable_[size_t(j) * width_ + i] != 0;
  }
  bool cellOf(Vec3 p, int& i, int& j) const;
  Vec3 cellCenter(int index) const;
  float cellX(int i) const { return origin_.x + (float(i) + 0.5f) * cell_; }
  float cellZ(int j) const { return origin_.z + (float(j) + 0.5f) * cell_; }
  int nearestWalkable(Vec3 p, Vec3 prefer) const;
  std::vector<Vec3> walkablePath(Vec3 from, Vec3 to);  // findPath() on the grid as it stands
  bool lineWalkable(Vec3 a, Vec3 b) const;
  std::vector<int> search(int start, int goal, bool& reached) const;
  // search() through a memo of its answers on this grid: agents and the autopilot walk between
  // the same few spots, so most searches were made before.
  const std::vector<int>& searchKept(int start, int goal, bool& reached);

  World& world_;
  bool built_ = false;
  bool openGround_ = true;
  // What the grid was built from: the static solids and the grid settings.
  std::vector<Aabb> builtFrom_;
  float builtCellSize_ = 0, builtAgentRadius_ = 0;
  std::vector<Aabb> solids_;  // scratch: the static solids now
  Vec3 origin_;
  float cell_ = 0.25f;  // cellSize, widened if the area would need too many cells
  int width_ = 0, depth_ = 0;
  float floorY_ = 0;
  std::vector<uint8_t> walkable_;
  std::vector<uint8_t> walkPadded_;  // walkable_ with a border of blocked cells, for the search
  struct SearchCell {                // search scratch per cell, see search(): one cache line holds all of it
    float g = INFINITY;
    int parent = -1;
    uint8_t closed = 0;
  };
  mutable std::vector<SearchCell> searchCells_;
  mutable std::vector<int> searchTouched_;
  struct KeptSearch {
    std::vector<int> cells;
    bool reached = false;
  };
  std::unordered_map<uint64_t, KeptSearch> kept_;  // by start and goal cell; cleared with the grid
  // findPath's answers on this grid by the exact ends asked (their bits): agents come and go
  // between the same spots. Cleared with the grid.
  struct PathEnds {
    uint32_t bits[6];
    bool operator==(const PathEnds&) const = default;
  };
  struct PathEndsHash {
    size_t operator()(const PathEnds& e) const {
      uint64_t h = 0x9E3779B97F4A7C15ull;
      for (uint32_t b : e.bits) h = (h ^ b) * 0x100000001B3ull;
      return size_t(h ^ (h >> 29));
    }
  };
  std::unordered_map<PathEnds, std::vector<Vec3>, PathEndsHash> keptPaths_;
};

// Walks its object along the computed path at `speed` (no acceleration ramp: arrival times stay
// predictable), keeping the object's own height. It stops at `stoppingDistance` before the end.
class NavAgent : public ComponentT<NavAgent> {
 public:
  static constexpr const char* kTypeName = "NavAgent";
  float speed = 3.5f;
  float angularSpeed = 360;  // degrees per second when turning to face the motion
  float acceleration = 8;
  float stoppingDistance = 0;
  bool updateRotation = true;

  void fields(FieldVisitor& v) override {
    v("speed", speed, kSpeedRange);
    v("angularSpeed", angularSpeed, FieldRule::range(0, 100000));
    v("acceleration", acceleration, FieldRule::range(0, 1000));
    v("stoppingDistance", stoppingDistance, FieldRule::range(0, 100));
    v("updateRotation", updateRotation);
  }

  // Computes the path at once; pathPending() stays true until the agent's next update.
  void setDestination(Vec3 worldPoint);
  Vec3 destination() const { return destination_; }
  void stop() {
    stopped_ = true;
    velocity_ = {};
  }
  void resume() { stopped_ = false; }
  bool isStopped() const { return stopped_; }
  void resetPath();

  // The arrival test's values. Distances are horizontal; with no path the remaining one is 0.
  bool pathPending() const { return pending_; }
  float remainingDistance() const;
  const std::vector<Vec3>& corners() const { return corners_; }  // waypoints still ahead
  bool hasPath() const { return !corners_.empty(); }
  // Exactly zero while standing: stopped, without a path, or within the stopping distance.
  Vec3 velocity() const { return velocity_; }
  // No path pending, remaining distance within the stopping distance, and no path or standing.
  bool arrived() const;

  void update() override;

 private:
  void walk(float dt);  // update() of an agent with a path to walk
  Vec3 destination_;
  std::vector<Vec3> corners_;
  bool pending_ = false;
  bool stopped_ = false;
  Vec3 velocity_;
};

}  // namespace tt
