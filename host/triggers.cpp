// Trigger pairs and their reports: leave reports first, then enter and stay, each in pair order.
#include <algorithm>

#include "host/broad_phase.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt {

void Physics::step(double dt) {
  moveBodies(dt);
  findOverlaps();
  pairEvents(exits_, stays_);
  dispatch(exits_, stays_);
}

// Inline: every kept pair asks for both sides each step.
inline bool Physics::sideChangedThisStep(const PairKey& key, const PairState& st, int side) const {
  ComponentId id = side == 0 ? key.a : key.b;
  uint32_t slot = st.slotSeen[side];
  if (slot >= colliders_.size() || !(colliders_[slot] == id)) {
    slot = st.side[side]->slot_;
    if (slot >= colliders_.size() || !(colliders_[slot] == id)) return true;
    st.slotSeen[side] = slot;
  }
  return broad_->memos[slot].changed;
}

Physics::Pair* Physics::findPair(const PairKey& key) {
  auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key,
                             [](const Pair& p, const PairKey& k) { return PairLess()(p.key, k); });
  return it != pairs_.end() && it->key == key && !it->gone ? &*it : nullptr;
}

// One walk over the kept pairs (in pair order) beside the pairs found this step (sorted the same
// way), into a fresh list: a found pair is an enter or a stay; a kept pair not found ends, unless
// only the changed colliders' pairs were looked for and neither of its sides changed. Pairs
// marked gone since the last step are left out.
void Physics::pairEvents(std::vector<Event>& events, std::vector<Event>& stays) {
  const Broad& bp = *broad_;
  events.clear();
  stays.clear();
  merged_.clear();
  merged_.reserve(livePairs_ + bp.found.size());  // no reallocation: the events point into it
  auto f = bp.found.begin();
  auto it = pairs_.begin();
  PairLess less;
  while (true) {
    while (it != pairs_.end() && it->gone) ++it;
    if (it == pairs_.end() && f == bp.found.end()) break;
    if (f != bp.found.end() && (it == pairs_.end() || less(f->key, it->key))) {
      Pair& made = merged_.emplace_back(Pair{f->key, PairState{}, false});
      PairState& st = made.st;
      st.recv[0] = f->a->obj->id();
      if (f->a->body && f->a->body != f->a->obj) st.recv[1] = f->a->body->id();
      st.recv[2] = f->b->obj->id();
      if (f->b->body && f->b->body != f->b->obj) st.recv[3] = f->b->body->id();
      st.side[0] = f->a->col;
      st.side[1] = f->b->col;
      stays.push_back({f->key, World::TriggerPhase::Enter, &made});
      ++f;
      continue;
    }
    Pair& kept = merged_.emplace_back(*it);
    bool seen = f != bp.found.end() && f->key == kept.key;
    if (seen) ++f;
    else
      seen = !bp.foundAll && !sideChangedThisStep(kept.key, kept.st, 0) && !sideChangedThisStep(kept.key, kept.st, 1);
    // Pairs not seen this step have separated or lost a side (disabled, deactivated).
    (seen ? stays : events).push_back({kept.key, seen ? World::TriggerPhase::Stay : World::TriggerPhase::Exit, &kept});
    ++it;
  }
  pairs_.swap(merged_);
  livePairs_ = pairs_.size();
}

void Physics::report(PairState& st, int r, World::TriggerPhase phase) {
  if (st.recv[r].isNull()) return;
  uint8_t bit = uint8_t(1u << r);
  if (phase == World::TriggerPhase::Enter) st.entered |= bit;
  else if (!(st.entered & bit)) return;
  if (phase == World::TriggerPhase::Exit) st.entered &= uint8_t(~bit);
  GameObject* receiver = world_.get(st.recv[r]);
  // Most receivers (walls, seats, money) have no trigger hook at all.
  if (!receiver || !(receiver->hookBits_ & kHookTrigger)) return;
  GameObject* other = world_.get(r < 2 ? st.recv[2] : st.recv[0]);
  if (other) world_.reportTrigger(*receiver, *other, phase);
}

// Most receivers of a standing pair have no stay hook: while no component came, went or started,
// they are passed over without a look.
void Physics::workOutDeafToStay(PairState& st) const {
  st.deafAt = world_.listenersVersion();
  st.deafToStay = 0;
  for (int k = 0; k < 4; ++k) {
    GameObject* g = st.recv[k].isNull() ? nullptr : world_.get(st.recv[k]);
    if (!g || !world_.hearsTrigger(*g, World::TriggerPhase::Stay)) st.deafToStay |= uint8_t(1u << k);
  }
}

// Inline: asked before every stay report; it is nearly always still known.
inline bool Physics::deafToStay(PairState& st, int r) const {
  if (st.deafAt != world_.listenersVersion()) workOutDeafToStay(st);
  return r < 0 ? st.deafToStay == 0xF : (st.deafToStay >> r) & 1u;
}

void Physics::erasePair(const PairKey& key) {
  if (Pair* p = findPair(key)) endPair(*p);
}

void Physics::endPair(Pair& p) {
  p.gone = true;
  --livePairs_;
}

void Physics::dispatch(const std::vector<Event>& exits, const std::vector<Event>& stays) {
  // Each key comes once in the events; a pair ended meanwhile from elsewhere (a destroy) is gone.
  for (const std::vector<Event>* list : {&exits, &stays}) {
    for (const Event& e : *list) {
      auto live = [&]() -> PairState* { return e.pair->gone ? nullptr : &e.pair->st; };
      if (!live()) continue;                                                             // ended meanwhile by a destroy
      if (e.phase == World::TriggerPhase::Stay && deafToStay(e.pair->st, -1)) continue;  // nobody hears it
      for (int side = 0; side < 2; ++side) {
        if (e.phase == World::TriggerPhase::Exit) {
          // A side that no longer takes part (disabled, deactivated) hears nothing.
          auto* col = static_cast<Collider*>(world_.get(side == 0 ? e.key.a : e.key.b));
          if (!col || !col->participates()) continue;
        }
        for (int r = side * 2; r <= side * 2 + 1; ++r)
          if (PairState* st = live(); st && !(e.phase == World::TriggerPhase::Stay && deafToStay(*st, r)))
            report(*st, r, e.phase);
      }
      if (e.phase == World::TriggerPhase::Exit && !e.pair->gone) endPair(*e.pair);
    }
  }
}

template <class Leaving>
void Physics::endPairs(Leaving leaving) {
  std::vector<PairKey> ending;  // in pair order, as pairs_ keeps them
  for (const Pair& p : pairs_)
    if (!p.gone && (leaving(p.key.a) || leaving(p.key.b))) ending.push_back(p.key);
  for (const PairKey& key : ending) {
    if (!findPair(key)) continue;
    for (int side = 0; side < 2; ++side) {
      ComponentId self = side == 0 ? key.a : key.b;
      auto* col = static_cast<Collider*>(world_.get(self));
      if (leaving(self) || !col || !col->participates()) continue;
      for (int r = side * 2; r <= side * 2 + 1; ++r) {
        if (Pair* p = findPair(key)) report(p->st, r, World::TriggerPhase::Exit);
      }
    }
    erasePair(key);
  }
}

void Physics::endPairsOf(ComponentId collider) {
  endPairs([&](ComponentId side) { return side == collider; });
}

void Physics::objectLeaving(GameObject& root) {
  endPairs([&](ComponentId id) {
    Component* c = world_.get(id);
    return c && c->gameObject().isDescendantOf(root);
  });
}

}  // namespace tt
