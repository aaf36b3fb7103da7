// The customers who queue on a path to a room counter and take a receipt there before they go
// to a table: the game room's and the discussion room's. The lab's customers walk straight in.
#pragma once
#include "core/animation_names.h"
#include "core/path_queue.h"
#include "core/tags.h"
#include "host/frontend.h"
#include "host/physics.h"
#include "host/spline.h"
#include "rooms/receipt.h"
#include "rooms/room_customer.h"

namespace tt {

struct RoomQueueTraits {
  float stepForwardSpeed;  // follow speed once the customer ahead has moved on
  int32_t cube0Facing;     // facing for a chair tagged "Cube0": the game room's chairs need -1
};

template <class Self, class Table, class Spawner, const RoomQueueTraits& Q>
class QueueingRoomCustomer : public RoomCustomer<Self, Table, Spawner> {
 public:
  ObjectRef counterother;
  bool agentwait = false;
  Ref<FillImage> Fillimg;
  float fillimgamount = 0;

  void onTriggerStay(GameObject& other) override {
    if (other.tag != tags::Customer_back || !bodyInside(other)) return;
    if (SplineFollower* f = liveFollower(*this)) holdInQueue(*f, this->anim.get());
  }

  void onTriggerExit(GameObject& other) override {
    if (other.tag == tags::Customer_back) this->invoke("Stepforward", 1.5);
  }

  void Stepforward() {
    if (SplineFollower* f = liveFollower(*this)) stepForwardInQueue(*f, this->anim.get(), Q.stepForwardSpeed);
  }

  // At the counter, but every table is taken: the player standing there changes nothing yet.
  bool waitingForTable() const { return waitingForTable_; }

  void Reciptrecieve() {
    GameObject* counter = counterother.get();
    // Nothing free to walk to: keep waiting at the counter (and keep the queue behind waiting)
    // rather than taking a receipt for a table that does not exist.
    waitingForTable_ = !this->anyFreeTable();
    if (!counter || waitingForTable_) return;
    ObjectRef self = this->object();
    handOverReceipt(*counter, this->gameObject(), [this, self] {
      if (!self) return;
      this->cancelInvoke("Reciptrecieve");
      TakeTable();
    });
  }

  // Reserves a free table and walks to its chair. Should another customer have taken the last
  // free table in the meantime, the customer keeps its receipt's place and tries again each second.
  void TakeTable() {
    Table* t = this->CheckTableAvalable();
    waitingForTable_ = !t;
    if (!t) {
      this->invoke("TakeTable", 1);
      return;
    }
    this->setBool(anim_param::Idle, false);
    this->table = t;
    static_cast<Self*>(this)->tableChosen(*t);
    this->walkTo(t->chairTransform);
    t->isFull = true;
    agentwait = true;
  }

  // One second of the activity counted, until it reaches eatingTime.
  void fillimg() {
    if (fillimgamount < this->eatingTime) fillimgamount += 1;
    else this->cancelInvoke("fillimg");
  }

 protected:
  bool waitingForTable_ = false;

  // Whether the customer itself, not only the back volume it carries, is inside `volume`. Two
  // customers whose back volumes touch (created close together) would otherwise stop each other
  // and the queue would never move again.
  bool bodyInside(const GameObject& volume) const {
    const GameObject& me = this->gameObject();
    if (!me.template anyComponent<Collider>([](const Collider&) { return true; })) return true;
    return me.template anyComponent<Collider>([&](const Collider& a) {
      return volume.anyComponent<Collider>([&](const Collider& b) {
        return a.participates() && b.participates() && a.worldBounds().overlaps(b.worldBounds());
      });
    });
  }

  // Entering the counter volume: leave the path and ask for a receipt every second. A second
  // report of the same arrival (from another volume of the customer) changes nothing.
  void reachCounter(GameObject& counter) {
    if (counterother) return;
    counterother = counter.ref();
    if (SplineFollower* f = liveFollower(*this)) this->world().removeComponent(f);
    this->setBool(anim_param::Idle, true);
    this->invokeRepeating("Reciptrecieve", 1, 1);
  }

  // The seated customer's facing by the tag of its chair; any other tag keeps the current one.
  int32_t facingOfChair(const Table& t) const {
    const GameObject* chair = t.chairTransform.get();
    if (!chair) return this->yRotationPos;
    if (chair->tag == tags::CubeMinus90) return -90;
    if (chair->tag == tags::Cube90) return 90;
    if (chair->tag == tags::Cube0) return Q.cube0Facing;
    return this->yRotationPos;
  }

  void showFill() {
    if (FillImage* img = Fillimg.get()) img->setFillAmount(fillimgamount / this->eatingTime);
  }

  void tableChosen(Table&) {}
};

}  // namespace tt
