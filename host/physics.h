// The physics step: bodies move, overlaps are found, trigger reports go out.
//
// A pair reports when at least one collider is a trigger, at least one belongs to a body, they
// belong to different bodies, and both are enabled and active. Reports go to the components of
// each collider's object and, where different, of its body's object; "other" is the other
// collider's object. A pair is kept only while one of those objects has a trigger hook: thousands
// of volumes overlapping each other with nobody listening cost nothing.
//
// The step works on what changed: a collider whose shape, activity, body, trigger flag and
// listeners are as they were last step keeps its pairs with the other unchanged ones as they
// were, and only the changed ones are tested again. Files: colliders (the components),
// narrow_phase (exact shapes and tests), broad_phase (the grids), physics (this class and the
// step), triggers (pairs and reports), physics_queries, character_mover.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "host/colliders.h"
#include "host/world.h"

namespace tt {

class Physics {
 public:
  explicit Physics(World& w);
  ~Physics();

  // One physics step after the fixedUpdate hooks: bodies move, then trigger reports.
  void step(double dt);
  // Called by the world when a destroy takes effect, before the subtree goes: pairs that involve
  // its colliders end with a leave report to the remaining side.
  void objectLeaving(GameObject& root);

  void addCollider(Collider& c);
  void removeCollider(Collider& c);
  const std::vector<ComponentId>& colliders() const { return colliders_; }
  size_t activePairCount() const { return livePairs_; }

  // Participating solid colliders whose bounds overlap a box (for the character mover and
  // navigation), in registration order.
  std::vector<Collider*> overlapSolids(const Aabb& box) const;
  // The bounds of the participating solid colliders without a body (what worldBounds() gives),
  // appended in registration order; colliders on an object `skip` names are left out.
  void staticSolidBounds(std::vector<Aabb>& out, bool (*skip)(const GameObject&)) const;
  // The object of the body `obj` belongs to: nearest ancestor-or-self with a body, or nullptr.
  GameObject* bodyOf(const GameObject& obj) const;
  // Ray cast against solid colliders; returns the distance or a negative number.
  float raycastSolid(Vec3 origin, Vec3 dir, float maxDistance) const;

 private:
  struct PairKey {
    ComponentId a, b;  // a.index < b.index
    bool operator==(const PairKey&) const = default;
  };
  // Pair order is collider index order: reports go out in it.
  struct PairLess {
    bool operator()(const PairKey& x, const PairKey& y) const {
      if (x.a.index != y.a.index) return x.a.index < y.a.index;
      if (x.b.index != y.b.index) return x.b.index < y.b.index;
      return x.a.gen != y.a.gen ? x.a.gen < y.a.gen : x.b.gen < y.b.gen;
    }
  };
  // Receivers: 0 a's object, 1 a's body object, 2 b's object, 3 b's body object (null when none
  // or the same as the collider's object). `entered` has bit r set once receiver r got its enter,
  // so stay and exit only ever go to receivers that saw the enter.
  struct PairState {
    ObjectId recv[4];
    uint8_t entered = 0;
    const Collider* side[2] = {nullptr, nullptr};  // live while the pair is (pairs end at removal)
    // Bit r: a stay report to receiver r reaches nobody (none there, gone, or no stay hook and no
    // unstarted trigger hook), worked out at World::listenersVersion() == deafAt.
    uint8_t deafToStay = 0;
    uint64_t deafAt = 0;
    // Where each side sat in colliders_ when last looked up (a removal may move it).
    mutable uint32_t slotSeen[2] = {UINT32_MAX, UINT32_MAX};
  };
  // The kept pairs in pair order, side by side in memory (the step walks all of them). An ended
  // pair is marked gone and leaves at the next step's merge, so a PairState* stays good until then.
  struct Pair {
    PairKey key;
    PairState st;
    bool gone = false;
  };
  // The live pair of a key, or nullptr.
  Pair* findPair(const PairKey& key);
  struct Broad;  // broad-phase grids, kept shapes and scratch (broad_phase.h)
  struct Memo;   // a collider's world shape and what the last step saw of it
  struct Event;

  void moveBodies(double dt);
  // Gathers the participating colliders (rewriting only the entries that may have changed, when
  // that can be told), marks what changed since the last step and finds this step's pairs: all of
  // them, or only those of the changed colliders when few changed.
  void findOverlaps();
  // This step's exit events, then its enter and stay events, from the pairs found.
  void pairEvents(std::vector<Event>& exits, std::vector<Event>& stays);
  // Reports the events of each list in turn.
  void dispatch(const std::vector<Event>& exits, const std::vector<Event>& stays);
  void report(PairState& st, int receiver, World::TriggerPhase phase);
  // Whether a stay report reaches nobody at receiver r (r < 0: at any receiver).
  bool deafToStay(PairState& st, int receiver) const;
  void workOutDeafToStay(PairState& st) const;
  void erasePair(const PairKey& key);
  void endPair(Pair& p);  // marks it gone
  // Ends every pair with a leaving side; exits go to the remaining side only.
  template <class Leaving>
  void endPairs(Leaving leaving);
  void endPairsOf(ComponentId collider);
  void addBody(Component& c);
  void removeBody(Component& c);
  // One walk up the parent chain: whether `obj` is active in the hierarchy, the object of its
  // body (nullptr: none) and the newest pose stamp of the chain.
  bool chainOf(const GameObject& obj, GameObject*& body, uint64_t& poseStamp) const;
  // The kept shape of a registered collider (nullptr: not registered), up to date.
  const Memo* memoOf(const Collider& c, uint64_t chainPoseStamp) const;
  // Whether side `side` of a kept pair is unregistered or changed this step, through the slot it
  // was last seen at (the collider itself is only read when that slot now holds another).
  bool sideChangedThisStep(const PairKey& key, const PairState& st, int side) const;

  World& world_;
  std::vector<ComponentId> colliders_;
  std::vector<Pair> pairs_, merged_;  // merged_: scratch of the next merge
  size_t livePairs_ = 0;
  std::vector<Event> exits_, stays_;      // this step's events (scratch)
  std::vector<ComponentId> rigidBodies_;  // moved each step; dead ids dropped lazily
  // Between two steps without a change of the tree, of an active flag, of components or of
  // bodies, a collider none of whose ancestors-or-self moved has the parent chain it had: the
  // step then reads only the collider (see findOverlaps).
  bool markMoved(const std::vector<ObjectId>& moved) { return markUnder(moved, 0, false); }
  // Marks (movedRound, or staleRound when `stale`) the colliders at or below moved[from...];
  // false when that would cost more than walking every collider's chain.
  bool markUnder(const std::vector<ObjectId>& moved, size_t from, bool stale);
  // Between steps: marks the colliders that changed since the last step (moved, written, added)
  // as stale, taking the world's lists as far as they go now. False when that cannot be told (the
  // tree, an active flag or the bodies changed, or too much moved): every collider is stale then.
  bool markStale();
  size_t staleMovedSeen_ = 0, staleWrittenSeen_ = 0;  // how far markStale has taken the lists
  bool allStale_ = false;
  bool proxiesKept_ = false;          // no collider came or went since Broad's lists were last built
  std::vector<ObjectId> moved_;       // scratch
  std::vector<ComponentId> touched_;  // scratch: colliders whose fields were written
  uint64_t round_ = 0;                // of findOverlaps
  uint64_t seenTree_ = 0, seenActive_ = 0, seenListeners_ = 0, seenBodies_ = 0;
  uint64_t bodiesVersion_ = 1;  // advances with every body added or removed
  std::unique_ptr<Broad> broad_;
  friend class Collider;
  friend class RigidBody;
  friend class CharacterController;
};

}  // namespace tt
