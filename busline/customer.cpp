#include "busline/customer.h"

#include <string>
#include <string_view>

#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/seats.h"
#include "core/animation_names.h"
#include "core/counter.h"
#include "core/draw_free.h"
#include "core/gamemanager.h"
#include "core/path_queue.h"
#include "core/tags.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/services.h"
#include "host/spline.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

namespace {

constexpr double kColliderDelay = 0.3;  // the fresh clone touches no volume at first
constexpr double kPollPeriod = 1.0;
constexpr double kStepForwardDelay = 1.0;
constexpr double kHandOverDelay = 1.0;
constexpr float kJumpPower = 2.0f;
constexpr int kJumps = 1;
constexpr float kJumpDuration = 0.5f;
constexpr float kSeatMoved = 0.1f;  // re-aim at the seat once it is this far from the destination

// Two customers sent off together walk side by side (the stop paths share their start), each
// inside the other's back volume; only the one behind may wait, or both wait for ever. True when
// `me`, walking with `mine`, has walked further from its path's start (ties go to the older one).
// Asked for every pair in a queue every frame: each path is looked up and measured once.
bool walksAhead(const Component& me, const SplineFollower& mine, const Component& other) {
  const SplineFollower* theirs = liveFollower(other);
  const SplinePath* a = mine.path.get();
  const SplinePath* b = theirs ? theirs->path.get() : nullptr;
  if (!a || !b) return false;
  float lengthA = a->length();
  float walkedA = mine.position * lengthA;
  float walkedB = theirs->position * (b == a ? lengthA : b->length());
  if (walkedA != walkedB) return walkedA > walkedB;
  return me.id().index < other.id().index;
}

}  // namespace

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::fields(FieldVisitor& v) {
  v("anim", anim);
  v("exitTransform", exitTransform);
  v("moneyPrefab", moneyPrefab, FieldRule::templ());
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::setIdle(bool idle) {
  if (Animator* a = anim.get()) a->setBool(anim_param::Idle, idle);
}

template <class Self, class Line, const CustomerTraits& P>
auto CounterCustomerFamily<Self, Line, P>::CheckTableAvalable() -> SeatT* {
  GameObject* parent = this->gameObject().parent();
  pasengrseat.clear();
  for (SeatT* s :
       parent ? this->world().template findAll<SeatT>(*parent) : this->world().template findAllInScene<SeatT>())
    pasengrseat.push_back(s);
  // No free seat: the customer tries again next frame.
  return drawFree(this->random(), pasengrseat, [](const SeatT& s) { return !s.isfull; });
}

template <class Self, class Line, const CustomerTraits& P>
bool CounterCustomerFamily<Self, Line, P>::takeSeat() {
  SeatT* seat = CheckTableAvalable();
  if (!seat) return false;
  passengerseat = seat;
  seat->isfull = true;
  return true;
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::start() {
  agent = this->template getComponent<NavAgent>();
  if (NavAgent* a = agent.get()) a->updateRotation = true;
  onetimecollision = false;
  cs = Customerstate::first_state;
  gM = this->template findInScene<Gamemanager>();
  if constexpr (P.seatAtStart) waitingForSeat_ = !takeSeat();
  if (auto* body = this->template getComponent<Collider>()) body->setEnabled(false);
  this->invoke("boxcolider", kColliderDelay);
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::update() {
  // A seat on a bus still driving in moves with it: head for where the seat is now, not where it
  // was when this customer paid, or it waits on the road and the bus waits for it for good.
  if (walkingToSeat_)
    if (NavAgent* a = agent.get())
      if (SeatT* seat = passengerseat.get())
        if (Vec3 at = seat->gameObject().position(); distance(at, a->destination()) > kSeatMoved) a->setDestination(at);
  if (!waitingForSeat_ || !takeSeat()) return;
  waitingForSeat_ = false;
  if (walkWhenSeated_) walkToStop();
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::boxcolider() {
  if (auto* body = this->template getComponent<Collider>()) body->setEnabled(true);
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::Stepforward() {
  if (SplineFollower* f = liveFollower(*this)) stepForwardInQueue(*f, anim.get(), kWalkSpeed);
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::onTriggerEnter(GameObject& other) {
  const std::string& tag = other.tag;
  if (tag == tags::Vehicle && (P.boardInAnyState || cs == Customerstate::third_state)) {
    BusT* bus = other.getComponent<BusT>();
    SeatT* seat = passengerseat.get();
    GameObject* seatBus = seat ? seat->gameObject().parent() : nullptr;
    // Only the bus that holds its seat takes it in; passing another bus would count a passenger
    // that bus never seated and leave this seat's bus waiting forever.
    if (bus && seatBus == &bus->gameObject()) {
      this->world().destroy(&this->gameObject());
      bus->counter += 1;
    }
  }
  if (tag == tags::ExitPoint) {
    this->log().write("Count");
    this->world().destroy(&this->gameObject());
  }
  if (tag == tags::Counter && !onetimecollision) {
    if (SplineFollower* f = liveFollower(*this)) f->followSpeed = 0;
    counterother = other.ref();
    setIdle(true);
    this->invokeRepeating("CheckcustomerStay", kPollPeriod, kPollPeriod);
    onetimecollision = true;
  }
  if (tag == tags::Busstoppos) {
    if (SplineFollower* f = liveFollower(*this)) {
      f->followSpeed = 0;
      Busstopposother = other.ref();
      setIdle(true);
      this->invokeRepeating("CheckPlayerStay", kPollPeriod, kPollPeriod);
    }
  }
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::onTriggerStay(GameObject& other) {
  // As a view: the lengths differ for nearly every tag met, so most are turned away unread.
  if (std::string_view(other.tag) != tags::Customer_back) return;
  SplineFollower* f = liveFollower(*this);
  GameObject* ahead = other.parent();
  if (!f || !ahead) return;
  Self* front = ahead->getComponent<Self>();
  if (front && front != this && front->cs == cs && !walksAhead(*this, *f, *front)) holdInQueue(*f, anim.get());
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::onTriggerExit(GameObject& other) {
  if (other.tag == tags::Customer_back && liveFollower(*this)) this->invoke("Stepforward", kStepForwardDelay);
  if (other.tag == tags::Counter) this->cancelInvoke("CheckcustomerStay");
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::CheckcustomerStay() {
  GameObject* c = counterother.get();
  Counter* counter = c ? c->getComponent<Counter>() : nullptr;
  if (!counter || !counter->isplayerStay) return;
  setIdle(true);
  this->invoke("Reciptrecieve", kHandOverDelay);
  this->cancelInvoke("CheckcustomerStay");
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::Reciptrecieve() {
  GameObject* c = counterother.get();
  Counter* counter = c ? c->getComponent<Counter>() : nullptr;
  if (!counter) return;
  counter->Recipt();
  GameObject* holder = counter->tableholder.get();
  GameObject* receipt = holder && holder->childCount() > 0 ? holder->child(0) : nullptr;
  GameObject& me = this->gameObject();
  if (!receipt) return;
  GameObject* landing = me.childCount() > 0 ? me.child(0) : nullptr;
  Vec3 end = landing ? landing->localPosition() : Vec3{};
  receipt->setParent(&me, true);
  receipt_ = receipt->ref();
  Ref<Self> self(static_cast<Self*>(this));
  this->tweens().localJump(*receipt, end, kJumpPower, kJumps, kJumpDuration, [self] {
    if (Self* s = self.get()) s->receiptLanded();
  });
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::receiptLanded() {
  if constexpr (!P.seatAtStart) waitingForSeat_ = !takeSeat();
  if (waitingForSeat_) {
    // Holds the receipt at the counter until a seat frees up (retried every frame).
    walkWhenSeated_ = true;
    return;
  }
  walkToStop();
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::walkToStop() {
  walkWhenSeated_ = false;
  this->world().destroy(receipt_.get());
  receipt_.reset();
  SeatT* seat = passengerseat.get();
  GameObject* busObj = seat ? seat->gameObject().parent() : nullptr;
  if (BusT* bus = busObj ? busObj->getComponent<BusT>() : nullptr) busstoP = bus->number;
  SplineFollower* f = liveFollower(*this);
  Gamemanager* g = gM.get();
  if (f && g) {
    const auto& table = Line::paths(*g);
    if (busstoP >= 0 && size_t(busstoP) < table.size()) f->setPath(table[size_t(busstoP)].get());
    f->setPosition(0);
  }
  cs = Customerstate::second_state;
  if (f) f->followSpeed = kWalkSpeed;
  setIdle(false);
}

template <class Self, class Line, const CustomerTraits& P>
void CounterCustomerFamily<Self, Line, P>::CheckPlayerStay() {
  GameObject* o = Busstopposother.get();
  StopT* stop = o ? o->getComponent<StopT>() : nullptr;
  if (!stop || !stop->isplayerStay) return;
  GameObject& me = this->gameObject();
  if (GameObject* money = moneyPrefab.get()) {
    Vec3 at = me.position();
    at.y = money->position().y;
    this->world().clone(*money, at, me.rotation(), nullptr);
  }
  cs = P.paidState;
  if (SplineFollower* f = liveFollower(*this)) this->world().removeComponent(f);
  if (NavAgent* a = agent.get())
    if (SeatT* seat = passengerseat.get()) a->setDestination(seat->gameObject().position());
  walkingToSeat_ = true;
  setIdle(false);
  this->cancelInvoke("CheckPlayerStay");
}

template class CounterCustomerFamily<Customer, BusLine1, kCustomerLine1>;
template class CounterCustomerFamily<Customer2, BusLine2, kCustomerLine2>;
template class CounterCustomerFamily<Customer3, BusLine3, kCustomerLine3>;

}  // namespace tt
