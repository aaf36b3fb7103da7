// The world's machinery, in the order it appears here (the public surface is in world.h):
//
//   names          platform and field-kind names for messages
//   handles        ObjectRef / ComponentRefBase resolve through the world's slot tables
//   component      Component's helpers: invoke by name (unknown names are logged), routines,
//                  services reached from a component
//   game objects   GameObject: activation, children, local and world pose, components
//   world          construction and teardown (components before services); events; creating
//                  objects and templates; adding components and running their creation hooks;
//                  activation changes; destroy and remove (deferred while a game call runs,
//                  freed when the next frame begins)
//   clone          deep copy of a subtree with its fields, references remapped to the copy
//   single         the one registered instance per class (first live one wins)
//     instances
//   paths and      "/A/B" and "@T/B" paths; depth-first visits of active objects
//     searches
//   class lists    the components of each class asked for, answering scene-wide searches without
//                  a walk
//   frames         pending start hooks; hook lists; trigger reports; step() (the frame order
//                  is listed at the top of world.h)

#include "host/world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "host/bits.h"
#include "host/frontend.h"
#include "host/nav.h"
#include "host/physics.h"
#include "host/services.h"
#include "host/store.h"
#include "host/timers.h"
#include "host/tween.h"

namespace tt {

const char* platformName(Platform p) {
  switch (p) {
    case Platform::Desktop: return "Desktop";
    case Platform::Android: return "Android";
    case Platform::IPhonePlayer: return "IPhonePlayer";
    case Platform::WebGL: return "WebGL";
  }
  return "Desktop";
}

const char* fieldKindName(FieldKind k) {
  switch (k) {
    case FieldKind::Int: return "integer";
    case FieldKind::Float: return "number";
    case FieldKind::Bool: return "boolean";
    case FieldKind::String: return "string";
    case FieldKind::Vec3: return "vector";
    case FieldKind::Object: return "object reference";
    case FieldKind::Component: return "component reference";
    case FieldKind::Clip: return "audio clip";
  }
  return "?";
}

// ---- handles -------------------------------------------------------------------------------------

ObjectRef::ObjectRef(GameObject* obj) {
  if (obj) {
    world_ = &obj->world();
    id_ = obj->id();
  }
}

GameObject* ObjectRef::get() const { return world_ ? world_->get(id_) : nullptr; }

void ComponentRefBase::set(Component* c) {
  if (c) {
    world_ = &c->world();
    id_ = c->id();
  } else {
    reset();
  }
}

// ---- component helpers ---------------------------------------------------------------------------

namespace {
// Said at the invoke, where the slip is, instead of a call that silently never happens.
void logIfUnknown(const Component& c, std::string_view m) {
  if (c.hasMethod(m)) return;
  std::string line = std::string(c.typeName()) + " on " + c.world().pathOf(c.gameObject()) + ": " + kUnknownMethodLine +
                     " \"" + std::string(m) + "\" (it has:";
  for (std::string_view name : c.methodNames()) line += " " + std::string(name);
  c.world().log().write(line + ")");
}
}  // namespace

void Component::invoke(std::string_view m, double delay) {
  logIfUnknown(*this, m);
  if (alive_) world_->timers().schedule(*this, m, delay);
}
void Component::invokeRepeating(std::string_view m, double first, double period) {
  logIfUnknown(*this, m);
  if (alive_) world_->timers().repeat(*this, m, first, period);
}
void Component::cancelInvoke(std::string_view m) { world_->timers().cancel(*this, m); }
void Component::cancelAllInvokes() { world_->timers().cancelAll(*this); }
bool Component::isInvoking(std::string_view m) const { return world_->timers().pending(*this, m); }
void Component::startRoutine(Routine r) {
  // Routines belong to active objects: they end on deactivation.
  if (alive_ && gameObject().activeInHierarchy()) world_->timers().routine(*this, std::move(r));
}
void Component::stopAllRoutines() { world_->timers().stopRoutines(*this); }
float Component::deltaTime() const { return world_->deltaTime(); }
double Component::time() const { return world_->time(); }
Store& Component::store() const { return world_->store(); }
Random& Component::random() const { return world_->random(); }
Log& Component::log() const { return world_->log(); }
Tweens& Component::tweens() const { return world_->tweens(); }

// ---- game objects ----------------------------------------------------------------------------------

bool GameObject::activeInHierarchy() const {
  if (template_ || destroyRequested_)
    return template_ ? false : active_ && (parent() ? parent()->activeInHierarchy() : true);
  const GameObject* o = this;
  while (o) {
    if (!o->active_) return false;
    o = o->parent();
  }
  return true;
}

void GameObject::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  ++world_->activeVersion_;
  if (!template_) world_->hierarchyActivationChanged(*this);
}

GameObject* GameObject::child(int index) const {
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return world_->get(children_[index]);
}

int GameObject::siblingIndex() const {
  const auto& list = parent() ? parent()->children_ : (template_ ? world_->templateRoots_ : world_->roots_);
  auto it = std::find(list.begin(), list.end(), id_);
  return it == list.end() ? -1 : int(it - list.begin());
}

bool GameObject::isDescendantOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o; o = o->parent())
    if (o == &ancestor) return true;
  return false;
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
  if (newParent == parent()) return;
  if (newParent && newParent->isDescendantOf(*this)) return;  // would make a cycle
  Vec3 p = position();
  Quat r = rotation();
  Vec3 s = lossyScale();
  bool wasActive = activeInHierarchy();
  world_->detach(*this);
  if (newParent) {
    world_->attachChild(*newParent, *this);
  } else {
    (template_ ? world_->templateRoots_ : world_->roots_).push_back(id_);
    ++world_->treeVersion_;
  }
  if (keepWorldPose) {
    setPosition(p);
    setRotation(r);
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
    auto div = [](float a, float b) { return std::fabs(b) > 1e-6f ? a / b : a; };
    localScale_ = {div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)};
    poseChanged();
  }
  if (!template_ && wasActive != activeInHierarchy()) world_->hierarchyActivationChanged(*this);
}

void GameObject::poseChanged() {
  poseStamp_ = ++world_->poseEpoch_;
  if (movedRound_ != world_->movedRound_) {
    movedRound_ = world_->movedRound_;
    world_->moved_.push_back(id_);
  }
}

uint64_t GameObject::chainPoseStamp() const {
  uint64_t newest = 0;
  for (const GameObject* o = this; o; o = o->parent()) newest = std::max(newest, o->poseStamp_);
  return newest;
}

namespace {
// Writes a pose value; true if any bit changed. Objects set to the same pose every frame then
// keep what was derived from it. (-0 and 0 count as different: they may round differently.)
template <class V>
bool assignPose(V& to, const V& from) {
  bool changed = !sameBits(to, from);
  to = from;
  return changed;
}
}  // namespace

void GameObject::setLocalPosition(Vec3 p) {
  if (p.isFinite() && assignPose(localPosition_, p)) poseChanged();
}
void GameObject::setLocalRotation(Quat q) {
  if (q.isFinite() && assignPose(localRotation_, q.normalized())) poseChanged();
}
void GameObject::setLocalScale(Vec3 s) {
  if (s.isFinite() && assignPose(localScale_, s)) poseChanged();
}

// The remembered values are computed exactly as before, so they are the same to the last bit.
// While no pose of the object or its ancestors changed since a value was worked out, it still
// holds whatever moved elsewhere.
Vec3 GameObject::position() const {
  if (positionEpoch_ == world_->poseEpoch_) return cachedPosition_;
  if (positionEpoch_ != 0 && chainPoseStamp() <= positionEpoch_) {
    positionEpoch_ = world_->poseEpoch_;
    return cachedPosition_;
  }
  const GameObject* p = parent();
  cachedPosition_ = p ? p->transformPoint(localPosition_) : localPosition_;
  positionEpoch_ = world_->poseEpoch_;
  return cachedPosition_;
}

Quat GameObject::rotation() const {
  if (rotationEpoch_ == world_->poseEpoch_) return cachedRotation_;
  if (rotationEpoch_ != 0 && chainPoseStamp() <= rotationEpoch_) {
    rotationEpoch_ = world_->poseEpoch_;
    return cachedRotation_;
  }
  const GameObject* p = parent();
  cachedRotation_ = p ? (p->rotation() * localRotation_).normalized() : localRotation_;
  rotationEpoch_ = world_->poseEpoch_;
  return cachedRotation_;
}

Vec3 GameObject::lossyScale() const {
  if (scaleEpoch_ == world_->poseEpoch_) return cachedScale_;
  if (scaleEpoch_ != 0 && chainPoseStamp() <= scaleEpoch_) {
    scaleEpoch_ = world_->poseEpoch_;
    return cachedScale_;
  }
  const GameObject* p = parent();
  cachedScale_ = p ? scale(p->lossyScale(), localScale_) : localScale_;
  scaleEpoch_ = world_->poseEpoch_;
  return cachedScale_;
}

Vec3 GameObject::transformPoint(Vec3 local) const {
  Vec3 here = localRotation_ * scale(localScale_, local) + localPosition_;
  const GameObject* p = parent();
  return p ? p->transformPoint(here) : here;
}

Vec3 GameObject::inverseTransformPoint(Vec3 w) const {
  const GameObject* p = parent();
  Vec3 inParent = p ? p->inverseTransformPoint(w) : w;
  Vec3 d = localRotation_.inverse() * (inParent - localPosition_);
  auto div = [](float a, float b) { return std::fabs(b) > 1e-6f ? a / b : a; };
  return {div(d.x, localScale_.x), div(d.y, localScale_.y), div(d.z, localScale_.z)};
}

void GameObject::setPosition(Vec3 p) {
  if (!p.isFinite()) return;
  const GameObject* par = parent();
  if (assignPose(localPosition_, par ? par->inverseTransformPoint(p) : p)) poseChanged();
}

void GameObject::setRotation(Quat q) {
  if (!q.isFinite()) return;
  const GameObject* par = parent();
  if (assignPose(localRotation_, (par ? par->rotation().inverse() * q : q).normalized())) poseChanged();
}

// ---- world -----------------------------------------------------------------------------------------

World::World(WorldOptions options) : platform_(options.platform) {
  objects_.emplace_back();  // slot 0 stays empty: a null handle never resolves
  components_.emplace_back();
  timers_ = std::make_unique<Timers>(*this);
  tweens_ = std::make_unique<Tweens>(*this);
  physics_ = std::make_unique<Physics>(*this);
  navigation_ = std::make_unique<Navigation>(*this);
  store_ = std::make_unique<Store>(options.storeBackend ? std::move(options.storeBackend) : makeMemoryBackend());
  store_->onWrite = [this](std::string_view key, const StoreValue&) { emit(WorldEvent::StoreWrite, key); };
  random_ = std::make_unique<Random>(options.seed);
  log_ = std::make_unique<Log>();
  analytics_ = std::make_unique<Analytics>();
  audio_ = std::make_unique<AudioLibrary>();
  input_ = std::make_unique<Input>();
}

World::~World() {
  // Components go before the services they might name in their destructors.
  for (auto& s : components_) s.comp.reset();
  deadComponents_.clear();
  for (auto& s : objects_) s.obj.reset();
  deadObjects_.clear();
}

void World::emit(WorldEvent::Kind kind, std::string_view text) {
  if (listeners_.empty()) return;
  WorldEvent e{kind, time_, text};
  for (auto& l : listeners_) l(e);
}

World::CallScope::~CallScope() {
  if (--w_.callDepth_ == 0) w_.flushPending();
}

GameObject& World::newObject(std::string name, GameObject* parent, bool isTemplate) {
  uint32_t index;
  if (!freeObjects_.empty()) {
    index = freeObjects_.back();
    freeObjects_.pop_back();
  } else {
    index = uint32_t(objects_.size());
    objects_.emplace_back();
  }
  ObjectSlot& slot = objects_[index];
  slot.obj = std::make_unique<GameObject>();
  GameObject& o = *slot.obj;
  o.world_ = this;
  o.id_ = {index, slot.gen};
  o.name = std::move(name);
  o.template_ = isTemplate || (parent && parent->template_);
  o.poseChanged();
  if (parent) {
    attachChild(*parent, o);
  } else {
    (o.template_ ? templateRoots_ : roots_).push_back(o.id_);
    ++treeVersion_;
  }
  if (!o.template_) {
    ++liveObjects_;
    emit(WorldEvent::ObjectCreated, o.name);
  }
  return o;
}

GameObject& World::createObject(std::string name, GameObject* parent) {
  GameObject& o = newObject(std::move(name), parent, false);
  // Empty objects have no hooks to run, but their activation state must be known; inside a batch
  // the batch's end activates them.
  o.wasActive_ = suspendActivation_ == 0 && o.activeInHierarchy();
  o.everActive_ = o.wasActive_;
  return o;
}

GameObject& World::createTemplate(std::string name, GameObject* parent) {
  return newObject(std::move(name), parent, true);
}

void World::attachChild(GameObject& parent, GameObject& child, int index) {
  child.parent_ = parent.id_;
  child.parentObj_ = &parent;
  child.poseChanged();
  if (index < 0 || index > int(parent.children_.size())) parent.children_.push_back(child.id_);
  else parent.children_.insert(parent.children_.begin() + index, child.id_);
  ++treeVersion_;
}

void World::detach(GameObject& o) {
  auto& list = o.parent() ? o.parent()->children_ : (o.template_ ? templateRoots_ : roots_);
  list.erase(std::remove(list.begin(), list.end(), o.id_), list.end());
  ++treeVersion_;
  o.parent_ = {};
  o.parentObj_ = nullptr;
  o.poseChanged();
}

Component& World::addComponent(GameObject& obj, std::unique_ptr<Component> c) {
  uint32_t index;
  if (!freeComponents_.empty()) {
    index = freeComponents_.back();
    freeComponents_.pop_back();
  } else {
    index = uint32_t(components_.size());
    components_.emplace_back();
  }
  ComponentSlot& slot = components_[index];
  slot.comp = std::move(c);
  Component& comp = *slot.comp;
  comp.world_ = this;
  comp.object_ = obj.id_;
  comp.objectPtr_ = &obj;
  comp.id_ = {index, slot.gen};
  obj.components_.push_back(comp.id_);
  ++obj.componentsVersion_;
  ++listenersVersion_;
  uint32_t bits = comp.hookBits_ = comp.hookBits();
  obj.hookBits_ |= bits;
  if ((bits & kHookTrigger) && obj.components_.size() <= 32) obj.triggerMask_ |= 1u << (obj.components_.size() - 1);
  if ((bits & kHookTrigger) && !obj.template_) ++unstartedTriggerHooks_;  // templates never start
  if (bits & kHookUpdate) hookLists_[0].push_back(comp.id_);
  if (bits & kHookLateUpdate) hookLists_[1].push_back(comp.id_);
  if (bits & kHookFixedUpdate) hookLists_[2].push_back(comp.id_);
  for (ClassList& l : classLists_)
    if (l.fits(&comp)) l.members.push_back(comp.id_);
  if (!obj.template_ && suspendActivation_ == 0 && obj.activeInHierarchy()) {
    CallScope scope(*this);
    activateComponent(comp);
    obj.wasActive_ = obj.everActive_ = true;
  }
  return comp;
}

void World::activateComponent(Component& c) {
  // A destroy or removal asked for inside an earlier hook takes effect when that hook returns:
  // no further hooks, even before the request is carried out.
  auto leaving = [&] { return !c.alive_ || c.removeRequested_ || c.gameObject().destroyRequested_; };
  if (leaving() || c.enableHookRan_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
  }
  if (leaving()) return;
  c.enableHookRan_ = true;
  c.onEnable();
  if (!c.started_ && !c.startQueued_) {  // a flag, not a search: building a big scene stays linear
    c.startQueued_ = true;
    pendingStart_.push_back(c.id_);
  }
}

void World::deactivateComponent(Component& c) {
  if (!c.alive_ || !c.enableHookRan_) return;  // disabled only if it was enabled
  c.enableHookRan_ = false;
  timers_->stopRoutines(c);
  c.onDisable();
}

void World::hierarchyActivationChanged(GameObject& root) {
  if (root.template_) return;
  CallScope scope(*this);
  // Walk the subtree; an object's state follows its parent's and its own flag.
  struct Item {
    ObjectId id;
  };
  std::vector<ObjectId> stack{root.id_};
  while (!stack.empty()) {
    GameObject* o = get(stack.back());
    stack.pop_back();
    if (!o) continue;
    bool now = o->activeInHierarchy();
    if (now != o->wasActive_) {
      o->wasActive_ = now;
      std::vector<ComponentId> comps = o->components_;
      for (ComponentId cid : comps) {
        Component* c = get(cid);
        if (!c) continue;
        if (now) activateComponent(*c);
        else deactivateComponent(*c);
      }
      if (now) o->everActive_ = true;
    }
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
}

void World::activateTree(GameObject& root) { hierarchyActivationChanged(root); }

void World::destroy(GameObject* obj) {
  if (!obj || obj->destroyRequested_) return;
  obj->destroyRequested_ = true;
  pendingDestroy_.push_back(obj->id_);
  if (callDepth_ == 0) flushPending();
}

void World::removeComponent(Component* c) {
  if (!c || c->removeRequested_ || !c->alive_) return;
  c->removeRequested_ = true;
  pendingRemove_.push_back(c->id_);
  if (callDepth_ == 0) flushPending();
}

void World::flushPending() {
  if (flushing_) return;
  flushing_ = true;
  while (!pendingDestroy_.empty() || !pendingRemove_.empty()) {
    if (!pendingRemove_.empty()) {
      ComponentId id = pendingRemove_.front();
      pendingRemove_.erase(pendingRemove_.begin());
      if (Component* c = get(id)) removeComponentNow(*c);
      continue;
    }
    ObjectId id = pendingDestroy_.front();
    pendingDestroy_.erase(pendingDestroy_.begin());
    if (GameObject* o = get(id)) destroyNow(*o);
  }
  flushing_ = false;
}

void World::removeComponentNow(Component& c) {
  {
    CallScope scope(*this);
    GameObject& o = c.gameObject();
    if (c.awoken_ && o.wasActive_) deactivateComponent(c);
    if (c.awoken_) c.onDestroy();
  }
  timers_->cancelAll(c);
  if (!c.started_) startedNow(c);  // it never will
  c.alive_ = false;
  GameObject& o = c.gameObject();
  o.components_.erase(std::remove(o.components_.begin(), o.components_.end(), c.id_), o.components_.end());
  ++o.componentsVersion_;
  ++listenersVersion_;
  o.hookBits_ = 0;
  o.triggerMask_ = 0;
  for (size_t i = 0; i < o.components_.size(); ++i)
    if (Component* rest = get(o.components_[i])) {
      o.hookBits_ |= rest->hookBits_;
      if ((rest->hookBits_ & kHookTrigger) && i < 32) o.triggerMask_ |= 1u << i;
    }
  uint32_t index = c.id_.index;
  deadComponents_.push_back(std::move(components_[index].comp));
  ++components_[index].gen;
  freeComponents_.push_back(index);
}

void World::destroyNow(GameObject& root) {
  // Pairs with the leaving colliders end first, while the leaving objects still answer.
  if (!root.template_) {
    CallScope scope(*this);
    physics_->objectLeaving(root);
  }
  // Children first, so every component sees its object's tree intact until its own turn.
  std::vector<ObjectId> order;
  std::vector<ObjectId> stack{root.id_};
  while (!stack.empty()) {
    ObjectId id = stack.back();
    stack.pop_back();
    order.push_back(id);
    if (GameObject* o = get(id))
      for (ObjectId ch : o->children_) stack.push_back(ch);
  }
  {
    CallScope scope(*this);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      GameObject* o = get(*it);
      if (!o) continue;
      for (ComponentId cid : std::vector<ComponentId>(o->components_)) {
        Component* c = get(cid);
        if (!c) continue;
        if (c->awoken_ && o->wasActive_) deactivateComponent(*c);
        if (c->awoken_) c->onDestroy();
      }
    }
  }
  GameObject* r = get(root.id_);
  if (!r) return;
  detach(*r);
  for (ObjectId id : order) {
    GameObject* o = get(id);
    if (!o) continue;
    for (ComponentId cid : o->components_) {
      if (cid.index >= components_.size() || components_[cid.index].gen != cid.gen) continue;
      Component* c = components_[cid.index].comp.get();
      if (!c) continue;
      timers_->cancelAll(*c);
      if (!c->started_) startedNow(*c);  // it never will
      c->alive_ = false;
      deadComponents_.push_back(std::move(components_[cid.index].comp));
      ++components_[cid.index].gen;
      freeComponents_.push_back(cid.index);
    }
    if (!o->template_) {
      --liveObjects_;
      emit(WorldEvent::ObjectDestroyed, o->name);
    }
    deadObjects_.push_back(std::move(objects_[id.index].obj));
    ++objects_[id.index].gen;
    // Its handle stops resolving here, and so does its children's way up (as parent_ would).
    for (ObjectId ch : o->children_)
      if (GameObject* c = get(ch)) {
        c->parentObj_ = nullptr;
        c->poseChanged();  // what was worked out through the parent no longer holds
      }
    freeObjects_.push_back(id.index);
  }
}

// ---- clone -----------------------------------------------------------------------------------------

namespace {

struct SlotRecorder : FieldVisitor {
  std::vector<FieldSlot> slots;
  void visit(const FieldSlot& s) override { slots.push_back(s); }
};

void copyElement(FieldKind k, const void* from, void* to) {
  switch (k) {
    case FieldKind::Int: *static_cast<int32_t*>(to) = *static_cast<const int32_t*>(from); break;
    case FieldKind::Float: *static_cast<float*>(to) = *static_cast<const float*>(from); break;
    case FieldKind::Bool: *static_cast<bool*>(to) = *static_cast<const bool*>(from); break;
    case FieldKind::String: *static_cast<std::string*>(to) = *static_cast<const std::string*>(from); break;
    case FieldKind::Vec3: *static_cast<Vec3*>(to) = *static_cast<const Vec3*>(from); break;
    case FieldKind::Object: *static_cast<ObjectRef*>(to) = *static_cast<const ObjectRef*>(from); break;
    case FieldKind::Component: *static_cast<ComponentRefBase*>(to) = *static_cast<const ComponentRefBase*>(from); break;
    case FieldKind::Clip: *static_cast<AudioClip*>(to) = *static_cast<const AudioClip*>(from); break;
  }
}

}  // namespace

void copyFields(Component& from, Component& to) {
  SlotRecorder src, dst;
  from.fields(src);
  to.fields(dst);
  size_t n = std::min(src.slots.size(), dst.slots.size());
  for (size_t i = 0; i < n; ++i) {
    const FieldSlot& a = src.slots[i];
    const FieldSlot& b = dst.slots[i];
    if (a.info.kind != b.info.kind || a.info.list != b.info.list) continue;
    size_t count = a.size();
    b.resize(count);
    for (size_t e = 0; e < count; ++e) copyElement(a.info.kind, a.at(e), b.at(e));
  }
}

GameObject& World::cloneTree(const GameObject& src, GameObject* parent, bool asTemplate,
                             std::vector<std::pair<ObjectId, ObjectId>>& objMap,
                             std::vector<std::pair<ComponentId, ComponentId>>& compMap) {
  GameObject& copy = newObject(src.name, parent, asTemplate);
  copy.tag = src.tag;
  copy.active_ = src.active_;
  copy.localPosition_ = src.localPosition_;
  copy.localRotation_ = src.localRotation_;
  copy.localScale_ = src.localScale_;
  copy.poseChanged();
  objMap.emplace_back(src.id_, copy.id_);
  for (ComponentId cid : src.components_) {
    Component* c = get(cid);
    if (!c) continue;
    Component& made = addComponent(copy, c->createEmpty());
    copyFields(*c, made);
    compMap.emplace_back(cid, made.id_);
  }
  for (ObjectId ch : std::vector<ObjectId>(src.children_))
    if (GameObject* child = get(ch)) cloneTree(*child, &copy, asTemplate, objMap, compMap);
  return copy;
}

namespace {
struct Remapper : FieldVisitor {
  World* world;
  const std::vector<std::pair<ObjectId, ObjectId>>* objMap;
  const std::vector<std::pair<ComponentId, ComponentId>>* compMap;
  void visit(const FieldSlot& s) override {
    if (s.info.kind != FieldKind::Object && s.info.kind != FieldKind::Component) return;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.info.kind == FieldKind::Object) {
        auto* r = static_cast<ObjectRef*>(s.at(i));
        for (auto& [from, to] : *objMap)
          if (r->id() == from && r->world() == world) {
            *r = ObjectRef(world, to);
            break;
          }
      } else {
        auto* r = static_cast<ComponentRefBase*>(s.at(i));
        for (auto& [from, to] : *compMap)
          if (r->id() == from && r->world() == world) {
            *r = ComponentRefBase(world, to);
            break;
          }
      }
    }
  }
};
}  // namespace

GameObject& World::clone(const GameObject& src, GameObject* parent) {
  std::vector<std::pair<ObjectId, ObjectId>> objMap;
  std::vector<std::pair<ComponentId, ComponentId>> compMap;
  ++suspendActivation_;
  GameObject& copy = cloneTree(src, parent, false, objMap, compMap);
  --suspendActivation_;
  Remapper remap;
  remap.world = this;
  remap.objMap = &objMap;
  remap.compMap = &compMap;
  for (auto& [from, to] : compMap)
    if (Component* c = get(to)) c->fields(remap);
  for (auto& [from, to] : objMap)
    if (GameObject* o = get(to)) o->wasActive_ = false;
  if (suspendActivation_ == 0) hierarchyActivationChanged(copy);
  return copy;
}

GameObject& World::clone(const GameObject& src, Vec3 position, Quat rotation, GameObject* parent) {
  ++suspendActivation_;  // place it before its creation hooks run
  GameObject& copy = clone(src, parent);
  copy.setPosition(position);
  copy.setRotation(rotation);
  --suspendActivation_;
  if (suspendActivation_ == 0) hierarchyActivationChanged(copy);
  return copy;
}

// ---- single instances ------------------------------------------------------------------------------

void World::registerSingleInstance(const void* cls, Component& c) {
  for (auto& [key, ref] : singleInstances_) {
    if (key != cls) continue;
    if (!ref.getBase()) ref.set(&c);  // the first live instance wins
    return;
  }
  singleInstances_.emplace_back(cls, ComponentRefBase(this, c.id()));
}

Component* World::singleInstance(const void* cls) const {
  for (const auto& [key, ref] : singleInstances_)
    if (key == cls) return ref.getBase();
  return nullptr;
}

// ---- paths and searches ----------------------------------------------------------------------------

GameObject* World::findPath(std::string_view path) const {
  if (path.empty()) return nullptr;
  const std::vector<ObjectId>* level;
  if (path[0] == '/') {
    level = &roots_;
    path.remove_prefix(1);
  } else if (path[0] == '@') {
    level = &templateRoots_;
    path.remove_prefix(1);
  } else {
    return nullptr;
  }
  GameObject* cur = nullptr;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    GameObject* next = nullptr;
    for (ObjectId id : *level) {
      GameObject* o = get(id);
      if (o && o->name == part) {
        next = o;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    level = &cur->children_;
  }
  return cur;
}

std::string World::pathOf(const GameObject& obj) const {
  std::string p;
  const GameObject* o = &obj;
  while (o) {
    p = "/" + o->name + p;
    if (!o->parent() && o->template_) p[0] = '@';
    o = o->parent();
  }
  return p;
}

void World::forEachActive(const GameObject& root, const std::function<bool(GameObject&)>& fn) const {
  if (!root.activeInHierarchy()) return;
  std::vector<ObjectId> stack{root.id_};
  while (!stack.empty()) {
    GameObject* o = get(stack.back());
    stack.pop_back();
    if (!o || !o->active_) continue;
    if (!fn(*o)) return;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
}

void World::forEachActiveInScene(const std::function<bool(GameObject&)>& fn) const { visitActiveInScene(fn); }

// ---- class lists -----------------------------------------------------------------------------------

World::ClassList& World::classList(const void* cls, bool (*fits)(Component*)) const {
  for (ClassList& l : classLists_)
    if (l.cls == cls) return l;
  // First asked: every component there is, in slot order (the order of the list never matters).
  ClassList& l = classLists_.emplace_back(ClassList{cls, fits, {}});
  for (const ComponentSlot& slot : components_)
    if (slot.comp && slot.comp->alive_ && fits(slot.comp.get())) l.members.push_back(slot.comp->id_);
  return l;
}

// What the depth-first walk of the scene would visit: every object up the chain active, and the
// top one a scene root (a template never is, whatever hangs below it).
bool World::visitedInScene(const GameObject& o) const {
  const GameObject* top = &o;
  for (const GameObject* p = &o; p; p = p->parent()) {
    if (!p->active_) return false;
    top = p;
  }
  return !top->template_;
}

const std::vector<GameObject*>& World::activeSceneOrder() const {
  if (activeOrderAt_[0] == treeVersion_ && activeOrderAt_[1] == activeVersion_) return activeOrder_;
  activeOrderAt_[0] = treeVersion_;
  activeOrderAt_[1] = activeVersion_;
  activeOrder_.clear();
  struct Entry {
    ObjectId id;
    bool root;
  };
  std::vector<Entry> stack;
  stack.reserve(roots_.size() + 64);
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back({*it, true});
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    GameObject* o = get(e.id);
    if (!o || !(e.root ? o->activeInHierarchy() : o->activeSelf())) continue;
    activeOrder_.push_back(o);
    const std::vector<ObjectId>& children = o->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, false});
  }
  return activeOrder_;
}

void World::refuseTreeChangeInWalk() {
  throw std::logic_error(
      "World::visitActiveInScene: the visitor changed the scene tree or an active flag; collect what to "
      "change during the walk and change it after");
}

void World::numberScene() const {
  if (numberedVersion_ == treeVersion_) return;
  numberedVersion_ = treeVersion_;
  sceneOrder_.assign(objects_.size(), 0);
  uint32_t next = 0;
  std::vector<ObjectId> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    GameObject* o = get(stack.back());
    stack.pop_back();
    if (!o) continue;
    sceneOrder_[o->id_.index] = next++;
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
}

void World::activeOfClass(const void* cls, bool (*fits)(Component*), std::vector<Component*>& out, bool ordered) const {
  ClassList& l = classList(cls, fits);
  size_t live = 0;
  for (ComponentId id : l.members) {
    Component* c = get(id);
    if (!c) continue;  // gone: dropped here
    l.members[live++] = id;
    if (visitedInScene(c->gameObject())) out.push_back(c);
  }
  l.members.resize(live);
  if (!ordered || out.size() < 2) return;
  // The walk's order: objects depth first, the components of one object in their order.
  numberScene();
  auto key = [&](const Component* c) {
    const GameObject& o = c->gameObject();
    const auto& comps = o.components_;
    uint32_t at = uint32_t(std::find(comps.begin(), comps.end(), c->id_) - comps.begin());
    return (uint64_t(sceneOrder_[o.id_.index]) << 32) | at;
  };
  std::vector<std::pair<uint64_t, Component*>> keyed;
  keyed.reserve(out.size());
  for (Component* c : out) keyed.emplace_back(key(c), c);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < out.size(); ++i) out[i] = keyed[i].second;
}

Component* World::firstActiveOfClass(const void* cls, bool (*fits)(Component*)) const {
  std::vector<Component*>& found = classScratch_;
  found.clear();
  activeOfClass(cls, fits, found, false);
  if (found.size() < 2) return found.empty() ? nullptr : found[0];
  numberScene();
  Component* best = nullptr;
  uint64_t bestKey = 0;
  for (Component* c : found) {
    const GameObject& o = c->gameObject();
    const auto& comps = o.components_;
    uint32_t at = uint32_t(std::find(comps.begin(), comps.end(), c->id_) - comps.begin());
    uint64_t k = (uint64_t(sceneOrder_[o.id_.index]) << 32) | at;
    if (!best || k < bestKey) best = c, bestKey = k;
  }
  return best;
}

// ---- frames ----------------------------------------------------------------------------------------

bool World::hearsTrigger(const GameObject& receiver, TriggerPhase phase) const {
  if (!(receiver.hookBits_ & kHookTrigger)) return false;
  if (receiver.hookBits_ & phaseBitOf(phase)) return true;
  if (unstartedTriggerHooks_ == 0) return false;
  for (ComponentId cid : receiver.components_)
    if (Component* c = get(cid); c && (c->hookBits_ & kHookTrigger) && !c->started_) return true;
  return false;
}

void World::startedNow(Component& c) {
  ++listenersVersion_;
  if ((c.hookBits_ & kHookTrigger) && !c.gameObject().template_) --unstartedTriggerHooks_;
}

void World::ensureStarted(Component& c) {
  if (c.started_ || !c.alive_) return;
  c.started_ = true;  // its queue entry is dropped by the next runPendingStarts
  startedNow(c);
  CallScope scope(*this);
  c.start();
}

void World::runPendingStarts() {
  std::vector<ComponentId> waiting;  // on objects that are not active yet
  while (!pendingStart_.empty()) {
    std::vector<ComponentId> batch;
    batch.swap(pendingStart_);
    for (ComponentId id : batch) {
      Component* c = get(id);
      if (!c) continue;
      if (c->started_) {
        c->startQueued_ = false;
        continue;
      }
      if (!c->gameObject().activeInHierarchy() || c->gameObject().destroyRequested_) {
        waiting.push_back(id);
        continue;
      }
      c->startQueued_ = false;
      c->started_ = true;
      startedNow(*c);
      CallScope scope(*this);
      c->start();
    }
  }
  pendingStart_ = std::move(waiting);
}

void World::dispatchHook(int list, void (Component::*hook)()) {
  auto& ids = hookLists_[list];
  size_t dead = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    Component* c = get(ids[i]);
    if (!c) {
      ++dead;
      continue;
    }
    if (!c->started_) continue;  // made during this pass: its start comes first, next pass
    GameObject& o = c->gameObject();
    if (o.destroyRequested_ || !o.wasActive_) continue;
    CallScope scope(*this);
    (c->*hook)();
  }
  if (dead > 64 && dead * 4 > ids.size())
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](ComponentId id) { return get(id) == nullptr; }), ids.end());
}

void World::reportTrigger(GameObject& receiver, GameObject& other, TriggerPhase phase) {
  if (receiver.destroyRequested_ || !receiver.wasActive_) return;
  // Most receivers (money, walls, seats) have no trigger hooks, and most that have one do not
  // have all three. A trigger report still starts a component that has not started yet.
  if (!(receiver.hookBits_ & kHookTrigger)) return;
  const uint32_t phaseBit = phaseBitOf(phase);
  auto listens = [&](ComponentId cid) {
    Component* c = get(cid);
    return c && (c->hookBits_ & kHookTrigger) && (!c->started_ || (c->hookBits_ & phaseBit));
  };
  // A component with the phase's hook listens; without one, only an unstarted component does
  // (and with every trigger hook in the world started there is none).
  if (!(receiver.hookBits_ & phaseBit) &&
      (unstartedTriggerHooks_ == 0 || std::none_of(receiver.components_.begin(), receiver.components_.end(), listens)))
    return;
  ObjectRef otherRef = other.ref();
  ObjectId rid = receiver.id_;
  CallScope scope(*this);
  // The hooks may add or remove components: walk the list as it was.
  // (Raw storage: 32 handles made empty first would cost more than the copy.)
  alignas(ComponentId) unsigned char fewBytes[32 * sizeof(ComponentId)];
  auto* few = reinterpret_cast<ComponentId*>(fewBytes);
  std::vector<ComponentId> many;
  const ComponentId* list = few;
  size_t n = receiver.components_.size();
  if (n <= 32) {
    std::uninitialized_copy(receiver.components_.begin(), receiver.components_.end(), few);
  } else {
    many = receiver.components_;
    list = many.data();
  }
  GameObject* o = &other;
  bool ran = false;  // game code ran since the receiver and the other object were last checked
  // Until game code first runs every listed component is alive, so those without a trigger hook
  // (most) are passed over without a look; after that each one is looked up, as it may be gone.
  uint32_t pass = n <= 32 ? ~receiver.triggerMask_ : 0;
  for (size_t i = 0; i < n; ++i) {
    if (pass != 0) {  // then n <= 32: go straight to the next component with a trigger hook
      uint32_t left = ~pass & (~0u << i);
      if (left == 0 || size_t(std::countr_zero(left)) >= n) break;
      i = size_t(std::countr_zero(left));
    }
    Component* c = get(list[i]);
    if (!c) return;
    if (ran) {
      GameObject* r = get(rid);
      o = otherRef.get();
      if (!r || !o || r->destroyRequested_ || !r->wasActive_) return;
      ran = false;
    }
    if (!(c->hookBits_ & kHookTrigger)) continue;
    if (!c->started_ && c->alive_) {
      ensureStarted(*c);
      ran = true;
      pass = 0;
    }
    if (!c->alive_ || !(c->hookBits_ & phaseBit)) continue;  // the base hook does nothing
    ran = true;
    pass = 0;
    switch (phase) {
      case TriggerPhase::Enter: c->onTriggerEnter(*o); break;
      case TriggerPhase::Stay: c->onTriggerStay(*o); break;
      case TriggerPhase::Exit: c->onTriggerExit(*o); break;
    }
  }
}

void World::step(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  // Whatever went last frame is freed now: a caller outside the game that was handed an object
  // destroyed inside its own creation hooks could still read it until then.
  deadComponents_.clear();
  deadObjects_.clear();
  ++frame_;
  time_ += dt;
  audio_->played.clear();  // the back end has had last frame's sounds
  physicsAccumulator_ += dt;

  // 2. physics steps
  runPendingStarts();
  dt_ = kFixedStep;
  while (physicsAccumulator_ + 1e-9 >= kFixedStep) {
    physicsAccumulator_ -= kFixedStep;
    runPendingStarts();
    dispatchHook(2, &Component::fixedUpdate);
    CallScope scope(*this);  // keeps colliders alive for the whole step; destroys follow it
    physics_->step(kFixedStep);
  }
  dt_ = dt;

  // 3. every frame
  runPendingStarts();
  dispatchHook(0, &Component::update);

  // 4. timers and routines
  runPendingStarts();
  timers_->runDue(time_, frame_);

  // 5. tweens
  tweens_->advance(dt);

  // 6. after every frame
  dispatchHook(1, &Component::lateUpdate);

  // 7. one transaction for the frame's store writes. A failed one stays pending for the next
  // frame; the store keeps why (Store::failing), which the front ends show and sim reports.
  store_->flush();
}

}  // namespace tt

namespace tt {
World::Batch::~Batch() {
  if (--w_.suspendActivation_ == 0)
    for (ObjectId id : std::vector<ObjectId>(w_.roots_))
      if (GameObject* o = w_.get(id)) w_.hierarchyActivationChanged(*o);
}
}  // namespace tt
