#include "host/nav.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>

#include "host/bits.h"
#include "host/float_to_int.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt {

namespace {

constexpr size_t kMaxCells = size_t(1) << 22;  // widen cells beyond this rather than run out of memory
constexpr float kSqrt2 = 1.41421356f;
// The eight moves of the search, in the order it tries them: rows dj = -1, 0, 1, each di = -1, 0, 1.
constexpr int kMoveDi[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kMoveDj[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// The open list: a 4-ary min-heap (half the depth of a binary one, for the many pushes of a
// town-wide search). Entries are all different, so any heap pops them in the same order.
template <class T>
class MinHeap4 {
 public:
  bool empty() const { return items_.empty(); }
  void push(const T& v) {
    size_t i = items_.size();
    items_.push_back(v);
    while (i > 0) {
      size_t parent = (i - 1) / 4;
      if (!(items_[parent] > v)) break;
      items_[i] = items_[parent];
      i = parent;
    }
    items_[i] = v;
  }
  T popMin() {
    T top = items_[0];
    T last = items_.back();
    items_.pop_back();
    size_t n = items_.size(), i = 0;
    if (n == 0) return top;
    // The hole at the top sinks along the smallest children to the bottom, and the last entry
    // rises from there: it nearly always belongs near the bottom, so this saves a comparison a level.
    while (true) {
      size_t first = 4 * i + 1;
      if (first >= n) break;
      size_t best = first, end = std::min(first + 4, n);
      for (size_t c = first + 1; c < end; ++c)
        if (items_[best] > items_[c]) best = c;
      items_[i] = items_[best];
      i = best;
    }
    while (i > 0) {
      size_t parent = (i - 1) / 4;
      if (!(items_[parent] > last)) break;
      items_[i] = items_[parent];
      i = parent;
    }
    items_[i] = last;
    return top;
  }

 private:
  std::vector<T> items_;
};
// An agent halts this far inside its stopping distance, so "remaining <= stopping" holds exactly.
constexpr float kStopInside = 1e-4f;

struct Rect {
  float x0, z0, x1, z1;
};

bool onAgent(const GameObject& obj) {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (o->getComponent<NavAgent>()) return true;
  return false;
}

// Static solid colliders, not counting the agents' own bodies, in registration order.
void staticSolids(World& world, std::vector<Aabb>& out) {
  out.clear();
  world.physics().staticSolidBounds(out, onAgent);
}

bool isSlab(const Aabb& b) {
  float h = b.max.y - b.min.y;
  return std::min(b.max.x - b.min.x, b.max.z - b.min.z) >= 2.0f * h;
}

float horizontalDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// ---- grid --------------------------------------------------------------------------------------

void Navigation::ensureGrid(Vec3 a, Vec3 b) {
  staticSolids(world_, solids_);
  // The grid stands while it was built from these very solids and settings (compared bit for bit).
  bool stale = !built_ || !sameBits(builtCellSize_, cellSize) || !sameBits(builtAgentRadius_, agentRadius) ||
               builtFrom_.size() != solids_.size() ||
               (!solids_.empty() && std::memcmp(builtFrom_.data(), solids_.data(), solids_.size() * sizeof(Aabb)) != 0);
  if (!stale && openGround_) {
    // Open ground has no edge of its own: the grid must also cover both ends of the query.
    int i, j;
    stale = !cellOf(a, i, j) || !cellOf(b, i, j);
  }
  if (!stale) return;
  builtFrom_ = solids_;
  builtCellSize_ = cellSize;
  builtAgentRadius_ = agentRadius;
  built_ = true;
  build(builtFrom_, a, b);
}

void Navigation::build(const std::vector<Aabb>& solids, Vec3 a, Vec3 b) {
  std::vector<const Aabb*> floors, obstacles;
  float floorY = std::numeric_limits<float>::infinity();
  for (const Aabb& s : solids)
    if (isSlab(s)) floorY = std::min(floorY, s.max.y);
  openGround_ = !std::isfinite(floorY);
  if (openGround_) {
    // Without a floor, obstacles stand on the ground where the lowest of them starts.
    floorY = solids.empty() ? a.y : std::numeric_limits<float>::infinity();
    for (const Aabb& s : solids) floorY = std::min(floorY, s.min.y);
  }
  floorY_ = floorY;
  for (const Aabb& s : solids) {
    if (!openGround_ && isSlab(s) && s.max.y <= floorY + kStepHeight) floors.push_back(&s);
    else if (s.max.y > floorY + kStepHeight && s.min.y < floorY + kClearance) obstacles.push_back(&s);
  }

  float r = std::max(0.0f, std::isfinite(agentRadius) ? agentRadius : 0.0f);
  cell_ = std::isfinite(cellSize) && cellSize > 0.01f ? cellSize : 0.25f;
  Rect area{INFINITY, INFINITY, -INFINITY, -INFINITY};
  auto grow = [&](float x0, float z0, float x1, float z1) {
    area = {std::min(area.x0, x0), std::min(area.z0, z0), std::max(area.x1, x1), std::max(area.z1, z1)};
  };
  if (openGround_) {
    for (const Aabb* o : obstacles) grow(o->min.x - r, o->min.z - r, o->max.x + r, o->max.z + r);
    for (Vec3 p : {a, b})
      if (p.isFinite()) grow(p.x, p.z, p.x, p.z);
    if (!(area.x0 <= area.x1)) grow(0, 0, 0, 0);
    float margin = 4 * cell_ + 0.5f;  // room to walk round obstacles at the edge
    area = {area.x0 - margin, area.z0 - margin, area.x1 + margin, area.z1 + margin};
  } else {
    for (const Aabb* f : floors) grow(f->min.x, f->min.z, f->max.x, f->max.z);
  }
  auto cellsFor = [&](float c) {
    return std::pair<int, int>{std::max(1, clampedInt(std::ceil((area.x1 - area.x0) / c))),
                               std::max(1, clampedInt(std::ceil((area.z1 - area.z0) / c)))};
  };
  std::pair<int, int> size = cellsFor(cell_);
  while (size_t(size.first) * size_t(size.second) > kMaxCells) {
    cell_ *= 2;
    if (!std::isfinite(cell_)) {  // an area wider than any float: one cell
      size = {1, 1};
      break;
    }
    size = cellsFor(cell_);
  }
  width_ = size.first;
  depth_ = size.second;
  origin_ = {area.x0, floorY_, area.z0};
  walkable_.assign(size_t(width_) * size_t(depth_), openGround_ ? 1 : 0);
  kept_.clear();
  keptPaths_.clear();

  // Marks the cells whose centres lie inside a rectangle.
  auto fill = [&](Rect q, uint8_t value) {
    int i0 = std::max(0, clampedInt(std::ceil((q.x0 - origin_.x) / cell_ - 0.5f)));
    int i1 = std::min(width_ - 1, clampedInt(std::floor((q.x1 - origin_.x) / cell_ - 0.5f)));
    int j0 = std::max(0, clampedInt(std::ceil((q.z0 - origin_.z) / cell_ - 0.5f)));
    int j1 = std::min(depth_ - 1, clampedInt(std::floor((q.z1 - origin_.z) / cell_ - 0.5f)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) walkable_[size_t(j) * width_ + i] = value;
  };
  for (const Aabb* f : floors) fill({f->min.x, f->min.z, f->max.x, f->max.z}, 1);
  for (const Aabb* o : obstacles) fill({o->min.x - r, o->min.z - r, o->max.x + r, o->max.z + r}, 0);
  walkPadded_.assign(size_t(width_ + 2) * size_t(depth_ + 2), 0);
  for (int j = 0; j < depth_; ++j)
    std::copy_n(walkable_.begin() + ptrdiff_t(j) * width_, width_,
                walkPadded_.begin() + ptrdiff_t(j + 1) * (width_ + 2) + 1);
}

bool Navigation::cellOf(Vec3 p, int& i, int& j) const {
  if (!p.isFinite() || width_ == 0) return false;
  float fx = (p.x - origin_.x) / cell_, fz = (p.z - origin_.z) / cell_;
  if (fx < 0 || fz < 0 || fx >= float(width_) || fz >= float(depth_)) return false;
  i = std::min(width_ - 1, int(fx));
  j = std::min(depth_ - 1, int(fz));
  return true;
}

Vec3 Navigation::cellCenter(int index) const { return {cellX(index % width_), floorY_, cellZ(index / width_)}; }

// Ties (an end in the middle of a wall) go to the side nearer `prefer`, so nobody walks round a
// wall to stand on its far side.
//
// The cells are taken in index order, and a cell farther than the best so far (plus the tie
// margin) changes nothing. A cell is at least as far as its distance along either axis, so whole
// rows, and the ends of a row, that lie farther than that along one axis are passed over without
// computing a distance: the answer is the one a visit of every cell gives.
int Navigation::nearestWalkable(Vec3 p, Vec3 prefer) const {
  int best = -1;
  float bestD = INFINITY, bestPrefer = INFINITY;
  // The axis distance a cell must exceed to be passed over; a hair of slack for the rounding of
  // the exact distance.
  auto beyond = [&](float axisDistance) { return std::fabs(axisDistance) * (1 - 1e-6f) > bestD + 1e-4f; };
  for (int j = 0; j < depth_; ++j) {
    if (beyond(cellZ(j) - p.z)) continue;
    // Cell x grows with i: the cells near enough along x form one run [lo, hi).
    int lo = 0, hi = width_;
    if (std::isfinite(bestD)) {
      float reach = (bestD + 1e-4f) / cell_;
      float mid = (p.x - origin_.x) / cell_ - 0.5f;
      // Bounded before the +-1/2 so a point far off the grid cannot overflow the int.
      lo = std::clamp(clampedInt(std::floor(mid - reach), -1, width_ + 1) - 1, 0, width_);
      hi = std::clamp(clampedInt(std::ceil(mid + reach), -2, width_) + 2, lo, width_);
      while (lo > 0 && !beyond(cellX(lo - 1) - p.x)) --lo;
      while (lo < hi && cellX(lo) < p.x && beyond(cellX(lo) - p.x)) ++lo;
      while (hi < width_ && !beyond(cellX(hi) - p.x)) ++hi;
      while (hi > lo && cellX(hi - 1) > p.x && beyond(cellX(hi - 1) - p.x)) --hi;
    }
    const size_t row = size_t(j) * size_t(width_);
    for (int i = lo; i < hi; ++i) {
      size_t k = row + size_t(i);
      if (!walkable_[k]) continue;
      Vec3 c = cellCenter(int(k));
      // Surely farther than that: passed over without the exact distance. The squares of these
      // floats are exact in double, and the margin is far wider than the distance's rounding.
      float dx = c.x - p.x, dz = c.z - p.z;
      double reach = double(bestD + 1e-4f) * (1 + 1e-6);
      if (double(dx) * dx + double(dz) * dz > reach * reach) continue;
      float d = horizontalDistance(c, p);
      if (d > bestD + 1e-4f) continue;
      float dp = horizontalDistance(c, prefer);
      if (d < bestD - 1e-4f || dp < bestPrefer) {
        bestD = std::min(bestD, d);
        bestPrefer = dp;
        best = int(k);
      }
    }
  }
  return best;
}

bool Navigation::isWalkable(Vec3 p) {
  ensureGrid(p, p);
  int i, j;
  if (!cellOf(p, i, j)) return openGround_ && p.isFinite();
  return walkableCell(i, j);
}

// Grid traversal (Amanatides-Woo) of every cell the segment touches; through an exact corner both
// side cells must be free, so a path never squeezes between two diagonal blocks.
bool Navigation::lineWalkable(Vec3 a, Vec3 b) const {
  float x0 = (a.x - origin_.x) / cell_, z0 = (a.z - origin_.z) / cell_;
  float x1 = (b.x - origin_.x) / cell_, z1 = (b.z - origin_.z) / cell_;
  // Far beyond the grid every cell reads the same (open ground or not): a bounded range keeps the
  // walk's length and its sums in int.
  constexpr int kFar = 1 << 24;
  auto cellAt = [](float v) { return clampedInt(std::floor(v), -kFar, kFar); };
  int i = cellAt(x0), j = cellAt(z0);
  int iEnd = cellAt(x1), jEnd = cellAt(z1);
  float dx = x1 - x0, dz = z1 - z0;
  int si = dx > 0 ? 1 : -1, sj = dz > 0 ? 1 : -1;
  float tdx = dx != 0 ? std::fabs(1.0f / dx) : INFINITY;
  float tdz = dz != 0 ? std::fabs(1.0f / dz) : INFINITY;
  float tx = dx != 0 ? ((si > 0 ? float(i + 1) - x0 : x0 - float(i)) * tdx) : INFINITY;
  float tz = dz != 0 ? ((sj > 0 ? float(j + 1) - z0 : z0 - float(j)) * tdz) : INFINITY;
  int guard = std::abs(iEnd - i) + std::abs(jEnd - j) + 2;
  auto walk = [&](auto free) {
    while (guard-- > 0) {
      if (!free(i, j)) return false;
      if (i == iEnd && j == jEnd) return true;
      if (std::fabs(tx - tz) < 1e-6f) {
        if (!free(i + si, j) || !free(i, j + sj)) return false;
        i += si;
        j += sj;
        tx += tdx;
        tz += tdz;
        --guard;
      } else if (tx < tz) {
        i += si;
        tx += tdx;
      } else {
        j += sj;
        tz += tdz;
      }
    }
    return free(iEnd, jEnd);
  };
  // The walk only heads one way along each axis, at most `guard` steps, looking one cell further
  // at corners: when all of that lies on the grid, its cells are read without bounds tests.
  int iFar = i + si * (guard + 1), jFar = j + sj * (guard + 1);
  if (std::min(i, iFar) >= 0 && std::max(i, iFar) < width_ && std::min(j, jFar) >= 0 && std::max(j, jFar) < depth_)
    return walk([this](int ci, int cj) { return walkable_[size_t(cj) * size_t(width_) + size_t(ci)] != 0; });
  return walk([this](int ci, int cj) { return walkableCell(ci, cj); });
}

// A* over 8 neighbours with the octile distance; no corner cutting. When the goal cannot be
// reached, the path leads to the reached cell nearest to it.
std::vector<int> Navigation::search(int start, int goal, bool& reached) const {
  // The search runs on the grid with a border of blocked cells (walkPadded_), so a neighbour
  // needs no bounds test. Padded cell numbers keep the row-major order, and so every tie.
  const int w2 = width_ + 2;
  const int n = int(walkPadded_.size());
  auto padded = [&](int k) { return (k / width_ + 1) * w2 + k % width_ + 1; };
  const int gi = goal % width_, gj = goal / width_;
  const int startP = padded(start), goalP = padded(goal);
  auto hAt = [&](int i, int j) {
    float dx = std::fabs(float(i - gi)), dz = std::fabs(float(j - gj));
    return std::max(dx, dz) + (kSqrt2 - 1) * std::min(dx, dz);
  };
  // Scratch kept between searches: a town-sized grid is too big to allocate for every path.
  // Only the cells the last search touched need resetting.
  if (int(searchCells_.size()) != n) {
    searchCells_.assign(n, SearchCell{});
    searchTouched_.clear();
  }
  for (int k : searchTouched_) searchCells_[k] = SearchCell{};
  searchTouched_.clear();
  SearchCell* cell = searchCells_.data();
  const uint8_t* walk = walkPadded_.data();
  // Ordered by f, then h, then cell: f and h are never negative, so their bits order as they do
  // and one integer holds both; with the cell beside them in one wide integer, a heap step makes
  // one comparison.
#if defined(__SIZEOF_INT128__)
  struct Open {
    unsigned __int128 key;
    Open(uint64_t fh, int k) : key((unsigned __int128)fh << 32 | uint32_t(k)) {}
    uint64_t fh() const { return uint64_t(key >> 32); }
    int k() const { return int(uint32_t(key)); }
    bool operator>(const Open& o) const { return key > o.key; }
  };
#else
  struct Open {
    uint64_t fhBits;
    int cell;
    Open(uint64_t fh, int k) : fhBits(fh), cell(k) {}
    uint64_t fh() const { return fhBits; }
    int k() const { return cell; }
    bool operator>(const Open& o) const { return fhBits != o.fhBits ? fhBits > o.fhBits : cell > o.cell; }
  };
#endif
  auto bits = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);  // std::bit_cast, which the browser toolchain lacks
    return uint64_t(u);
  };
  int offset[8];
  for (int b = 0; b < 8; ++b) offset[b] = kMoveDj[b] * w2 + kMoveDi[b];
  MinHeap4<Open> open;
  cell[startP].g = 0;
  searchTouched_.push_back(startP);
  float h0 = hAt(start % width_, start / width_);
  open.push({bits(h0) << 32 | bits(h0), startP});
  int best = startP;
  float bestH = h0;
  reached = false;
  while (!open.empty()) {
    Open top = open.popMin();
    const int curK = top.k();
    if (cell[curK].closed) continue;
    cell[curK].closed = 1;
    float curH;
    uint32_t hBits = uint32_t(top.fh());
    std::memcpy(&curH, &hBits, sizeof curH);
    if (curH < bestH) {
      bestH = curH;
      best = curK;
    }
    if (curK == goalP) {
      reached = true;
      best = goalP;
      break;
    }
    int ci = curK % w2 - 1, cj = curK / w2 - 1;
    float gc = cell[curK].g;
    for (int b = 0; b < 8; ++b) {
      int di = kMoveDi[b], dj = kMoveDj[b], nk = curK + offset[b];
      if (!walk[nk]) continue;
      if (di && dj && (!walk[curK + di] || !walk[curK + dj * w2])) continue;  // no corner cutting
      float ng = gc + (di && dj ? kSqrt2 : 1.0f);
      SearchCell& next = cell[nk];
      if (next.closed || ng >= next.g) continue;
      if (next.g == INFINITY) searchTouched_.push_back(nk);
      next.g = ng;
      next.parent = curK;
      float hn = hAt(ci + di, cj + dj);
      open.push({bits(ng + hn) << 32 | bits(hn), nk});
    }
  }
  std::vector<int> cells;
  for (int k = best; k >= 0; k = cell[k].parent) cells.push_back((k / w2 - 1) * width_ + k % w2 - 1);
  std::reverse(cells.begin(), cells.end());
  return cells;
}

const std::vector<int>& Navigation::searchKept(int start, int goal, bool& reached) {
  constexpr size_t kMaxKept = 4096;  // distinct trips; past this the memo starts over
  if (kept_.size() >= kMaxKept) kept_.clear();
  auto [it, fresh] = kept_.try_emplace((uint64_t(uint32_t(start)) << 32) | uint32_t(goal));
  if (fresh) it->second.cells = search(start, goal, it->second.reached);
  reached = it->second.reached;
  return it->second.cells;
}

std::vector<Vec3> Navigation::findPath(Vec3 from, Vec3 to) {
  if (!from.isFinite() || !to.isFinite()) return {};
  ensureGrid(from, to);
  PathEnds ends;
  const float coords[6] = {from.x, from.y, from.z, to.x, to.y, to.z};
  std::memcpy(ends.bits, coords, sizeof coords);
  constexpr size_t kMaxKeptPaths = 4096;  // distinct trips; past this the memo starts over
  if (keptPaths_.size() >= kMaxKeptPaths) keptPaths_.clear();
  auto [kept, fresh] = keptPaths_.try_emplace(ends);
  if (fresh) kept->second = walkablePath(from, to);
  return kept->second;
}

std::vector<Vec3> Navigation::walkablePath(Vec3 from, Vec3 to) {
  int i, j;
  bool fromInside = cellOf(from, i, j) && walkableCell(i, j);
  int start = fromInside ? j * width_ + i : nearestWalkable(from, to);
  bool toInside = cellOf(to, i, j) && walkableCell(i, j);
  int goal = toInside ? j * width_ + i : nearestWalkable(to, from);
  if (start < 0 || goal < 0) return {};

  bool reached = false;
  const std::vector<int>& cells = searchKept(start, goal, reached);
  std::vector<Vec3> pts{from};
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k == 0 && fromInside) continue;  // `from` already stands in the first cell
    pts.push_back(cellCenter(cells[k]));
  }
  if (reached && toInside) {
    if (pts.size() > 1) pts.pop_back();
    pts.push_back(to);
  }
  if (pts.size() == 1) pts.push_back(pts[0]);

  // Line-of-sight smoothing: from each kept corner, skip ahead while the straight line stays free.
  std::vector<Vec3> out{pts[0]};
  size_t anchor = 0;
  while (anchor + 1 < pts.size()) {
    size_t next = anchor + 1;
    while (next + 1 < pts.size() && lineWalkable(pts[anchor], pts[next + 1])) ++next;
    out.push_back(pts[next]);
    anchor = next;
  }
  return out;
}

// ---- NavAgent ----------------------------------------------------------------------------------

void NavAgent::setDestination(Vec3 p) {
  if (!p.isFinite()) return;
  destination_ = p;
  corners_ = world().navigation().findPath(gameObject().position(), p);
  if (!corners_.empty()) corners_.erase(corners_.begin());  // the agent's own position
  pending_ = true;
}

void NavAgent::resetPath() {
  corners_.clear();
  pending_ = false;
  velocity_ = {};
}

float NavAgent::remainingDistance() const {
  if (corners_.empty()) return 0;
  float d = horizontalDistance(gameObject().position(), corners_[0]);
  for (size_t k = 1; k < corners_.size(); ++k) d += horizontalDistance(corners_[k - 1], corners_[k]);
  return d;
}

bool NavAgent::arrived() const {
  return !pending_ && remainingDistance() <= stoppingDistance && (!hasPath() || velocity_.sqrLength() == 0.0f);
}

void NavAgent::update() {
  pending_ = false;
  velocity_ = {};
  // Most agents stand without a path every frame: they are let go before any of the walk is set up.
  if (stopped_ || corners_.empty()) return;
  walk(deltaTime());
}

void NavAgent::walk(float dt) {
  if (!(dt > 0)) return;
  GameObject& obj = gameObject();
  Vec3 pos = obj.position();
  float stopAt = std::max(0.0f, std::isfinite(stoppingDistance) ? stoppingDistance : 0.0f);
  // remainingDistance(), keeping the legs between corners: the second sum below adds the same legs
  // in the same order, so it comes out bit for bit as asking again, without measuring them twice.
  constexpr size_t kKeptLegs = 32;
  float legs[kKeptLegs];  // legs[k]: from corner k - 1 to corner k, as the corners are now
  float remaining = horizontalDistance(pos, corners_[0]);
  for (size_t k = 1; k < corners_.size(); ++k) {
    float leg = horizontalDistance(corners_[k - 1], corners_[k]);
    if (k < kKeptLegs) legs[k] = leg;
    remaining += leg;
  }
  if (remaining <= stopAt) return;  // standing within the stopping distance
  // The agent halts just where the remaining distance meets the stopping distance.
  float budget = std::min(std::max(0.0f, speed) * dt, remaining - stopAt + kStopInside);
  if (!(budget > 0)) return;
  Vec3 start = pos;
  size_t passed = 0;  // corners reached and dropped
  while (budget > 0 && !corners_.empty()) {
    Vec3 target{corners_[0].x, pos.y, corners_[0].z};
    float d = horizontalDistance(pos, target);
    if (d <= budget) {
      pos = target;
      budget -= d;
      corners_.erase(corners_.begin());
      ++passed;
    } else {
      pos = pos + (target - pos) * (budget / d);
      budget = 0;
    }
  }
  obj.setPosition(pos);
  Vec3 step = pos - start;
  if (updateRotation && step.sqrLength() > kZeroSqrLength) {
    float turn = std::isfinite(angularSpeed) ? std::max(0.0f, angularSpeed) * dt : 0.0f;
    obj.setRotation(rotateTowards(obj.rotation(), Quat::lookRotation(step), turn));
  }
  // Standing at the end (path done or within the stopping distance) reports exactly zero.
  if (corners_.empty()) return;
  float left = horizontalDistance(obj.position(), corners_[0]);
  for (size_t k = 1; k < corners_.size(); ++k)
    left += k + passed < kKeptLegs ? legs[k + passed] : horizontalDistance(corners_[k - 1], corners_[k]);
  if (left > stopAt) velocity_ = step / dt;
}

}  // namespace tt
