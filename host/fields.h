// The one list of a component's scene-set fields and callable methods. The scene loader, cloning,
// the schema and the debug view all walk the same list, so a field is declared exactly once:
//
//   void fields(FieldVisitor& v) override { v("speed", speed); v("joystick", joystick); }
//
// A field may carry what a scene may set it to, beside its name: the numbers the game can run
// (counts, durations, speeds), or that it holds a template to clone:
//   v("speed", speed, FieldRule::range(0, 100));  v("receipt", receipt, FieldRule::templ());
//   static void methods(MethodTable<Simple_Buypoints>& m) { m("Spend", &Simple_Buypoints::Spend); }
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/handles.h"
#include "host/math.h"

namespace tt {

// A named sound clip; the clip's samples live in the world's audio library.
struct AudioClip {
  std::string name;
  bool operator==(const AudioClip&) const = default;
};

enum class FieldKind { Int, Float, Bool, String, Vec3, Object, Component, Clip };

const char* fieldKindName(FieldKind k);

// What a scene may set a field to. The loader refuses the rest and the schema states it.
struct FieldRule {
  bool bounded = false;  // numbers (each element of a list) from min to max, both included
  double min = 0, max = 0;
  // Holds a template to clone: never the owner itself or an ancestor, which would clone without end.
  bool isTemplate = false;

  static constexpr FieldRule range(double lo, double hi) { return {true, lo, hi, false}; }
  static constexpr FieldRule templ() { return {false, 0, 0, true}; }
};

// Ranges many fields share; a field with its own range writes it at its declaration.
inline constexpr FieldRule kSpeedRange = FieldRule::range(0, 100);      // units per second
inline constexpr FieldRule kDurationRange = FieldRule::range(0, 3600);  // seconds
inline constexpr FieldRule kCountRange = FieldRule::range(0, 100);      // passengers, seats
inline constexpr FieldRule kPriceRange = FieldRule::range(1, 1e9);      // money; 0 or less never sells

struct FieldInfo {
  const char* name = "";
  FieldRule rule;
  FieldKind kind = FieldKind::Int;
  bool list = false;
  // For component references: the referenced class and a test that a component is one.
  const char* componentType = nullptr;
  bool (*accepts)(const Component*) = nullptr;
  // For strings that name one of a fixed set (a Visual's shape): the only values a scene may give.
  const std::vector<std::string>* choices = nullptr;
};

// Type-erased access to one field's storage. Scalars: value(). Lists: size/resize/at.
struct FieldSlot {
  FieldInfo info;
  void* storage = nullptr;
  size_t (*sizeFn)(void*) = nullptr;
  void (*resizeFn)(void*, size_t) = nullptr;
  void* (*atFn)(void*, size_t) = nullptr;

  void* value() const { return storage; }
  size_t size() const { return info.list ? sizeFn(storage) : 1; }
  void resize(size_t n) const {
    if (info.list) resizeFn(storage, n);
  }
  // Element i of a list, or the scalar itself for i == 0.
  void* at(size_t i) const { return info.list ? atFn(storage, i) : storage; }
};

namespace detail {
template <class T>
struct FieldKindOf;
template <>
struct FieldKindOf<int32_t> {
  static constexpr FieldKind kind = FieldKind::Int;
};
template <>
struct FieldKindOf<float> {
  static constexpr FieldKind kind = FieldKind::Float;
};
template <>
struct FieldKindOf<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
};
template <>
struct FieldKindOf<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
};
template <>
struct FieldKindOf<Vec3> {
  static constexpr FieldKind kind = FieldKind::Vec3;
};
template <>
struct FieldKindOf<ObjectRef> {
  static constexpr FieldKind kind = FieldKind::Object;
};
template <>
struct FieldKindOf<AudioClip> {
  static constexpr FieldKind kind = FieldKind::Clip;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
  using Elem = T;
};

// Storage type the visitor sees: enums as their 32-bit value, Ref<T> as its untyped base.
template <class T>
FieldInfo infoFor(const char* name) {
  FieldInfo info;
  info.name = name;
  if constexpr (std::is_enum_v<T>) {
    static_assert(sizeof(T) == sizeof(int32_t));
    info.kind = FieldKind::Int;
  } else if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
    info.kind = FieldKind::Component;
    info.componentType = Target::kTypeName;
    info.accepts = [](const Component* c) { return dynamic_cast<const Target*>(c) != nullptr; };
  } else {
    info.kind = FieldKindOf<T>::kind;
  }
  return info;
}
}  // namespace detail

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void visit(const FieldSlot& slot) = 0;

  template <class T>
  void operator()(const char* name, T& value, FieldRule rule = {}) {
    FieldSlot slot;
    if constexpr (detail::IsVector<T>::value) {
      using E = typename detail::IsVector<T>::Elem;
      static_assert(!std::is_same_v<E, bool>, "lists of bool are not supported");
      slot.info = detail::infoFor<E>(name);
      slot.info.list = true;
      slot.storage = &value;
      slot.sizeFn = [](void* p) { return static_cast<std::vector<E>*>(p)->size(); };
      slot.resizeFn = [](void* p, size_t n) { static_cast<std::vector<E>*>(p)->resize(n); };
      slot.atFn = [](void* p, size_t i) -> void* { return &(*static_cast<std::vector<E>*>(p))[i]; };
    } else {
      slot.info = detail::infoFor<T>(name);
      slot.storage = &value;
    }
    slot.info.rule = rule;
    visit(slot);
  }
  // A string that must be one of `choices` (the loader refuses others, naming the nearest).
  void operator()(const char* name, std::string& value, const std::vector<std::string>& choices) {
    FieldSlot slot;
    slot.info = detail::infoFor<std::string>(name);
    slot.info.choices = &choices;
    slot.storage = &value;
    visit(slot);
  }
};

class Component;

// Methods that scheduled calls and scene data may call by name.
template <class T>
class MethodTable {
 public:
  using Method = void (T::*)();
  void operator()(const char* name, Method m) { entries_.emplace_back(name, m); }
  Method find(std::string_view name) const {
    for (auto& [n, m] : entries_)
      if (name == n) return m;
    return nullptr;
  }
  const std::vector<std::pair<const char*, Method>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<const char*, Method>> entries_;
};

}  // namespace tt
