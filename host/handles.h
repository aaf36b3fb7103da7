// Handles to scene objects and components: an index plus a generation, so a handle to something
// destroyed resolves to nothing instead of dangling.
#pragma once
#include <cstdint>
#include <functional>

namespace tt {

class World;
class GameObject;
class Component;

// dynamic_cast<T*>(c), remembered on the component (see component.h).
template <class T>
T* componentCast(Component* c);

struct ObjectId {
  uint32_t index = 0;  // 0 is never a live slot
  uint32_t gen = 0;
  bool isNull() const { return index == 0; }
  bool operator==(const ObjectId&) const = default;
  // One number per object ever made in a world, for ordered maps keyed by object.
  uint64_t key() const { return (uint64_t(index) << 32) | gen; }
};

struct ComponentId {
  uint32_t index = 0;
  uint32_t gen = 0;
  bool isNull() const { return index == 0; }
  bool operator==(const ComponentId&) const = default;
};

// A reference to a scene object (or template). Resolves to nullptr once the object is destroyed.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(World* w, ObjectId id) : world_(w), id_(id) {}
  ObjectRef(GameObject* obj);  // NOLINT: implicit on purpose, like assigning an object in a scene

  GameObject* get() const;
  GameObject* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef& o) const { return id_ == o.id_ && world_ == o.world_; }
  ObjectId id() const { return id_; }
  World* world() const { return world_; }
  void reset() { *this = ObjectRef(); }

 private:
  World* world_ = nullptr;
  ObjectId id_;
};

// Untyped component reference; Ref<T> adds the type.
class ComponentRefBase {
 public:
  ComponentRefBase() = default;
  ComponentRefBase(World* w, ComponentId id) : world_(w), id_(id) {}
  inline Component* getBase() const;  // defined in world.h: every reference resolves through it
  ComponentId id() const { return id_; }
  World* world() const { return world_; }
  void reset() {
    world_ = nullptr;
    id_ = {};
  }
  void set(Component* c);
  bool operator==(const ComponentRefBase& o) const { return id_ == o.id_ && world_ == o.world_; }

 protected:
  World* world_ = nullptr;
  ComponentId id_;
};

template <class T>
class Ref : public ComponentRefBase {
 public:
  Ref() = default;
  Ref(T* c) { set(c); }  // NOLINT: implicit on purpose
  T* get() const { return componentCast<T>(getBase()); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
};

}  // namespace tt

template <>
struct std::hash<tt::ObjectId> {
  size_t operator()(const tt::ObjectId& id) const noexcept {
    uint64_t h = (uint64_t(id.index) << 32) ^ id.gen;
    return size_t(h ^ (h >> 32));  // folded: size_t is 32 bits in the browser build
  }
};
template <>
struct std::hash<tt::ComponentId> {
  size_t operator()(const tt::ComponentId& id) const noexcept {
    uint64_t h = (uint64_t(id.index) << 32) ^ id.gen;
    return size_t(h ^ (h >> 32));  // folded: size_t is 32 bits in the browser build
  }
};
