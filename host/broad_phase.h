// Broad phase: which collider pairs are worth the exact test. Internal to the physics files.
//
// Statics (colliders without a body) sit in a grid built now and then and kept between steps;
// statics that came or moved since its build are "loose" and tested one by one. A full pass puts
// the movers in a grid of their own for the step; a pass over what changed tests only the changed
// colliders (against the static grid, the loose statics and the movers).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "host/cell_table.h"
#include "host/narrow_phase.h"
#include "host/physics.h"

namespace tt {

// A participating collider in this step.
struct BroadProxy {
  ComponentId id;
  Collider* col = nullptr;
  GameObject* obj = nullptr;
  GameObject* body = nullptr;            // nullptr: static
  const narrow::Shape* shape = nullptr;  // in Broad::memos, which stay put for the whole step
  Aabb box;
  uint32_t slot = 0;  // in Physics::colliders_
  bool trigger = false;
  bool listens = false;  // its object or its body's object has a trigger hook
  bool changed = false;  // not as it was in the last step
};

struct Physics::Memo : narrow::ShapeMemo {
  uint64_t gridBuild = 0;  // the static grid build that holds this collider (see Broad)
  uint32_t gridIndex = 0;
  // What the last step saw; a collider is changed when any of it differs now.
  bool seenIn = false;  // participating, with a finite shape
  bool seenTrigger = false;
  bool seenListens = false;
  const GameObject* seenBody = nullptr;
  uint64_t seenVersion = 0;
  bool changed = true;            // this step
  uint64_t movedRound = 0;        // its object or an ancestor moved before that findOverlaps round
  uint64_t touchedRound = 0;      // its fields were written before that findOverlaps round
  GameObject* seenObj = nullptr;  // its object (a component never changes object)
  uint64_t staleRound = 0;        // changed since that findOverlaps round (see Physics::markStale)
  uint64_t dirtyRound = 0;        // on Broad::dirty in that findOverlaps round
  uint32_t proxyIndex = 0;        // its entry in Broad::moving or Broad::statics, while it takes part
};

struct Physics::Event {
  PairKey key;
  World::TriggerPhase phase;
  Pair* pair;  // in Physics::pairs_, which stays put until the next step's merge
};

struct Physics::Broad {
  using Proxy = BroadProxy;
  std::vector<Memo> memos;        // by collider slot (Physics::colliders_)
  std::vector<ObjectId> subtree;  // scratch of Physics::markUnder
  // This step's participants in collider slot order, kept between steps: a step that can tell
  // what changed rewrites only those entries (see Physics::findOverlaps).
  std::vector<Proxy> moving, statics;
  std::vector<uint32_t> dirty;        // slots that may differ from the last step, each once
  std::vector<uint32_t> changedLast;  // slots whose memo says changed (cleared by the next look)
  bool movingReordered = true;        // `moving` was rebuilt since the changed pass last sorted it
  struct Looked {
    uint32_t slot;
    bool in;
    Proxy proxy;
  };
  std::vector<Looked> looked;  // scratch: what the dirty slots look like now
  void markDirty(uint32_t slot, uint64_t round) {
    if (memos[slot].dirtyRound == round) return;
    memos[slot].dirtyRound = round;
    dirty.push_back(slot);
  }
  struct Found {
    PairKey key;
    const Proxy* a;
    const Proxy* b;
  };
  std::vector<Found> found;  // sorted by key
  bool foundAll = false;     // a full pass: `found` holds every pair, not only the changed ones'

  // Keeps the static grid in step with the statics of this step (rebuilt when many changed).
  // `knownSame`: the statics are those of the last step, none changed.
  void placeStatics(bool knownSame);
  // Every pair of this step.
  void fullPass();
  // The pairs that involve a changed collider.
  void changedPass();
  void sortFound();
  void sortByX();  // brings byX up to date with `moving`

 private:
  void add(const Proxy& p, const Proxy& q);
  void test(const Proxy& p, const Proxy& q);
  void rebuildStatics();
  void indexCells();
  size_t denseIndex(int x, int y, int z) const;
  size_t denseIndex(uint64_t key) const;
  std::pair<uint32_t, uint32_t> entriesOf(int x, int y, int z, uint64_t key) const;
  const Proxy* held(uint32_t e) const { return gridProxy[e] < 0 ? nullptr : &statics[size_t(gridProxy[e])]; }
  void againstGrid(const Proxy& m);
  void movingAgainstMoving();
  void looseAgainstMoving(float inv);

  // Static grid of the static colliders as they were at its last build. Statics that came or
  // moved since then go into the per-step grid with the movers instead (two statics never make
  // a pair); when many have piled up there, or many grid entries are gone, the grid is rebuilt.
  uint64_t gridBuild = 0;
  std::vector<std::pair<ComponentId, Aabb>> staticKey;  // grid entries: collider, box when built
  std::vector<int32_t> gridProxy;                       // per grid entry: its proxy in `statics` this step, or -1
  std::vector<uint32_t> loose;                          // statics this step that the grid does not hold as they are
  std::vector<ComponentId> lastStatics;                 // the statics gridProxy and loose were worked out for
  float staticInv = 1;
  std::vector<std::pair<uint64_t, uint32_t>> staticCells;  // sorted by cell
  // Where each cell's entries are in staticCells. The cells the statics cover form a box; when
  // that box is small enough its cells are counted x-major (as cellKey sorts) in a dense table,
  // otherwise the cell keys are looked up by binary search.
  int cellLo[3] = {0, 0, 0}, cellHi[3] = {-1, -1, -1};
  bool dense = false;
  std::vector<uint32_t> denseStart;  // dense: entries of cell c are [denseStart[c], denseStart[c + 1])
  std::vector<uint64_t> keys;        // sparse: each cell key once, sorted
  std::vector<uint32_t> keyStart;    // sparse: entries of keys[i] are [keyStart[i], keyStart[i + 1])
  std::vector<uint32_t> staticLarge;
  std::vector<uint8_t> staticIsLarge;
  // Moving grid, rebuilt by every full pass.
  std::vector<std::pair<uint64_t, uint32_t>> movingCells;  // (cell, mover) before grouping
  CellTable movingGrid;
  std::vector<uint32_t> movingLarge;
  std::vector<uint32_t> movingTriggers;         // changed pass: the movers that are triggers
  std::vector<std::pair<float, uint32_t>> byX;  // changed pass: (low x of its box, mover), sorted
};

}  // namespace tt
