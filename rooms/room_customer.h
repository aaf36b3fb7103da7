// What the customers of the three rooms share: finding their room, choosing a free table,
// the arrival test, turning to the chair's facing, and paying and leaving.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/draw_free.h"
#include "core/tags.h"
#include "host/frontend.h"
#include "host/math.h"
#include "host/nav.h"
#include "host/object.h"
#include "host/services.h"
#include "host/world.h"

namespace tt {

// Degrees per second at which a seated customer turns to face the way its chair points.
inline constexpr float kSeatTurnSpeed = 150;

// Angles read back from a rotation carry float noise, so a chair placed at exactly 90 degrees
// may read 89.99999 (and one at 0 may read 359.99999); within a thousandth of a degree, all the
// way round, counts as the same angle.
inline bool sameAngle(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::min(d, 360.0f - d) < 1e-3f;
}

template <class Self, class Table, class Spawner>
class RoomCustomer : public ComponentT<Self> {
 public:
  std::vector<Ref<Table>> tables;
  Ref<Animator> anim;
  float eatingTime = 0;
  ObjectRef exitTransform;
  ObjectRef moneyPrefab;

  // A uniformly random free table of this customer's list, or none while every one is reserved
  // (the caller then waits and tries again instead of drawing forever).
  Table* CheckTableAvalable() {
    if (!anyFreeTable()) return nullptr;
    return drawFree(this->random(), tables, [](const Table& t) { return !t.isFull; });
  }

 protected:
  Ref<NavAgent> agent;
  Ref<Table> table;
  int32_t yRotationPos = 0;
  float rotationSpeed = 0;
  Ref<Spawner> _CustomerSpawner;
  bool left_ = false;  // got up and walks out; never sits again
  ObjectRef room_;     // the room it was created in; the lab's customers move under their table

  GameObject& roomRoot() const {
    GameObject* p = this->gameObject().parent();
    return p ? *p : this->gameObject();
  }

  // Before the first frame: the room's spawner, the own agent and the room's active tables.
  void findPartners() {
    room_ = roomRoot().ref();
    _CustomerSpawner = this->world().template findFirst<Spawner>(roomRoot());
    agent = this->template getComponent<NavAgent>();
    if (agent) agent->updateRotation = true;
    collectTables();
  }

  void collectTables() {
    tables.clear();
    if (GameObject* room = room_.get())
      for (Table* t : this->world().template findAll<Table>(*room)) tables.emplace_back(t);
  }

  // Whether a table of the list is free. A customer finds its tables when it is created; only
  // when all of them are reserved does it look at the room again, so one that waits takes a
  // table unlocked in the meantime instead of waiting for a busy one (or forever, with none).
  bool anyFreeTable() {
    auto freeOne = [this] {
      for (auto& t : tables)
        if (t && !t->isFull) return true;
      return false;
    };
    if (freeOne()) return true;
    collectTables();
    return freeOne();
  }

  bool arrivedAtDestination() const {
    NavAgent* a = agent.get();
    return a && !a->pathPending() && a->remainingDistance() <= a->stoppingDistance &&
           (!a->hasPath() || a->velocity().sqrLength() == 0.0f);
  }

  // The customer has reached its reserved table and has not sat down yet.
  bool readyToSit() const {
    Table* t = table.get();
    return t && !left_ && !t->isCustomerSit && arrivedAtDestination();
  }

  void walkTo(const ObjectRef& target) {
    if (agent && target) agent->setDestination(target->position());
  }

  // The shared part of sitting down: the table is occupied and the agent stands still.
  void takeSeat() {
    Table* t = table.get();
    t->isCustomerSit = true;
    if (agent) agent->stop();
    t->_Customer = static_cast<Self*>(this);
  }

  void faceChair(int32_t degrees) {
    yRotationPos = degrees;
    rotationSpeed = kSeatTurnSpeed;
  }

  // Every frame: turn towards the seat's facing. At speed 0 the agent does the turning.
  void turnTowardsFacing() {
    if (rotationSpeed <= 0) return;
    GameObject& o = this->gameObject();
    o.setRotation(
        rotateTowards(o.rotation(), Quat::euler({0, float(yRotationPos), 0}), rotationSpeed * this->deltaTime()));
  }

  void setBool(const char* name, bool value) {
    if (anim) anim->setBool(name, value);
  }

  // Drops the payment at the customer's feet, walks to the exit and frees the table.
  void payAndLeave() {
    left_ = true;
    GameObject& o = this->gameObject();
    if (GameObject* money = moneyPrefab.get()) {
      Vec3 p = o.position();
      this->world().clone(*money, {p.x, money->position().y, p.z}, o.rotation());
    }
    rotationSpeed = 0;
    if (agent) {
      walkTo(exitTransform);
      agent->resume();
      agent->updateRotation = true;
    }
    if (Table* t = table.get()) t->release();
  }

  // Reaching the exit volume: true once, when the customer is to be replaced and removed.
  bool leaveAtExit(GameObject& other) {
    if (other.tag != tags::ExitPoint || this->gameObject().destroyRequested()) return false;
    this->world().destroy(&this->gameObject());
    return true;
  }
};

}  // namespace tt
