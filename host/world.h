// The world: owns the scene, the templates and every service, and runs frames.
//
// One frame (World::step):
//   1. game time advances by dt
//   2. physics steps of 0.02 s while the accumulator allows: fixedUpdate hooks, rigid bodies move,
//      overlaps are found and trigger hooks run (enter, stay, exit)
//   3. update hooks
//   4. due scheduled calls, repeating calls and routine steps, in order of due time (ties in the
//      order scheduled); a repeating call shorter than the frame runs once per elapsed period
//   5. tweens advance, completion actions run
//   6. lateUpdate hooks
//   7. the progress store flushes this frame's changes in one transaction
// Pending start hooks run at the beginning of steps 2, 3 and 4.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/handles.h"
#include "host/object.h"
#include "host/store.h"

namespace tt {

class Store;
class StoreBackend;
class Random;
class Log;
class Tweens;
class Physics;
class Navigation;
class Analytics;
class AudioLibrary;
class Input;
class Timers;

enum class Platform { Desktop, Android, IPhonePlayer, WebGL };
const char* platformName(Platform p);

struct WorldOptions {
  uint64_t seed = 1;
  Platform platform = Platform::Desktop;
  std::unique_ptr<StoreBackend> storeBackend;  // null: in memory
};

// What happened in the world, for traces and the debug view.
struct WorldEvent {
  enum Kind { ObjectCreated, ObjectDestroyed, LogLine, StoreWrite } kind;
  double time = 0;
  std::string_view text;  // object name, log line or store key
};

class World {
 public:
  static constexpr double kFixedStep = 0.02;

  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- objects -------------------------------------------------------------------------------
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  // A template lives outside the scene: no hooks, not found by searches, cloned at run time.
  GameObject& createTemplate(std::string name, GameObject* parent = nullptr);
  // Inline: every handle resolves through these, many times a frame.
  GameObject* get(ObjectId id) const {
    if (id.index == 0 || id.index >= objects_.size()) return nullptr;
    const ObjectSlot& s = objects_[id.index];
    return s.gen == id.gen ? s.obj.get() : nullptr;
  }
  Component* get(ComponentId id) const {
    if (id.index == 0 || id.index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[id.index];
    return s.gen == id.gen && s.comp && s.comp->alive_ ? s.comp.get() : nullptr;
  }
  // get() without a look at the component itself, for loops over many scattered components that
  // mostly only pass the pointer on. A removal or destroy retires the id as it takes effect, so a
  // pointer found here is of a live component between game calls.
  Component* peek(ComponentId id) const {
    if (id.index == 0 || id.index >= components_.size()) return nullptr;
    const ComponentSlot& s = components_[id.index];
    return s.gen == id.gen ? s.comp.get() : nullptr;
  }
  // A hint that the component will be read soon (loops over many scattered components).
  void prefetchComponent(ComponentId id) const {
    if (id.index < components_.size()) __builtin_prefetch(components_[id.index].comp.get());
  }
  template <class T>
  T& addComponent(GameObject& obj);
  Component& addComponent(GameObject& obj, std::unique_ptr<Component> c);

  // Takes effect when the current call returns (at once outside any game call). Twice is harmless.
  // A destroyed object's memory lasts until the next frame begins, so code outside the game that
  // was handed one (a clone whose creation hook destroyed it) reads a dead object, not freed memory.
  void destroy(GameObject* obj);
  void removeComponent(Component* c);

  // Deep copy of a subtree with every component's listed fields; references into the copied
  // subtree are remapped to the copy. Creation hooks of an active clone run inside this call;
  // its start hook does not.
  GameObject& clone(const GameObject& src, GameObject* parent = nullptr);
  GameObject& clone(const GameObject& src, Vec3 position, Quat rotation, GameObject* parent = nullptr);

  // Building a scene: components added inside a batch get no hooks until the batch ends, then
  // every active object runs its creation hooks (fields are set by then).
  class Batch {
   public:
    explicit Batch(World& w) : w_(w) { ++w_.suspendActivation_; }
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    World& w_;
  };
  void activateTree(GameObject& root);

  const std::vector<ObjectId>& roots() const { return roots_; }
  const std::vector<ObjectId>& templateRoots() const { return templateRoots_; }
  // Finds an object by absolute path "/A/B/C" (scene) or "@T/B" (templates).
  GameObject* findPath(std::string_view path) const;
  std::string pathOf(const GameObject& obj) const;
  size_t liveObjectCount() const { return liveObjects_; }

  // ---- searches (active objects only) --------------------------------------------------------
  // The scene-wide ones answer from lists of the components of each class asked for (kept from
  // the first question on) in the order the depth-first walk gives, without walking the scene.
  template <class T>
  T* findFirst(const GameObject& root) const;
  template <class T>
  std::vector<T*> findAll(const GameObject& root) const;
  template <class T>
  int count(const GameObject& root) const {
    return int(findAll<T>(root).size());
  }
  template <class T>
  T* findFirstInScene() const;
  template <class T>
  std::vector<T*> findAllInScene() const;
  template <class T>
  int countInScene() const;
  // Visits active objects of the subtree: the object first, then depth first in child order.
  void forEachActive(const GameObject& root, const std::function<bool(GameObject&)>& fn) const;
  // The same over the whole scene, from an order kept between walks: the visitor must leave the
  // tree and the active flags as they are (collect, then change after the walk), or it is refused.
  void forEachActiveInScene(const std::function<bool(GameObject&)>& fn) const;
  // The same walk with the visitor inlined, for walks made many times a second.
  template <class Fn>
  void visitActiveInScene(Fn&& fn) const;

  // ---- frames --------------------------------------------------------------------------------
  void step(double dt);
  double time() const { return time_; }
  float deltaTime() const { return float(dt_); }
  uint64_t frameCount() const { return frame_; }
  // Advances with every change of a local pose or parent (see GameObject::poseStamp()).
  uint64_t poseClock() const { return poseEpoch_; }
  // Advance whenever a child or root list changes, and whenever an object's own active flag does.
  uint64_t treeVersion() const { return treeVersion_; }
  uint64_t activeVersion() const { return activeVersion_; }
  // Hands over the objects whose own pose or parent changed since the last call (each once; some
  // may be gone by now) and starts a fresh list. For the physics step; one taker per world.
  void takeMoved(std::vector<ObjectId>& into) {
    into.clear();
    into.swap(moved_);
    ++movedRound_;
  }
  // The same for colliders whose fields were written (see Collider::fieldsChanged); `listedRound`
  // is the collider's own note of the round it was last listed in.
  void noteColliderChanged(ComponentId id, uint64_t& listedRound) {
    if (listedRound == changedCollidersRound_) return;
    listedRound = changedCollidersRound_;
    changedColliders_.push_back(id);
  }
  // The lists as they stand, not taken: what changed since the last step, so far.
  const std::vector<ObjectId>& movedSoFar() const { return moved_; }
  const std::vector<ComponentId>& changedCollidersSoFar() const { return changedColliders_; }
  void takeChangedColliders(std::vector<ComponentId>& into) {
    into.clear();
    into.swap(changedColliders_);
    ++changedCollidersRound_;
  }

  // Every game call (hooks, timers, tween completions, trigger reports) runs inside a scope; when
  // the outermost one closes, requested destroys and removals take effect.
  class CallScope {
   public:
    explicit CallScope(World& w) : w_(w) { ++w_.callDepth_; }
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

   private:
    World& w_;
  };
  bool insideCall() const { return callDepth_ > 0; }

  // Trigger reports from the physics step; `self` receives, `other` is the other collider's object.
  enum class TriggerPhase { Enter, Stay, Exit };
  void reportTrigger(GameObject& receiver, GameObject& other, TriggerPhase phase);
  // Whether a report of `phase` to `receiver` would reach a component (its hook, or a start),
  // leaving aside whether the receiver is active. The answer stands while listenersVersion() does.
  bool hearsTrigger(const GameObject& receiver, TriggerPhase phase) const;
  // Advances whenever a component is added, removed or started (or will never start).
  uint64_t listenersVersion() const { return listenersVersion_; }
  static uint32_t phaseBitOf(TriggerPhase phase) {
    return phase == TriggerPhase::Enter  ? kHookTriggerEnter
           : phase == TriggerPhase::Stay ? kHookTriggerStay
                                         : kHookTriggerExit;
  }

  // ---- single instances ----------------------------------------------------------------------
  // One registered instance per class, kept by the world so that two worlds in one process never
  // see each other's. The first live one wins; once it is destroyed the next to register takes over.
  template <class T>
  void registerSingleInstance(T& c) {
    registerSingleInstance(&detail::kCastClass<T>, c);
  }
  // The registered instance of T in this world, or null.
  template <class T>
  T* singleInstance() const {
    return componentCast<T>(singleInstance(&detail::kCastClass<T>));
  }

  // ---- services ------------------------------------------------------------------------------
  Timers& timers() { return *timers_; }
  Tweens& tweens() { return *tweens_; }
  Physics& physics() { return *physics_; }
  Navigation& navigation() { return *navigation_; }
  Store& store() { return *store_; }
  const Store& store() const { return *store_; }
  Random& random() { return *random_; }
  Log& log() { return *log_; }
  Analytics& analytics() { return *analytics_; }
  AudioLibrary& audio() { return *audio_; }
  Input& input() { return *input_; }
  Platform platform() const { return platform_; }
  void setPlatform(Platform p) { platform_ = p; }

  void addEventListener(std::function<void(const WorldEvent&)> fn) { listeners_.push_back(std::move(fn)); }
  void emit(WorldEvent::Kind kind, std::string_view text);

 private:
  friend class GameObject;
  friend class Component;
  friend class Timers;

  struct ObjectSlot {
    std::unique_ptr<GameObject> obj;
    uint32_t gen = 1;
  };
  struct ComponentSlot {
    std::unique_ptr<Component> comp;
    uint32_t gen = 1;
  };

  GameObject& newObject(std::string name, GameObject* parent, bool isTemplate);
  void attachChild(GameObject& parent, GameObject& child, int index = -1);
  void detach(GameObject& obj);
  void hierarchyActivationChanged(GameObject& obj);
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void runPendingStarts();
  void flushPending();
  void destroyNow(GameObject& obj);
  void removeComponentNow(Component& c);
  void dispatchHook(int list, void (Component::*hook)());
  void ensureStarted(Component& c);
  void startedNow(Component& c);  // its start ran, or it went without one
  void registerSingleInstance(const void* cls, Component& c);
  Component* singleInstance(const void* cls) const;
  // Scene-wide searches by class (cls: the address of detail::kCastClass<T>, fits: detail::isA<T>).
  struct ClassList {
    const void* cls;
    bool (*fits)(Component*);
    std::vector<ComponentId> members;  // every component of the class there was; the gone are dropped on use
  };
  ClassList& classList(const void* cls, bool (*fits)(Component*)) const;
  bool visitedInScene(const GameObject& o) const;
  // Numbers every scene object in depth-first order (sceneOrder_), unless the tree is as it was.
  void numberScene() const;
  // The objects the walk of the active scene visits, in its order, kept while the tree and the
  // active flags are as they were.
  const std::vector<GameObject*>& activeSceneOrder() const;
  [[noreturn]] static void refuseTreeChangeInWalk();
  // Appends the members the walk of the scene would visit; `ordered`: in the walk's order.
  void activeOfClass(const void* cls, bool (*fits)(Component*), std::vector<Component*>& out, bool ordered) const;
  Component* firstActiveOfClass(const void* cls, bool (*fits)(Component*)) const;
  GameObject& cloneTree(const GameObject& src, GameObject* parent, bool asTemplate,
                        std::vector<std::pair<ObjectId, ObjectId>>& objMap,
                        std::vector<std::pair<ComponentId, ComponentId>>& compMap);

  std::vector<ObjectSlot> objects_;
  std::vector<uint32_t> freeObjects_;
  std::vector<ComponentSlot> components_;
  std::vector<uint32_t> freeComponents_;
  std::vector<ObjectId> roots_;
  std::vector<ObjectId> templateRoots_;
  std::vector<ComponentId> hookLists_[3];  // update, lateUpdate, fixedUpdate, in creation order
  std::vector<ComponentId> pendingStart_;
  std::vector<ObjectId> pendingDestroy_;
  std::vector<ComponentId> pendingRemove_;
  // Single instances by class (the address of detail::kCastClass<T>); a handful, so a plain list.
  std::vector<std::pair<const void*, ComponentRefBase>> singleInstances_;
  // Destroyed this frame, freed when the next begins (see step()); no handle resolves to them.
  std::vector<std::unique_ptr<GameObject>> deadObjects_;
  std::vector<std::unique_ptr<Component>> deadComponents_;
  std::vector<std::function<void(const WorldEvent&)>> listeners_;
  mutable std::vector<ClassList> classLists_;
  mutable std::vector<Component*> classScratch_;
  uint64_t treeVersion_ = 1;  // advances whenever a child or root list changes
  uint64_t activeVersion_ = 1;
  std::vector<ObjectId> moved_;  // since the last takeMoved()
  uint64_t movedRound_ = 1;
  std::vector<ComponentId> changedColliders_;  // since the last takeChangedColliders()
  uint64_t changedCollidersRound_ = 1;
  mutable uint64_t numberedVersion_ = 0;
  mutable std::vector<GameObject*> activeOrder_;  // while activeOrderAt_ is {treeVersion_, activeVersion_}
  mutable uint64_t activeOrderAt_[2] = {0, 0};
  mutable std::vector<uint32_t> sceneOrder_;  // by object slot, while numberedVersion_ == treeVersion_
  size_t liveObjects_ = 0;
  uint64_t poseEpoch_ = 1;  // bumped by every change of a local pose or parent
  int callDepth_ = 0;
  uint64_t listenersVersion_ = 1;
  size_t unstartedTriggerHooks_ = 0;  // components with a trigger hook whose start has not run
  int suspendActivation_ = 0;
  bool flushing_ = false;

  double time_ = 0;
  double dt_ = 0;
  double physicsAccumulator_ = 0;
  uint64_t frame_ = 0;
  Platform platform_ = Platform::Desktop;

  std::unique_ptr<Timers> timers_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Navigation> navigation_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Random> random_;
  std::unique_ptr<Log> log_;
  std::unique_ptr<Analytics> analytics_;
  std::unique_ptr<AudioLibrary> audio_;
  std::unique_ptr<Input> input_;
};

inline Component* ComponentRefBase::getBase() const { return world_ ? world_->get(id_) : nullptr; }

// Copies every listed field of `from` into `to` (same class).
void copyFields(Component& from, Component& to);

// ---- template definitions ----------------------------------------------------------------------

template <class T>
T& World::addComponent(GameObject& obj) {
  return static_cast<T&>(addComponent(obj, std::make_unique<T>()));
}

template <class T>
T* World::findFirst(const GameObject& root) const {
  T* found = nullptr;
  forEachActive(root, [&](GameObject& o) {
    for (ComponentId cid : o.componentIds())
      if (auto* t = componentCast<T>(get(cid))) {
        found = t;
        return false;
      }
    return true;
  });
  return found;
}

template <class T>
std::vector<T*> World::findAll(const GameObject& root) const {
  std::vector<T*> out;
  forEachActive(root, [&](GameObject& o) {
    for (ComponentId cid : o.componentIds())
      if (auto* t = componentCast<T>(get(cid))) out.push_back(t);
    return true;
  });
  return out;
}

template <class T>
T* World::findFirstInScene() const {
  return static_cast<T*>(firstActiveOfClass(&detail::kCastClass<T>, &detail::isA<T>));
}

template <class T>
std::vector<T*> World::findAllInScene() const {
  std::vector<Component*>& found = classScratch_;
  found.clear();
  activeOfClass(&detail::kCastClass<T>, &detail::isA<T>, found, true);
  std::vector<T*> out;
  out.reserve(found.size());
  for (Component* c : found) out.push_back(static_cast<T*>(c));
  return out;
}

template <class T>
int World::countInScene() const {
  std::vector<Component*>& found = classScratch_;
  found.clear();
  activeOfClass(&detail::kCastClass<T>, &detail::isA<T>, found, false);
  return int(found.size());
}

// One walk over the roots as they were when it began; each root is looked up when its turn comes
// and must then be active in the hierarchy (fn may have moved it under another object).
template <class Fn>
void World::visitActiveInScene(Fn&& fn) const {
  const std::vector<GameObject*>& order = activeSceneOrder();
  const uint64_t tree = treeVersion_, active = activeVersion_;
  for (GameObject* o : order) {
    if (!fn(*o)) return;
    if (treeVersion_ != tree || activeVersion_ != active) refuseTreeChangeInWalk();
  }
}

template <class T>
T* GameObject::getComponent() const {
  // Which components are a T never changes and the dead never come back: while the list is as
  // it was, the first live T found before still is (unless it died since).
  const void* cls = &detail::kCastClass<T>;
  for (const Asked& a : asked_)
    if (a.cls == cls && a.version == componentsVersion_) {
      if (a.found.isNull()) return nullptr;
      if (Component* c = world_->get(a.found)) return static_cast<T*>(c);
      break;
    }
  T* found = nullptr;
  for (ComponentId cid : components_)
    if ((found = componentCast<T>(world_->get(cid)))) break;
  Asked& slot = asked_[askedNext_];
  askedNext_ = uint8_t((askedNext_ + 1) % 2);
  slot = {cls, found ? found->id() : ComponentId{}, componentsVersion_};
  return found;
}
template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (ComponentId cid : components_)
    if (auto* t = componentCast<T>(world_->get(cid))) out.push_back(t);
  return out;
}
template <class T, class Test>
bool GameObject::anyComponent(Test test) const {
  for (ComponentId cid : components_)
    if (auto* t = componentCast<T>(world_->get(cid)); t && test(*t)) return true;
  return false;
}
template <class T>
T& GameObject::addComponent() {
  return world_->addComponent<T>(*const_cast<GameObject*>(this));
}
template <class T>
T* GameObject::findInChildren() const {
  return world_->findFirst<T>(*this);
}

template <class T>
T* Component::getComponent() const {
  return gameObject().getComponent<T>();
}
template <class T>
T* Component::findInChildren() const {
  return world_->findFirst<T>(gameObject());
}
template <class T>
T* Component::findInScene() const {
  return world_->findFirstInScene<T>();
}

}  // namespace tt
