// Scene objects: a node of the scene tree with a name, a tag, an active flag, a local pose and
// components. World poses are derived from the parent chain on request.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/handles.h"
#include "host/math.h"

namespace tt {

class World;

// The tag of an object that has none.
inline constexpr const char* kUntagged = "Untagged";

class GameObject {
 public:
  std::string name;
  std::string tag = kUntagged;

  World& world() const { return *world_; }
  ObjectId id() const { return id_; }
  ObjectRef ref() const { return ObjectRef(world_, id_); }
  bool isTemplate() const { return template_; }
  // True once a destroy has been requested (it takes effect when the current call returns).
  bool destroyRequested() const { return destroyRequested_; }

  // Activation.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // Tree. Children are ordered; destroyed objects leave the list when the destroy takes effect.
  GameObject* parent() const { return parentObj_; }
  int childCount() const { return int(children_.size()); }
  GameObject* child(int index) const;
  const std::vector<ObjectId>& children() const { return children_; }
  int siblingIndex() const;
  // Re-parent (nullptr: top of the scene). keepWorldPose keeps where the object is in the world.
  void setParent(GameObject* parent, bool keepWorldPose = true);
  bool isDescendantOf(const GameObject& ancestor) const;

  // Local pose. Non-finite values are ignored: the object keeps its last finite pose.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  // Components attached to this object, in order of addition.
  const std::vector<ComponentId>& componentIds() const { return components_; }
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  // Whether `test` holds for one of the components of the class, asked in order of addition
  // until it does (getComponents without the list, for checks made many times a frame).
  template <class T, class Test>
  bool anyComponent(Test test) const;
  template <class T>
  T& addComponent();
  // First component of the class in this object's subtree: the object first, then depth first.
  // Inactive objects are skipped.
  template <class T>
  T* findInChildren() const;

  // When this object's own local pose or parent last changed, on the world's pose clock; and the
  // newest such change of the object and its ancestors. Anything derived from the world pose at
  // clock value t still holds while chainPoseStamp() <= t (collider shapes, path samples).
  uint64_t poseStamp() const { return poseStamp_; }
  uint64_t chainPoseStamp() const;

 private:
  friend class World;
  friend class Physics;
  World* world_ = nullptr;
  ObjectId id_;
  ObjectId parent_;
  GameObject* parentObj_ = nullptr;  // what parent_ resolves to, kept by World
  std::vector<ObjectId> children_;
  std::vector<ComponentId> components_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  bool active_ = true;
  bool template_ = false;
  bool destroyRequested_ = false;
  bool everActive_ = false;         // creation hooks have run
  bool wasActive_ = false;          // last known activeInHierarchy, for enable / disable hooks
  int bodyCount_ = 0;               // rigid bodies and character movers on this object (see Physics)
  int colliderCount_ = 0;           // colliders on this object registered with Physics
  uint32_t hookBits_ = 0;           // union of its live components' hook bits
  uint32_t triggerMask_ = 0;        // bit i: components_[i] (i < 32) has a trigger hook
  uint32_t componentsVersion_ = 1;  // advances whenever components_ changes
  // getComponent's last two answers (found: null id for none), good while components_ is as it
  // was: game code asks the same objects for the same classes every frame.
  struct Asked {
    const void* cls = nullptr;
    ComponentId found;
    uint32_t version = 0;
  };
  mutable Asked asked_[2];
  mutable uint8_t askedNext_ = 0;
  uint64_t poseStamp_ = 0;
  uint64_t movedRound_ = 0;  // the world's moved-list round this object was last listed in
  // World pose, remembered until any pose in the world changes (World::poseEpoch_): physics and
  // the game ask for the same poses many times between two moves.
  void poseChanged();  // stamps this object and advances the world's pose clock
  mutable Vec3 cachedPosition_;
  mutable Quat cachedRotation_;
  mutable Vec3 cachedScale_;
  mutable uint64_t positionEpoch_ = 0, rotationEpoch_ = 0, scaleEpoch_ = 0;
};

}  // namespace tt
