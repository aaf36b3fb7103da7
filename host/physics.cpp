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
  broad_->memos.emplace_back();
}

void Physics::removeCollider(Collider& c) {
  ComponentId id = c.id();
  endPairsOf(id);
  uint32_t slot = c.slot_;
  if (slot >= colliders_.size() || !(colliders_[slot] == id)) return;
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
  ++c.gameObject().bodyCount_;
  if (dynamic_cast<RigidBody*>(&c)) rigidBodies_.push_back(c.id());
}

void Physics::removeBody(Component& c) {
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

void Physics::findOverlaps() {
  Broad& bp = *broad_;
  bp.moving.clear();
  bp.statics.clear();
  bp.found.clear();
  uint64_t clock = world_.poseClock();
  size_t changed = 0, changedMovers = 0;
  const uint32_t n = uint32_t(colliders_.size());
  for (uint32_t slot = 0; slot < n; ++slot) {
    // The colliders and their objects lie all over the heap and nearly all are unchanged, so the
    // loop waits on memory more than it works: ask for what the coming ones will read early.
    if (slot + 8 < n) world_.prefetchComponent(colliders_[slot + 8]);
    if (slot + 4 < n)
      if (Component* ahead = world_.get(colliders_[slot + 4])) __builtin_prefetch(&ahead->gameObject());
    ComponentId id = colliders_[slot];
    auto* col = static_cast<Collider*>(world_.get(id));
    Memo& m = bp.memos[slot];
    GameObject* obj = nullptr;
    GameObject* body = nullptr;
    bool in = false;
    uint64_t stamp;
    if (col && col->alive() && col->enabled_) {
      obj = &col->gameObject();
      if (chainOf(*obj, body, stamp)) {  // else not active in the hierarchy
        narrow::refreshMemo(m, *col, stamp, clock);
        in = m.finite;
      }
    }
    if (!in) {
      m.changed = m.seenIn;
      m.seenIn = false;
      continue;
    }
    bool trigger = col->isTrigger;
    bool listens = ((obj->hookBits_ | (body ? body->hookBits_ : 0)) & kHookTrigger) != 0;
    bool now = m.changed = !m.seenIn || m.seenBody != body || m.seenTrigger != trigger || m.seenListens != listens ||
                           m.seenVersion != m.version;
    if (now) {
      m.seenIn = true;
      m.seenBody = body;
      m.seenTrigger = trigger;
      m.seenListens = listens;
      m.seenVersion = m.version;
      ++changed;
      changedMovers += body != nullptr;
    }
    (body ? bp.moving : bp.statics).push_back({id, col, obj, body, &m.shape, m.box, slot, trigger, listens, now});
  }
  bp.placeStatics();
  size_t participants = bp.moving.size() + bp.statics.size();
  if (changed * 4 > participants || changedMovers * bp.moving.size() > kChangedTestsPerCollider * participants)
    bp.fullPass();
  else bp.changedPass();
}

}  // namespace tt
