// Colliders, bodies, trigger reports and the character mover.
//
// A collider belongs to the body (RigidBody or CharacterController) of its nearest ancestor-or-self
// that has one; a collider with none is static. A pair reports when at least one collider is a
// trigger, at least one belongs to a body, they belong to different bodies, and both are enabled
// and active. Reports go to the components of each collider's object and, where different, of
// its body's object; "other" is the other collider's object.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/component.h"
#include "host/math.h"
#include "host/world.h"

namespace tt {

struct Aabb {
  Vec3 min, max;
  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
};

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center;  // local offset

  bool enabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  // Enabled, alive and on an object active in the hierarchy.
  bool participates() const;
  // The object of the body this collider belongs to, or nullptr for a static collider.
  GameObject* bodyObject() const;
  virtual ColliderShape shape() const = 0;
  // From the object's world position, rotation and lossy scale.
  Aabb worldBounds() const;

  void awake() override;
  void onDestroy() override;

 protected:
  void colliderFields(FieldVisitor& v);
  bool enabled_ = true;

 private:
  friend class Physics;
  uint32_t slot_ = UINT32_MAX;  // index in Physics::colliders_, for constant-time removal
};

class BoxCollider : public ComponentT<BoxCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vec3 size{1, 1, 1};
  void fields(FieldVisitor& v) override { colliderFields(v); v("size", size); }
  ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public ComponentT<SphereCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  float radius = 0.5f;
  void fields(FieldVisitor& v) override { colliderFields(v); v("radius", radius); }
  ColliderShape shape() const override { return ColliderShape::Sphere; }
};

// Upright capsule (along the object's local y axis).
class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  float radius = 0.5f;
  float height = 2.0f;  // total, including the caps
  void fields(FieldVisitor& v) override { colliderFields(v); v("radius", radius); v("height", height); }
  ColliderShape shape() const override { return ColliderShape::Capsule; }
};

// Moves its object by `velocity` every physics step, kinematic or not (there is no gravity).
class RigidBody : public ComponentT<RigidBody> {
 public:
  static constexpr const char* kTypeName = "RigidBody";
  Vec3 velocity;
  bool isKinematic = true;
  void fields(FieldVisitor& v) override { v("velocity", velocity); v("isKinematic", isKinematic); }
  void awake() override;
  void onDestroy() override;
};

// Moves with collisions against solid (non-trigger) colliders, sliding along them. Its own shape
// is an upright capsule (radius, height, center in the object's space) used only for moving;
// trigger volumes see the colliders that belong to it. stepOffset is kept for scene data: the
// rounded bottom of the capsule already rides over small ledges.
class CharacterController : public ComponentT<CharacterController> {
 public:
  static constexpr const char* kTypeName = "CharacterController";
  float radius = 0.5f;
  float height = 2.0f;
  Vec3 center{0, 1, 0};
  float stepOffset = 0.3f;

  void fields(FieldVisitor& v) override {
    v("radius", radius); v("height", height); v("center", center); v("stepOffset", stepOffset);
  }
  // Non-finite motion is ignored. Grounded: the move was blocked from below.
  void move(Vec3 motion);
  bool isGrounded() const { return grounded_; }
  // Actual displacement of the last move divided by the frame time.
  Vec3 velocity() const { return velocity_; }
  void awake() override;
  void onDestroy() override;

 private:
  bool grounded_ = false;
  Vec3 velocity_;
};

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
  size_t activePairCount() const { return pairs_.size(); }

  // Participating solid colliders whose bounds overlap a box (for the character mover and
  // navigation), in registration order.
  std::vector<Collider*> overlapSolids(const Aabb& box) const;
  // The object of the body `obj` belongs to: nearest ancestor-or-self with a body, or nullptr.
  GameObject* bodyOf(const GameObject& obj) const;
  // Ray cast against solid colliders; returns the distance or a negative number.
  float raycastSolid(Vec3 origin, Vec3 dir, float maxDistance) const;

 private:
  struct PairKey {
    ComponentId a, b;  // a.index < b.index
    bool operator==(const PairKey&) const = default;
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const noexcept {
      return std::hash<ComponentId>()(k.a) * 31 ^ std::hash<ComponentId>()(k.b);
    }
  };
  // Receivers: 0 a's object, 1 a's body object, 2 b's object, 3 b's body object (null when none
  // or the same as the collider's object). `entered` has bit r set once receiver r got its enter,
  // so stay and exit only ever go to receivers that saw the enter.
  struct PairState {
    uint64_t lastStep = 0;
    ObjectId recv[4];
    uint8_t entered = 0;
  };
  struct Broad;  // broad-phase grids, collider shapes and scratch, in physics.cpp
  struct Event;
  struct Memo;   // a collider's world shape, kept until its fields or poses change

  void moveBodies(double dt);
  void findOverlaps();
  void dispatch(const std::vector<Event>& events);
  void report(PairState& st, int receiver, World::TriggerPhase phase);
  void erasePair(const PairKey& key);
  // Ends every pair with a leaving side; exits go to the remaining side only.
  template <class Leaving> void endPairs(Leaving leaving);
  void addBody(Component& c);
  void removeBody(Component& c);
  // One walk up the parent chain: whether `obj` is active in the hierarchy, the object of its
  // body (nullptr: none) and the newest pose stamp of the chain.
  bool chainOf(const GameObject& obj, GameObject*& body, uint64_t& poseStamp) const;
  // The kept shape of a registered collider (nullptr: not registered), up to date.
  const Memo* memoOf(const Collider& c, uint64_t chainPoseStamp) const;

  World& world_;
  std::vector<ComponentId> colliders_;
  std::unordered_map<PairKey, PairState, PairHash> pairs_;
  uint64_t pairErasures_ = 0;  // a PairState* taken earlier is stale once this moves
  uint64_t stepCount_ = 0;
  std::vector<ComponentId> rigidBodies_;              // moved each step; dead ids dropped lazily
  std::unique_ptr<Broad> broad_;
  friend class Collider;
  friend class RigidBody;
  friend class CharacterController;
};

}  // namespace tt
