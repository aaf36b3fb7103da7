// Components: the game's behaviour, attached to scene objects.
//
// Hook order (each only while the object is active in the hierarchy):
//   awake        once, the first time the object is active (at load, clone or later activation)
//   onEnable     each time the object becomes active
//   start        once, before the first update / fixedUpdate / trigger hook, never inside the
//                call that created the component (so a spawner can set fields on a fresh clone)
//   fixedUpdate  every physics step (0.02 s), then trigger enter / stay / exit
//   update       every frame
//   lateUpdate   after every frame (after timers and tweens)
//   onDisable    each time the object stops being active
//   onDestroy    when a destroy takes effect
//
// Declare a component as   class Bus : public ComponentT<Bus> { static constexpr const char*
// kTypeName = "Bus"; ... };   and list its fields and methods (see fields.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/fields.h"
#include "host/handles.h"
#include "host/math.h"

namespace tt {

class World;
class GameObject;
class Component;
namespace detail {
template <class T>
bool isA(Component* c);  // see componentCast
}  // namespace detail
class Store;
class Random;
class Log;
class Tweens;

// A waiting routine is a step function: each call does one step and says how long to wait
// before the next one, or that it is done. State lives in the lambda's captures.
struct RoutineStep {
  bool done = false;
  double wait = 0;
  static RoutineStep waitFor(double seconds) { return {false, seconds}; }
  static RoutineStep finish() { return {true, 0}; }
};
using Routine = std::function<RoutineStep()>;

enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
  kHookTrigger = 1u << 3,  // any of the three below
  kHookTriggerEnter = 1u << 4,
  kHookTriggerStay = 1u << 5,
  kHookTriggerExit = 1u << 6,
};

// What the log line about an invoke of a method name the class does not list says.
inline constexpr const char* kUnknownMethodLine = "invoke of unknown method";

class Component {
 public:
  virtual ~Component() = default;

  virtual const char* typeName() const = 0;
  virtual std::unique_ptr<Component> createEmpty() const = 0;
  virtual uint32_t hookBits() const = 0;
  // Scene-set fields, by the game's names. Cloning copies exactly these.
  virtual void fields(FieldVisitor&) {}
  // Calls a listed method by name; false if the class has no such method.
  virtual bool callMethod(std::string_view) { return false; }
  virtual std::vector<std::string_view> methodNames() const { return {}; }
  virtual bool hasMethod(std::string_view) const { return false; }

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void fixedUpdate() {}
  virtual void onTriggerEnter(GameObject& /*other*/) {}
  virtual void onTriggerStay(GameObject& /*other*/) {}
  virtual void onTriggerExit(GameObject& /*other*/) {}
  virtual void onDestroy() {}

  World& world() const { return *world_; }
  GameObject& gameObject() const { return *objectPtr_; }
  ObjectRef object() const { return ObjectRef(world_, object_); }
  ComponentId id() const { return id_; }
  bool started() const { return started_; }
  // False once a removal or destroy has taken effect.
  bool alive() const { return alive_; }

  // Scheduled and repeating calls by method name; waiting routines. A name the class does not
  // list is logged at once (a line holding kUnknownMethodLine) and its call does nothing.
  void invoke(std::string_view method, double delay);
  void invokeRepeating(std::string_view method, double firstDelay, double period);
  void cancelInvoke(std::string_view method);
  void cancelAllInvokes();
  bool isInvoking(std::string_view method) const;
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Game time.
  float deltaTime() const;
  double time() const;

  // Searches: own object only (any state), own subtree (active objects only, object first, then
  // depth first), whole scene (active objects only).
  template <class T>
  T* getComponent() const;
  template <class T>
  T* findInChildren() const;
  template <class T>
  T* findInScene() const;

  Store& store() const;
  Random& random() const;
  Log& log() const;
  Tweens& tweens() const;

 private:
  friend class World;
  World* world_ = nullptr;
  ObjectId object_;
  GameObject* objectPtr_ = nullptr;  // what object_ resolves to; a component never changes object
  ComponentId id_;
  bool awoken_ = false;
  bool enableHookRan_ = false;  // between its enabled hook and its disabled hook
  bool started_ = false;
  bool startQueued_ = false;  // in World::pendingStart_
  bool alive_ = true;
  bool removeRequested_ = false;
  uint32_t hookBits_ = 0;  // hookBits(), kept at addComponent
  // componentCast's answers for the last classes asked (a component never changes class; game
  // code asks the objects it meets for a handful of classes in turn). Replaced round robin.
  template <class T>
  friend bool detail::isA(Component* c);
  static constexpr int kCastMemo = 4;
  const void* castClass_[kCastMemo] = {};
  bool castFits_[kCastMemo] = {};
  uint8_t castNext_ = 0;
};

namespace detail {
template <class T>
inline constexpr char kCastClass = 0;  // its address names T
}  // namespace detail

// dynamic_cast<T*>, but the same searches and references ask every frame and a failed
// dynamic_cast walks the class tree comparing names: the last answer is kept on the component.
template <class T>
bool detail::isA(Component* c) {
  const void* asked = &detail::kCastClass<T>;
  for (int i = 0; i < Component::kCastMemo; ++i)
    if (c->castClass_[i] == asked) return c->castFits_[i];
  int i = c->castNext_;
  c->castNext_ = uint8_t((i + 1) % Component::kCastMemo);
  c->castClass_[i] = asked;
  c->castFits_[i] = dynamic_cast<T*>(c) != nullptr;
  return c->castFits_[i];
}

template <class T>
T* componentCast(Component* c) {
  return c && detail::isA<T>(c) ? static_cast<T*>(c) : nullptr;
}

// The same for a class that is not a component (an interface some components implement): the
// kept answer turns the many that are not one away; only those that are pay for the cast.
template <class T>
T* interfaceCast(Component* c) {
  return c && detail::isA<T>(c) ? dynamic_cast<T*>(c) : nullptr;
}

template <class T>
concept HasMethods = requires(MethodTable<T>& m) {
  T::methods(m);
};

// CRTP base that fills in the type plumbing from the derived class.
template <class Derived, class Base = Component>
class ComponentT : public Base {
 public:
  const char* typeName() const override { return Derived::kTypeName; }
  std::unique_ptr<Component> createEmpty() const override { return std::make_unique<Derived>(); }
  uint32_t hookBits() const override {
    uint32_t bits = 0;
    if constexpr (!std::is_same_v<decltype(&Derived::update), void (Component::*)()>) bits |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&Derived::lateUpdate), void (Component::*)()>) bits |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&Derived::fixedUpdate), void (Component::*)()>) bits |= kHookFixedUpdate;
    using TrigFn = void (Component::*)(GameObject&);
    if constexpr (!std::is_same_v<decltype(&Derived::onTriggerEnter), TrigFn>) bits |= kHookTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&Derived::onTriggerStay), TrigFn>) bits |= kHookTriggerStay;
    if constexpr (!std::is_same_v<decltype(&Derived::onTriggerExit), TrigFn>) bits |= kHookTriggerExit;
    if (bits & (kHookTriggerEnter | kHookTriggerStay | kHookTriggerExit)) bits |= kHookTrigger;
    return bits;
  }
  bool hasMethod(std::string_view name) const override {
    if constexpr (HasMethods<Derived>) return table().find(name) != nullptr;
    return false;
  }
  bool callMethod(std::string_view name) override {
    if constexpr (HasMethods<Derived>) {
      if (auto m = table().find(name)) {
        (static_cast<Derived*>(this)->*m)();
        return true;
      }
    }
    return false;
  }
  std::vector<std::string_view> methodNames() const override {
    std::vector<std::string_view> names;
    if constexpr (HasMethods<Derived>)
      for (auto& e : table().entries()) names.push_back(e.first);
    return names;
  }

 private:
  static const MethodTable<Derived>& table() {
    static const MethodTable<Derived> t = [] {
      MethodTable<Derived> m;
      if constexpr (HasMethods<Derived>) Derived::methods(m);
      return m;
    }();
    return t;
  }
};

}  // namespace tt
