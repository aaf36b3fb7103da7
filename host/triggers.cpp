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

bool Physics::sideChangedThisStep(const PairKey& key, const PairState& st, int side) const {
  ComponentId id = side == 0 ? key.a : key.b;
  uint32_t slot = st.slotSeen[side];
  if (slot >= colliders_.size() || !(colliders_[slot] == id)) {
    slot = st.side[side]->slot_;
    if (slot >= colliders_.size() || !(colliders_[slot] == id)) return true;
    st.slotSeen[side] = slot;
  }
  return broad_->memos[slot].changed;
}

// One walk over the kept pairs (in pair order) beside the pairs found this step (sorted the same
// way): a found pair is an enter or a stay; a kept pair not found ends, unless only the changed
// colliders' pairs were looked for and neither of its sides changed.
void Physics::pairEvents(std::vector<Event>& events, std::vector<Event>& stays) {
  const Broad& bp = *broad_;
  events.clear();
  stays.clear();
  auto f = bp.found.begin();
  auto it = pairs_.begin();
  PairLess less;
  while (it != pairs_.end() || f != bp.found.end()) {
    if (f != bp.found.end() && (it == pairs_.end() || less(f->key, it->first))) {
      auto made = pairs_.emplace_hint(it, f->key, PairState{});
      PairState& st = made->second;
      st.recv[0] = f->a->obj->id();
      if (f->a->body && f->a->body != f->a->obj) st.recv[1] = f->a->body->id();
      st.recv[2] = f->b->obj->id();
      if (f->b->body && f->b->body != f->b->obj) st.recv[3] = f->b->body->id();
      st.side[0] = f->a->col;
      st.side[1] = f->b->col;
      stays.push_back({f->key, World::TriggerPhase::Enter, &st});
      ++f;
      continue;
    }
    bool seen = f != bp.found.end() && f->key == it->first;
    if (seen) ++f;
    else
      seen = !bp.foundAll && !sideChangedThisStep(it->first, it->second, 0) &&
             !sideChangedThisStep(it->first, it->second, 1);
    // Pairs not seen this step have separated or lost a side (disabled, deactivated).
    (seen ? stays : events)
        .push_back({it->first, seen ? World::TriggerPhase::Stay : World::TriggerPhase::Exit, &it->second});
    ++it;
  }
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
bool Physics::deafToStay(PairState& st, int r) const {
  if (st.deafAt != world_.listenersVersion()) {
    st.deafAt = world_.listenersVersion();
    st.deafToStay = 0;
    for (int k = 0; k < 4; ++k) {
      GameObject* g = st.recv[k].isNull() ? nullptr : world_.get(st.recv[k]);
      if (!g || !world_.hearsTrigger(*g, World::TriggerPhase::Stay)) st.deafToStay |= uint8_t(1u << k);
    }
  }
  return (st.deafToStay >> r) & 1u;
}

void Physics::erasePair(const PairKey& key) {
  if (pairs_.erase(key)) ++pairErasures_;
}

void Physics::dispatch(const std::vector<Event>& exits, const std::vector<Event>& stays) {
  // Each key comes once in the events, so erasing the current exit leaves the other pointers good;
  // only a pair ended from elsewhere (a destroy) makes them look their pair up again.
  const uint64_t erasuresBefore = pairErasures_;
  for (const std::vector<Event>* list : {&exits, &stays}) {
    for (const Event& e : *list) {
      auto live = [&]() -> PairState* {
        if (pairErasures_ == erasuresBefore) return e.st;
        auto it = pairs_.find(e.key);
        return it == pairs_.end() ? nullptr : &it->second;
      };
      if (!live()) continue;  // ended meanwhile by a destroy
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
      if (e.phase == World::TriggerPhase::Exit) pairs_.erase(e.key);
    }
  }
}

template <class Leaving>
void Physics::endPairs(Leaving leaving) {
  std::vector<PairKey> ending;  // in pair order, as the map keeps them
  for (auto& [key, st] : pairs_)
    if (leaving(key.a) || leaving(key.b)) ending.push_back(key);
  for (const PairKey& key : ending) {
    if (!pairs_.count(key)) continue;
    for (int side = 0; side < 2; ++side) {
      ComponentId self = side == 0 ? key.a : key.b;
      auto* col = static_cast<Collider*>(world_.get(self));
      if (leaving(self) || !col || !col->participates()) continue;
      for (int r = side * 2; r <= side * 2 + 1; ++r) {
        auto it = pairs_.find(key);
        if (it != pairs_.end()) report(it->second, r, World::TriggerPhase::Exit);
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
