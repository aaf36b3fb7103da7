// The physics step: bodies move, the participating colliders are gathered and compared with what
// the last step saw of them, the pairs are found (all of them, or those of the changed colliders)
// and the trigger reports go out (triggers.cpp).
#include "host/physics.h"

#include <algorithm>

#include "host/broad_phase.h"
#include "host/narrow_phase.h"
#include "host/object.h"
#include "host/world.h"

namespace tt {

namespace {
// A pass over what changed tests each changed mover against every mover; past this many tests
// per participating collider a full pass (a grid of the movers) is cheaper.
constexpr size_t kChangedTestsPerCollider = 64;
}  // namespace

Physics::Physics(World& w) : world_(w), broad_(std::make_unique<Broad>()) {}
Physics::~Physics() = default;

const Physics::Memo* Physics::memoOf(const Collider& c, uint64_t chainPoseStamp) const {
  if (c.slot_ >= colliders_.size() || !(colliders_[c.slot_] == c.id())) return nullptr;
  Memo& m = broad_->memos[c.slot_];
  narrow::refreshMemo(m, c, chainPoseStamp, world_.poseClock());
  return &m;
}

void Physics::addCollider(Collider& c) {
  if (c.slot_ < colliders_.size() && colliders_[c.slot_] == c.id()) return;
  c.slot_ = uint32_t(colliders_.size());
  colliders_.push_back(c.id());
  ++c.gameObject().colliderCount_;
  broad_->memos.emplace_back().staleRound = round_;  // the last step never saw it
  proxiesKept_ = false;
}

void Physics::removeCollider(Collider& c) {
  ComponentId id = c.id();
  endPairsOf(id);
  uint32_t slot = c.slot_;
  if (slot >= colliders_.size() || !(colliders_[slot] == id)) return;
  proxiesKept_ = false;  // slots move
  --c.gameObject().colliderCount_;
  colliders_[slot] = colliders_.back();
  colliders_.pop_back();
  broad_->memos[slot] = broad_->memos.back();
  broad_->memos.pop_back();
  if (slot < colliders_.size())
    if (auto* moved = static_cast<Collider*>(world_.get(colliders_[slot]))) moved->slot_ = slot;
  c.slot_ = UINT32_MAX;
}

GameObject* Physics::bodyOf(const GameObject& obj) const {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (o->bodyCount_ > 0) return const_cast<GameObject*>(o);
  return nullptr;
}

bool Physics::chainOf(const GameObject& obj, GameObject*& body, uint64_t& poseStamp) const {
  bool active = !obj.template_;
  body = nullptr;
  poseStamp = 0;
  for (const GameObject* o = &obj; o; o = o->parent()) {
    active = active && o->active_;
    if (!body && o->bodyCount_ > 0) body = const_cast<GameObject*>(o);
    poseStamp = std::max(poseStamp, o->poseStamp_);
  }
  return active;
}

void Physics::addBody(Component& c) {
  ++bodiesVersion_;
  ++c.gameObject().bodyCount_;
  if (dynamic_cast<RigidBody*>(&c)) rigidBodies_.push_back(c.id());
}

void Physics::removeBody(Component& c) {
  ++bodiesVersion_;
  int& n = c.gameObject().bodyCount_;
  if (n > 0) --n;
}

void Physics::moveBodies(double dt) {
  size_t live = 0;
  for (size_t i = 0; i < rigidBodies_.size(); ++i) {
    auto* rb = static_cast<RigidBody*>(world_.get(rigidBodies_[i]));
    if (!rb) continue;
    rigidBodies_[live++] = rigidBodies_[i];
    GameObject& o = rb->gameObject();
    if (!rb->velocity.isFinite() || rb->velocity.sqrLength() == 0 || !o.activeInHierarchy()) continue;
    o.setPosition(o.position() + rb->velocity * float(dt));
  }
  rigidBodies_.resize(live);
}

bool Physics::markUnder(const std::vector<ObjectId>& moved, size_t from, bool stale) {
  if (moved.size() > colliders_.size() / 4 + 16) return false;  // most things move: walk every chain
  size_t budget = 2 * colliders_.size() + 256;                  // components and children looked at
  std::vector<ObjectId>& stack = broad_->subtree;
  for (size_t i = from; i < moved.size(); ++i) {
    stack.assign(1, moved[i]);
    while (!stack.empty()) {
      GameObject* o = world_.get(stack.back());
      stack.pop_back();
      if (!o) continue;
      if (o->components_.size() + o->children_.size() > budget) return false;
      budget -= o->components_.size() + o->children_.size();
      if (o->colliderCount_ > 0)
        for (ComponentId cid : o->components_)
          if (auto* col = componentCast<Collider>(world_.get(cid)))
            if (col->slot_ < colliders_.size() && colliders_[col->slot_] == cid) {
              if (stale) {
                broad_->memos[col->slot_].staleRound = round_;
              } else {
                broad_->memos[col->slot_].movedRound = round_;
                broad_->markDirty(col->slot_, round_);
              }
            }
      stack.insert(stack.end(), o->children_.begin(), o->children_.end());
    }
  }
  return true;
}

bool Physics::markStale() {
  if (round_ == 0 || allStale_) return false;
  if (seenTree_ != world_.treeVersion() || seenActive_ != world_.activeVersion() || seenBodies_ != bodiesVersion_) {
    allStale_ = true;
    return false;
  }
  const std::vector<ObjectId>& moved = world_.movedSoFar();
  if (staleMovedSeen_ < moved.size() && !markUnder(moved, staleMovedSeen_, true)) {
    allStale_ = true;
    return false;
  }
  staleMovedSeen_ = moved.size();
  const std::vector<ComponentId>& written = world_.changedCollidersSoFar();
  for (; staleWrittenSeen_ < written.size(); ++staleWrittenSeen_) {
    ComponentId id = written[staleWrittenSeen_];
    if (auto* col = static_cast<Collider*>(world_.get(id)))  // only colliders are listed
      if (col->slot_ < colliders_.size() && colliders_[col->slot_] == id) broad_->memos[col->slot_].staleRound = round_;
  }
  return true;
}

// Flattened: its per-collider look must be inline in the loop over every collider.
[[gnu::flatten]] void Physics::findOverlaps() {
  Broad& bp = *broad_;
  bp.found.clear();
  uint64_t clock = world_.poseClock();
  ++round_;
  world_.takeMoved(moved_);
  bool chainsKept = round_ > 1 && seenTree_ == world_.treeVersion() && seenActive_ == world_.activeVersion() &&
                    seenListeners_ == world_.listenersVersion() && seenBodies_ == bodiesVersion_;
  seenTree_ = world_.treeVersion();
  seenActive_ = world_.activeVersion();
  seenListeners_ = world_.listenersVersion();
  seenBodies_ = bodiesVersion_;
  bp.dirty.clear();
  if (chainsKept) chainsKept = markMoved(moved_);
  world_.takeChangedColliders(touched_);
  staleMovedSeen_ = staleWrittenSeen_ = 0;
  allStale_ = false;
  for (ComponentId id : touched_)
    if (auto* col = static_cast<Collider*>(world_.get(id)))  // only colliders are listed
      if (col->slot_ < colliders_.size() && colliders_[col->slot_] == id) {
        bp.memos[col->slot_].touchedRound = round_;
        bp.markDirty(col->slot_, round_);
      }
  // Kept: the chain is as the last step saw it (active, the same body and listeners, no pose
  // changed since its shape was worked out), so only the collider's own fields need a look.
  // Untouched as well: nobody wrote those fields either, so the collider is not read at all.
  auto kept = [&](const Memo& m) { return chainsKept && m.seenIn && m.movedRound != round_; };
  auto untouched = [&](const Memo& m) { return kept(m) && m.touchedRound != round_; };
  size_t changed = 0, changedMovers = 0;
  // Works out what the step sees of the collider in `slot` and whether that changed; false when it
  // does not take part.
  auto look = [&](uint32_t slot, BroadProxy& out) {
    ComponentId id = colliders_[slot];
    Memo& m = bp.memos[slot];
    const bool isKept = kept(m);
    auto* col = static_cast<Collider*>(untouched(m) ? world_.peek(id) : nullptr);
    const bool isUntouched = col != nullptr;
    if (!isUntouched) col = static_cast<Collider*>(world_.get(id));
    GameObject* obj = nullptr;
    GameObject* body = nullptr;
    bool in = false;
    uint64_t stamp;
    if (isUntouched) {
      obj = m.seenObj;
      body = const_cast<GameObject*>(m.seenBody);
      in = m.finite;
    } else if (col && col->alive() && col->enabled_) {
      obj = &col->gameObject();
      if (isKept) {
        body = const_cast<GameObject*>(m.seenBody);
        narrow::refreshMemo(m, *col, 0, clock);
        in = m.finite;
      } else if (chainOf(*obj, body, stamp)) {  // else not active in the hierarchy
        narrow::refreshMemo(m, *col, stamp, clock);
        in = m.finite;
      }
    }
    if (!in) {
      m.changed = m.seenIn;
      m.seenIn = false;
      if (m.changed) bp.changedLast.push_back(slot);
      return false;
    }
    bool trigger = isUntouched ? m.seenTrigger : col->isTrigger_;
    bool listens = isKept ? m.seenListens : ((obj->hookBits_ | (body ? body->hookBits_ : 0)) & kHookTrigger) != 0;
    bool now = m.changed = !m.seenIn || m.seenBody != body || m.seenTrigger != trigger || m.seenListens != listens ||
                           m.seenVersion != m.version;
    if (now) {
      m.seenIn = true;
      m.seenObj = obj;
      m.seenBody = body;
      m.seenTrigger = trigger;
      m.seenListens = listens;
      m.seenVersion = m.version;
      ++changed;
      changedMovers += body != nullptr;
      bp.changedLast.push_back(slot);
    }
    out = {id, col, obj, body, &m.shape, m.box, slot, trigger, listens, now};
    return true;
  };

  // The entry of a collider that is as the last step saw it.
  auto asSeen = [&](uint32_t slot) {
    const Memo& m = bp.memos[slot];
    auto* col = static_cast<Collider*>(world_.peek(colliders_[slot]));
    auto* body = const_cast<GameObject*>(m.seenBody);
    return BroadProxy{colliders_[slot], col,           m.seenObj, body, &m.shape, m.box, slot,
                      m.seenTrigger,    m.seenListens, false};
  };

  // With the chains kept and no collider added or removed, the only colliders that can differ
  // from the last step are those under a moved object, those written, and those that changed
  // last step (their flag clears): the others' entries stand as they are.
  const bool canPatch = chainsKept && proxiesKept_;
  bool patched = canPatch, staticsSame = canPatch;
  if (canPatch) {
    for (uint32_t slot : bp.changedLast) bp.markDirty(slot, round_);
    bp.changedLast.clear();
    bp.looked.clear();
    for (uint32_t slot : bp.dirty) {
      Memo& m = bp.memos[slot];
      const bool wasIn = m.seenIn, wasMover = m.seenBody != nullptr;
      BroadProxy p;
      const bool in = look(slot, p);
      bp.looked.push_back({slot, in, p});
      if (in != wasIn || (in && (m.seenBody != nullptr) != wasMover)) patched = false;  // the lists change
      if (in && !p.body && p.changed) staticsSame = false;
    }
    if (patched)
      for (const Broad::Looked& l : bp.looked)
        if (l.in) (l.proxy.body ? bp.moving : bp.statics)[bp.memos[l.slot].proxyIndex] = l.proxy;
  }
  if (!patched) {
    // Rebuilt in slot order. The dirty ones were looked at above when that was tried.
    const bool lookedAlready = canPatch;
    if (!lookedAlready) bp.changedLast.clear();
    size_t next = 0;  // in bp.looked, which is in slot order once sorted
    if (lookedAlready)
      std::sort(bp.looked.begin(), bp.looked.end(),
                [](const Broad::Looked& x, const Broad::Looked& y) { return x.slot < y.slot; });
    bp.moving.clear();
    bp.statics.clear();
    const uint32_t n = uint32_t(colliders_.size());
    for (uint32_t slot = 0; slot < n; ++slot) {
      Memo& m = bp.memos[slot];
      BroadProxy p;
      bool in;
      if (lookedAlready) {
        // Only the dirty ones can have changed; the others stand as the last step saw them.
        if (next < bp.looked.size() && bp.looked[next].slot == slot) {
          in = bp.looked[next].in;
          p = bp.looked[next++].proxy;
        } else {
          in = m.seenIn;
          if (in) p = asSeen(slot);
        }
      } else {
        // The colliders that are read lie all over the heap, so the loop waits on memory more than
        // it works: ask for the coming ones early.
        if (slot + 8 < n && !untouched(bp.memos[slot + 8])) world_.prefetchComponent(colliders_[slot + 8]);
        in = look(slot, p);
      }
      if (!in) continue;
      std::vector<BroadProxy>& list = p.body ? bp.moving : bp.statics;
      m.proxyIndex = uint32_t(list.size());
      list.push_back(p);
    }
    proxiesKept_ = true;
    bp.movingReordered = true;
  }
  bp.placeStatics(patched && staticsSame);  // a list rebuilt may hold other statics
  size_t participants = bp.moving.size() + bp.statics.size();
  if (changed * 4 > participants || changedMovers * bp.moving.size() > kChangedTestsPerCollider * participants)
    bp.fullPass();
  else bp.changedPass();
}

}  // namespace tt
