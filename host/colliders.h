// Colliders and bodies: the components physics works on.
//
// A collider belongs to the body (RigidBody or CharacterController) of its nearest ancestor-or-self
// that has one; a collider with none is static.
#pragma once
#include <cstdint>

#include "host/component.h"
#include "host/math.h"

namespace tt {

class GameObject;

struct Aabb {
  Vec3 min, max;
  bool overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
};

enum class ColliderShape { Box, Sphere, Capsule };

// The shape fields are behind setters: each write lists the collider as changed with the world,
// so the physics step reads only the colliders somebody touched (or whose parent chain moved).
class Collider : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool t) {
    isTrigger_ = t;
    fieldsChanged();
  }
  Vec3 center() const { return center_; }  // local offset
  void setCenter(Vec3 c) {
    center_ = c;
    fieldsChanged();
  }
  bool enabled() const { return enabled_; }
  void setEnabled(bool e) {
    enabled_ = e;
    fieldsChanged();
  }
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
  // Lists the collider with the world's changed colliders (once per physics step).
  void fieldsChanged();

 private:
  friend class Physics;
  bool isTrigger_ = false;
  Vec3 center_;
  bool enabled_ = true;
  uint32_t slot_ = UINT32_MAX;  // index in Physics::colliders_, for constant-time removal
  uint64_t listedRound_ = 0;    // the world's changed-collider round it was last listed in
};

class BoxCollider : public ComponentT<BoxCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  Vec3 size() const { return size_; }
  void setSize(Vec3 s) {
    size_ = s;
    fieldsChanged();
  }
  void fields(FieldVisitor& v) override {
    colliderFields(v);
    v("size", size_);
  }
  ColliderShape shape() const override { return ColliderShape::Box; }

 private:
  Vec3 size_{1, 1, 1};
};

class SphereCollider : public ComponentT<SphereCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  float radius() const { return radius_; }
  void setRadius(float r) {
    radius_ = r;
    fieldsChanged();
  }
  void fields(FieldVisitor& v) override {
    colliderFields(v);
    v("radius", radius_);
  }
  ColliderShape shape() const override { return ColliderShape::Sphere; }

 private:
  float radius_ = 0.5f;
};

// Upright capsule (along the object's local y axis).
class CapsuleCollider : public ComponentT<CapsuleCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  float radius() const { return radius_; }
  void setRadius(float r) {
    radius_ = r;
    fieldsChanged();
  }
  float height() const { return height_; }  // total, including the caps
  void setHeight(float h) {
    height_ = h;
    fieldsChanged();
  }
  void fields(FieldVisitor& v) override {
    colliderFields(v);
    v("radius", radius_);
    v("height", height_);
  }
  ColliderShape shape() const override { return ColliderShape::Capsule; }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
};

// Moves its object by `velocity` every physics step, kinematic or not (there is no gravity).
class RigidBody : public ComponentT<RigidBody> {
 public:
  static constexpr const char* kTypeName = "RigidBody";
  Vec3 velocity;
  bool isKinematic = true;
  void fields(FieldVisitor& v) override {
    v("velocity", velocity);
    v("isKinematic", isKinematic);
  }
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
    v("radius", radius);
    v("height", height);
    v("center", center);
    v("stepOffset", stepOffset);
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

}  // namespace tt
