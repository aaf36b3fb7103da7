// Broad phase: the static grid kept between steps, the movers' grid of a full pass, and the pass
// over what changed.
#include "host/broad_phase.h"

#include <algorithm>
#include <cmath>

namespace tt {

namespace {

using Proxy = BroadProxy;

// Uniform grid keys: three cell coordinates of 21 bits packed in one integer.
struct CellRange {
  int lo[3], hi[3];
  // In double: a collider as wide as the whole grid spans 2^63 cells, past long long.
  double count() const { return double(hi[0] - lo[0] + 1) * double(hi[1] - lo[1] + 1) * double(hi[2] - lo[2] + 1); }
};

// floor(v * inv) clamped to the 21-bit range, without a call to floor (the baseline x86-64 has no
// rounding instruction): inside the range a truncation corrected downwards is the floor.
int cellCoord(float v, float inv) {
  float f = v * inv;
  if (!(f > -1048576.0f)) return -1048576;
  if (f >= 1048575.0f) return 1048575;
  int i = int(f);
  return float(i) > f ? i - 1 : i;
}
CellRange cellsOf(const Aabb& b, float inv) {
  return {{cellCoord(b.min.x, inv), cellCoord(b.min.y, inv), cellCoord(b.min.z, inv)},
          {cellCoord(b.max.x, inv), cellCoord(b.max.y, inv), cellCoord(b.max.z, inv)}};
}
uint64_t cellKey(int x, int y, int z) {
  auto u = [](int v) { return uint64_t(uint32_t(v + 1048576) & 0x1FFFFF); };
  return (u(x) << 42) | (u(y) << 21) | u(z);
}
// The one cell that reports a pair found in several: the cell of the overlap's min corner.
uint64_t ownerCell(const Aabb& a, const Aabb& b, float inv) {
  Vec3 m = vmax(a.min, b.min);
  return cellKey(cellCoord(m.x, inv), cellCoord(m.y, inv), cellCoord(m.z, inv));
}

// Objects that span more cells than this (floors, long walls) are tested against everything
// instead. A collider about as large as a cell spans up to 2 x 2 x 2 cells, so this must be well
// above 8, or nearly every collider lands on the everything list and the cost grows with the square.
constexpr double kMaxCells = 64;

float cellSizeFor(const std::vector<BroadProxy>& ps, float factor) {
  if (ps.empty()) return 1;
  std::vector<float> ext;
  ext.reserve(ps.size());
  for (const BroadProxy& p : ps) {
    Vec3 e = p.box.max - p.box.min;
    ext.push_back(std::max({e.x, e.y, e.z}));
  }
  auto mid = ext.begin() + ext.size() / 2;
  std::nth_element(ext.begin(), mid, ext.end());
  return std::clamp(*mid * factor, 0.25f, 64.0f);
}

bool mayReport(const Proxy& a, const Proxy& b) {
  return (a.trigger || b.trigger) && a.body != b.body && (a.listens || b.listens);
}

}  // namespace

void Physics::Broad::add(const Proxy& p, const Proxy& q) {
  if (!narrow::overlaps(*p.shape, *q.shape)) return;
  bool pFirst = p.id.index < q.id.index;
  const Proxy& a = pFirst ? p : q;
  const Proxy& b = pFirst ? q : p;
  found.push_back({{a.id, b.id}, &a, &b});
}

// Inline: the pass over what changed asks it for every changed collider against many.
[[gnu::always_inline]] inline void Physics::Broad::test(const Proxy& p, const Proxy& q) {
  if (mayReport(p, q) && p.box.overlaps(q.box)) add(p, q);
}

void Physics::Broad::sortFound() {
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return PairLess()(x.key, y.key); });
}

void Physics::Broad::fullPass() {
  foundAll = true;
  for (const Proxy& m : moving) againstGrid(m);
  movingAgainstMoving();
  sortFound();
}

// Pairs between unchanged colliders stand as they were; every pair with a changed side is found
// here exactly once. Changed movers take the static grid, the loose statics and the other movers
// that could pair with them (a solid one only the triggers; of two changed ones only the later
// of the two tests the pair, or the trigger when the other is solid); changed statics take the
// unchanged movers.
void Physics::Broad::changedPass() {
  foundAll = false;
  movingTriggers.clear();
  for (uint32_t k = 0; k < moving.size(); ++k)
    if (moving[k].trigger) movingTriggers.push_back(k);
  // The movers by the low x of their boxes, so that a changed trigger meets only the movers whose
  // x range can reach its own (any order finds the same pairs: `found` is sorted at the end).
  bool byXDone = false;
  float widest = 0;
  auto lowX = [](const std::pair<float, uint32_t>& e, float x) { return e.first < x; };
  for (uint32_t i = 0; i < moving.size(); ++i) {
    const Proxy& m = moving[i];
    if (!m.changed) continue;
    againstGrid(m);
    for (uint32_t s : loose) test(m, statics[s]);
    if (m.trigger) {
      if (!byXDone) {
        sortByX();
        for (const Proxy& p : moving) widest = std::max(widest, p.box.max.x - p.box.min.x);
        byXDone = true;
      }
      // A box that reaches m's starts no further left than the widest box; the margin covers the
      // rounding of the widths and of this difference.
      float from = (m.box.min.x - widest) - (std::abs(m.box.min.x) + widest) * 1e-5f;
      auto first = std::lower_bound(byX.begin(), byX.end(), from, lowX);
      for (auto e = first; e != byX.end() && e->first <= m.box.max.x; ++e) {
        uint32_t k = e->second;
        if (k != i && !(moving[k].changed && k < i)) test(m, moving[k]);
      }
    } else {
      for (uint32_t k : movingTriggers)
        if (!(moving[k].changed && k < i)) test(m, moving[k]);
    }
  }
  for (const Proxy& s : statics) {
    if (!s.changed) continue;
    for (const Proxy& m : moving)
      if (!m.changed) test(s, m);
  }
  sortFound();
}

void Physics::Broad::sortByX() {
  if (movingReordered || byX.size() != moving.size()) {
    byX.clear();
    for (uint32_t k = 0; k < moving.size(); ++k) byX.push_back({moving[k].box.min.x, k});
    std::sort(byX.begin(), byX.end());
    movingReordered = false;
    return;
  }
  // The same movers as when last sorted, a little moved: an insertion sort is nearly a single pass.
  for (auto& e : byX) e.first = moving[e.second].box.min.x;
  for (size_t i = 1; i < byX.size(); ++i) {
    auto e = byX[i];
    size_t j = i;
    for (; j > 0 && e.first < byX[j - 1].first; --j) byX[j] = byX[j - 1];
    byX[j] = e;
  }
}

void Physics::Broad::placeStatics(bool knownSame) {
  // The same statics as last step, none changed: the grid holds them as it did then.
  if (knownSame) return;
  bool same = statics.size() == lastStatics.size() &&
              std::none_of(statics.begin(), statics.end(), [](const Proxy& p) { return p.changed; });
  for (size_t i = 0; same && i < statics.size(); ++i) same = statics[i].id == lastStatics[i];
  if (same) return;
  lastStatics.clear();
  for (const Proxy& p : statics) lastStatics.push_back(p.id);
  gridProxy.assign(staticKey.size(), -1);
  loose.clear();
  for (uint32_t i = 0; i < statics.size(); ++i) {
    const Proxy& p = statics[i];
    const Memo& m = memos[p.slot];
    bool kept = m.gridBuild == gridBuild && m.gridIndex < staticKey.size() && staticKey[m.gridIndex].first == p.id &&
                staticKey[m.gridIndex].second.min == p.box.min && staticKey[m.gridIndex].second.max == p.box.max;
    if (kept) gridProxy[m.gridIndex] = int32_t(i);
    else loose.push_back(i);
  }
  size_t gone = staticKey.size() - (statics.size() - loose.size());
  if (loose.size() > 32 + statics.size() / 8 || gone > 32 + staticKey.size() / 2) rebuildStatics();
}

void Physics::Broad::rebuildStatics() {
  ++gridBuild;
  staticKey.clear();
  gridProxy.clear();
  loose.clear();
  for (uint32_t i = 0; i < statics.size(); ++i) {
    staticKey.push_back({statics[i].id, statics[i].box});
    gridProxy.push_back(int32_t(i));
    memos[statics[i].slot].gridBuild = gridBuild;
    memos[statics[i].slot].gridIndex = i;
  }
  // Cells fit the movers too: sized by many small statics (money on the floor), a walking
  // customer would span hundreds of cells. Any size finds the same pairs.
  float cell = cellSizeFor(statics, 1.0f);
  if (!moving.empty()) cell = std::max(cell, cellSizeFor(moving, 1.0f));
  staticInv = 1.0f / cell;
  staticCells.clear();
  staticLarge.clear();
  staticIsLarge.assign(statics.size(), 0);
  for (uint32_t i = 0; i < statics.size(); ++i) {
    CellRange r = cellsOf(statics[i].box, staticInv);
    if (r.count() > kMaxCells) {
      staticLarge.push_back(i);
      staticIsLarge[i] = 1;
      continue;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int z = r.lo[2]; z <= r.hi[2]; ++z) staticCells.push_back({cellKey(x, y, z), i});
  }
  std::sort(staticCells.begin(), staticCells.end());
  indexCells();
}

void Physics::Broad::indexCells() {
  for (int k = 0; k < 3; ++k) {
    cellLo[k] = 0;
    cellHi[k] = -1;
  }
  for (size_t i = 0; i < statics.size(); ++i) {
    if (staticIsLarge[i]) continue;
    CellRange r = cellsOf(statics[i].box, staticInv);
    for (int k = 0; k < 3; ++k) {
      bool first = cellHi[0] < cellLo[0];
      cellLo[k] = first ? r.lo[k] : std::min(cellLo[k], r.lo[k]);
      cellHi[k] = first ? r.hi[k] : std::max(cellHi[k], r.hi[k]);
    }
  }
  double cells = 1;
  for (int k = 0; k < 3; ++k) cells *= std::max(0, cellHi[k] - cellLo[k] + 1);
  dense = cells <= std::max(4096.0, 16.0 * double(staticCells.size()));
  denseStart.clear();
  keys.clear();
  keyStart.clear();
  if (dense) {
    denseStart.assign(size_t(cells) + 1, 0);
    for (const auto& [key, i] : staticCells) ++denseStart[denseIndex(key) + 1];
    for (size_t c = 1; c < denseStart.size(); ++c) denseStart[c] += denseStart[c - 1];
    return;
  }
  for (uint32_t i = 0; i < staticCells.size(); ++i)
    if (keys.empty() || keys.back() != staticCells[i].first) {
      keys.push_back(staticCells[i].first);
      keyStart.push_back(i);
    }
  keyStart.push_back(uint32_t(staticCells.size()));
}

size_t Physics::Broad::denseIndex(int x, int y, int z) const {
  size_t ny = size_t(cellHi[1] - cellLo[1] + 1), nz = size_t(cellHi[2] - cellLo[2] + 1);
  return (size_t(x - cellLo[0]) * ny + size_t(y - cellLo[1])) * nz + size_t(z - cellLo[2]);
}
size_t Physics::Broad::denseIndex(uint64_t key) const {
  auto coord = [](uint64_t bits) { return int(bits & 0x1FFFFF) - 1048576; };
  return denseIndex(coord(key >> 42), coord(key >> 21), coord(key));
}

// Entries of staticCells in cell (x, y, z), which lies within cellLo..cellHi.
std::pair<uint32_t, uint32_t> Physics::Broad::entriesOf(int x, int y, int z, uint64_t key) const {
  if (dense) {
    size_t c = denseIndex(x, y, z);
    return {denseStart[c], denseStart[c + 1]};
  }
  auto it = std::lower_bound(keys.begin(), keys.end(), key);
  if (it == keys.end() || *it != key) return {0, 0};
  size_t i = size_t(it - keys.begin());
  return {keyStart[i], keyStart[i + 1]};
}

void Physics::Broad::againstGrid(const Proxy& m) {
  for (uint32_t e : staticLarge)
    if (const Proxy* s = held(e)) test(m, *s);
  CellRange r = cellsOf(m.box, staticInv);
  if (r.count() > kMaxCells) {  // a huge moving collider: check every static one
    for (uint32_t e = 0; e < staticKey.size(); ++e)
      if (const Proxy* s = held(e); s && !staticIsLarge[e]) test(m, *s);
    return;
  }
  // Cells outside the box the statics cover hold nothing (nor can they own a pair).
  for (int k = 0; k < 3; ++k) {
    r.lo[k] = std::max(r.lo[k], cellLo[k]);
    r.hi[k] = std::min(r.hi[k], cellHi[k]);
  }
  for (int x = r.lo[0]; x <= r.hi[0]; ++x)
    for (int y = r.lo[1]; y <= r.hi[1]; ++y)
      for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
        uint64_t key = cellKey(x, y, z);
        auto [from, to] = entriesOf(x, y, z, key);
        for (uint32_t k = from; k < to; ++k) {
          const Proxy* sp = held(staticCells[k].second);
          if (!sp) continue;
          const Proxy& s = *sp;
          if (!mayReport(m, s) || !m.box.overlaps(s.box)) continue;
          if (ownerCell(m.box, s.box, staticInv) != key) continue;
          add(m, s);
        }
      }
}

// Movers against movers, then the loose statics against the movers, in a grid of the movers
// built for this step.
void Physics::Broad::movingAgainstMoving() {
  if (moving.empty()) return;  // nothing here can make a pair
  float inv = 1.0f / cellSizeFor(moving, 2.0f);
  movingCells.clear();
  movingLarge.clear();
  for (uint32_t i = 0; i < moving.size(); ++i) {
    CellRange r = cellsOf(moving[i].box, inv);
    if (r.count() > kMaxCells) {
      movingLarge.push_back(i);
      continue;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int z = r.lo[2]; z <= r.hi[2]; ++z) movingCells.push_back({cellKey(x, y, z), i});
  }
  movingGrid.build(movingCells);
  for (size_t c = 0; c < movingGrid.cellCount(); ++c) {
    uint64_t key = movingGrid.key(c);
    const uint32_t* end = movingGrid.end(c);
    for (const uint32_t* a = movingGrid.begin(c); a != end; ++a)
      for (const uint32_t* b = a + 1; b != end; ++b) {
        const Proxy& p = moving[*a];
        const Proxy& q = moving[*b];
        if (!mayReport(p, q) || !p.box.overlaps(q.box)) continue;
        if (ownerCell(p.box, q.box, inv) != key) continue;
        add(p, q);
      }
  }
  for (size_t li = 0; li < movingLarge.size(); ++li) {
    const Proxy& l = moving[movingLarge[li]];
    for (uint32_t k = 0; k < moving.size(); ++k) {
      if (k == movingLarge[li]) continue;
      bool otherLarge = std::binary_search(movingLarge.begin(), movingLarge.end(), k);
      if (otherLarge && k < movingLarge[li]) continue;  // that pair was seen from the other side
      test(l, moving[k]);
    }
  }
  looseAgainstMoving(inv);
}

void Physics::Broad::looseAgainstMoving(float inv) {
  for (uint32_t i : loose) {
    const Proxy& s = statics[i];
    for (uint32_t l : movingLarge) test(s, moving[l]);
    CellRange r = cellsOf(s.box, inv);
    if (r.count() > kMaxCells) {  // a huge static: check every mover in the grid
      for (uint32_t k = 0; k < moving.size(); ++k)
        if (!std::binary_search(movingLarge.begin(), movingLarge.end(), k)) test(s, moving[k]);
      continue;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
      for (int y = r.lo[1]; y <= r.hi[1]; ++y)
        for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
          uint64_t key = cellKey(x, y, z);
          long c = movingGrid.find(key);
          if (c < 0) continue;
          for (const uint32_t* it = movingGrid.begin(size_t(c)); it != movingGrid.end(size_t(c)); ++it) {
            const Proxy& m = moving[*it];
            if (!mayReport(s, m) || !s.box.overlaps(m.box)) continue;
            if (ownerCell(s.box, m.box, inv) != key) continue;
            add(s, m);
          }
        }
  }
}

}  // namespace tt
