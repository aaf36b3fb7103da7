/*
 * Takes a customer from the counter queue to its seat on a bus. A path follower walks it to the
 * counter, where it polls for the player, receives a receipt and then walks the path to the stop
 * of the bus that holds its seat. There it polls again, drops money and hands its movement to the
 * nav agent, which heads for the seat until the bus's trigger removes the customer and counts it.
 * Triggers and timed calls drive the steps, while `update` retries a missing seat and follows a
 * moving one. The three customer lines share the code and differ in their types and traits.
 */
#include "core/customer.h"

#include <string>

#include "busline/bus.h"
#include "busline/seats.h"
#include "buypoints/bus_stop.h"
#include "core/counter.h"
#include "core/gamemanager.h"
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

// A follower that is no longer alive counts as none, so callers need only one null test.
SplineFollower* followerOf(const Component& c) {
  auto* f = c.getComponent<SplineFollower>();
  return f && f->alive() ? f : nullptr;
}

// Two customers sent off together walk side by side (the stop paths share their start), each
// inside the other's back volume; only the one behind may wait, or both wait for ever. True when
// `me` has walked further from its path's start (ties go to the older one).
float walked(const SplineFollower& f) { return f.path ? f.position * f.path->length() : 0.0f; }
// Compares distance, not fraction: 0.5 of a 20-unit path is 10 walked, 0.4 of a 30-unit path is
// 12, so the second is ahead. A missing follower or path gives false, which makes `onTriggerStay`
// hold `me`.
bool walksAhead(const Component& me, const Component& other) {
  SplineFollower* a = followerOf(me);
  SplineFollower* b = followerOf(other);
  if (!a || !b || !a->path || !b->path) return false;
  if (walked(*a) != walked(*b)) return walked(*a) > walked(*b);
  return me.id().index < other.id().index;
}

// Any number other than 2 or 3 selects the first line's table.
const std::vector<Ref<SplinePath>>& pathTable(const Gamemanager& g, int table) {
  return table == 2 ? g.paths2 : table == 3 ? g.paths3 : g.paths;
}

}  // namespace

#define CUSTOMER_TEMPLATE \
  template <class Self, class SeatT, class BusT, class StopT, const CustomerTraits& P>
#define CUSTOMER_FAMILY CounterCustomerFamily<Self, SeatT, BusT, StopT, P>

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::fields(FieldVisitor& v) {
  v("anim", anim);
  v("exitTransform", exitTransform);
  v("moneyPrefab", moneyPrefab);
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::setIdle(bool idle) {
  if (Animator* a = anim.get()) a->setBool("Idle", idle);
}

// Rebuilds the seat list on each call, from the seats under the customer's parent or, without a
// parent, from the whole scene. The draw covers taken seats too and repeats until it hits a free
// one.
CUSTOMER_TEMPLATE
SeatT* CUSTOMER_FAMILY::CheckTableAvalable() {
  GameObject* parent = this->gameObject().parent();
  pasengrseat.clear();
  for (SeatT* s : parent ? this->world().template findAll<SeatT>(*parent)
                         : this->world().template findAllInScene<SeatT>())
    pasengrseat.push_back(s);
  bool anyFree = false;
  for (auto& s : pasengrseat)
    if (s && !s->isfull) anyFree = true;
  // No free seat: no endless draw; the customer tries again next frame.
  if (!anyFree) return nullptr;
  // Ends only because the scan above found a free seat and nothing in the loop changes `isfull`.
  for (;;) {
    SeatT* s = pasengrseat[size_t(this->random().range(0, int32_t(pasengrseat.size())))].get();
    if (s && !s->isfull) return s;
  }
}

// Marks the seat full at once, while the customer is still far from the bus, so that no other
// customer draws it.
CUSTOMER_TEMPLATE
bool CUSTOMER_FAMILY::takeSeat() {
  SeatT* seat = CheckTableAvalable();
  if (!seat) return false;
  passengerseat = seat;
  seat->isfull = true;
  return true;
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::start() {
  agent = this->template getComponent<NavAgent>();
  if (NavAgent* a = agent.get()) a->updateRotation = true;
  onetimecollision = false;
  cs = Customerstate::first_state;
  gM = this->template findInScene<Gamemanager>();
  // Lines with `seatAtStart` reserve before queueing; the others leave `waitingForSeat_` alone
  // until the receipt lands.
  if constexpr (P.seatAtStart) waitingForSeat_ = !takeSeat();
  if (auto* body = this->template getComponent<Collider>()) body->setEnabled(false);
  this->invoke("boxcolider", kColliderDelay);
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::update() {
  // A seat on a bus still driving in moves with it: head for where the seat is now, not where it
  // was when this customer paid, or it waits on the road and the bus waits for it for good.
  if (walkingToSeat_)
    if (NavAgent* a = agent.get())
      if (SeatT* seat = passengerseat.get())
        if (Vec3 at = seat->gameObject().position(); distance(at, a->destination()) > kSeatMoved)
          a->setDestination(at);
  // The order of the test matters: `takeSeat` reserves a seat, so it must run only while one is
  // wanted. A seat found before the receipt has landed is just kept; `walkWhenSeated_` is set only
  // when the landing found no seat.
  if (!waitingForSeat_ || !takeSeat()) return;
  waitingForSeat_ = false;
  if (walkWhenSeated_) walkToStop();
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::boxcolider() {
  if (auto* body = this->template getComponent<Collider>()) body->setEnabled(true);
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::Stepforward() {
  if (SplineFollower* f = followerOf(*this)) {
    f->followSpeed = kWalkSpeed;
    setIdle(false);
  }
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::onTriggerEnter(GameObject& other) {
  const std::string& tag = other.tag;
  if (tag == "Vehicle" && (P.boardInAnyState || cs == Customerstate::third_state)) {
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
  if (tag == "ExitPoint") {
    this->log().write("Count");
    this->world().destroy(&this->gameObject());
  }
  // The flag lets a customer start the counter poll only once, even if it enters a counter volume
  // again.
  if (tag == "Counter" && !onetimecollision) {
    if (SplineFollower* f = followerOf(*this)) f->followSpeed = 0;
    counterother = other.ref();
    setIdle(true);
    this->invokeRepeating("CheckcustomerStay", kPollPeriod, kPollPeriod);
    onetimecollision = true;
  }
  // Needs a live follower, so a customer that has paid and lost its follower does not start
  // polling again.
  if (tag == "Busstoppos") {
    if (SplineFollower* f = followerOf(*this)) {
      f->followSpeed = 0;
      Busstopposother = other.ref();
      setIdle(true);
      this->invokeRepeating("CheckPlayerStay", kPollPeriod, kPollPeriod);
    }
  }
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::onTriggerStay(GameObject& other) {
  if (other.tag != "Customer_back") return;
  SplineFollower* f = followerOf(*this);
  GameObject* ahead = other.parent();
  if (!f || !ahead) return;
  Self* front = ahead->getComponent<Self>();
  // Only customers in the same state queue behind each other; one still heading for the counter is
  // not held by one already on its way to a stop.
  if (front && front != this && front->cs == cs && !walksAhead(*this, *front)) {
    f->followSpeed = 0;
    setIdle(true);
  }
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::onTriggerExit(GameObject& other) {
  // The pause opens a gap before this customer follows the one that moved on.
  if (other.tag == "Customer_back" && followerOf(*this)) this->invoke("Stepforward", kStepForwardDelay);
  if (other.tag == "Counter") this->cancelInvoke("CheckcustomerStay");
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::CheckcustomerStay() {
  GameObject* c = counterother.get();
  Counter* counter = c ? c->getComponent<Counter>() : nullptr;
  // Returning here leaves the repeating call running, so the test comes round again a second
  // later. A player who arrives 0.4 s after a poll is noticed 0.6 s later and the hand-over
  // follows 1 s after that, 1.6 s in all.
  if (!counter || !counter->isplayerStay) return;
  setIdle(true);
  this->invoke("Reciptrecieve", kHandOverDelay);
  // Stops the poll once the hand-over is scheduled, or each further poll would schedule another
  // receipt.
  this->cancelInvoke("CheckcustomerStay");
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::Reciptrecieve() {
  GameObject* c = counterother.get();
  Counter* counter = c ? c->getComponent<Counter>() : nullptr;
  if (!counter) return;
  // Adding one before taking one keeps the stock level: one waiting receipt becomes two, and
  // taking child 0 leaves one.
  counter->Recipt();
  GameObject* holder = counter->tableholder.get();
  GameObject* receipt = holder && holder->childCount() > 0 ? holder->child(0) : nullptr;
  GameObject& me = this->gameObject();
  if (!receipt) return;
  // The customer's first child marks where the receipt lands. It must be read before the receipt
  // is parented here, or a customer without children would find the receipt itself.
  GameObject* landing = me.childCount() > 0 ? me.child(0) : nullptr;
  Vec3 end = landing ? landing->localPosition() : Vec3{};
  receipt->setParent(&me, true);
  receipt_ = receipt->ref();
  // The customer may be gone before the jump ends, so the callback holds a reference and checks it
  // instead of using `this`.
  Ref<Self> self(static_cast<Self*>(this));
  this->tweens().localJump(*receipt, end, kJumpPower, kJumps, kJumpDuration, [self] {
    if (Self* s = self.get()) s->receiptLanded();
  });
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::receiptLanded() {
  // Lines without `seatAtStart` choose their seat only now, which also settles the bus and stop
  // they walk to.
  if constexpr (!P.seatAtStart) waitingForSeat_ = !takeSeat();
  if (waitingForSeat_) {
    // Holds the receipt at the counter until a seat frees up (retried every frame).
    walkWhenSeated_ = true;
    return;
  }
  walkToStop();
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::walkToStop() {
  walkWhenSeated_ = false;
  this->world().destroy(receipt_.get());
  receipt_.reset();
  SeatT* seat = passengerseat.get();
  GameObject* busObj = seat ? seat->gameObject().parent() : nullptr;
  // The stop index comes from the bus that owns the seat, so the customer waits where that bus is
  // expected. Without a bus it keeps its previous value.
  if (BusT* bus = busObj ? busObj->getComponent<BusT>() : nullptr) busstoP = bus->number;
  SplineFollower* f = followerOf(*this);
  Gamemanager* g = gM.get();
  if (f && g) {
    const auto& table = pathTable(*g, P.pathTable);
    // An index outside the table leaves the follower on its current path, which it then walks
    // again from the start.
    if (busstoP >= 0 && size_t(busstoP) < table.size()) f->setPath(table[size_t(busstoP)].get());
    f->setPosition(0);
  }
  cs = Customerstate::second_state;
  if (f) f->followSpeed = kWalkSpeed;
  setIdle(false);
}

CUSTOMER_TEMPLATE
void CUSTOMER_FAMILY::CheckPlayerStay() {
  GameObject* o = Busstopposother.get();
  StopT* stop = o ? o->getComponent<StopT>() : nullptr;
  if (!stop || !stop->isplayerStay) return;
  GameObject& me = this->gameObject();
  // The money appears at the customer's x and z but at the template's own height.
  if (GameObject* money = moneyPrefab.get()) {
    Vec3 at = me.position();
    at.y = money->position().y;
    this->world().clone(*money, at, me.rotation(), nullptr);
  }
  cs = P.paidState;
  // Path and nav agent would both move the customer, so the follower goes before the agent takes
  // over. Without it the queue handlers also leave this customer alone.
  if (SplineFollower* f = followerOf(*this)) this->world().removeComponent(f);
  if (NavAgent* a = agent.get())
    if (SeatT* seat = passengerseat.get()) a->setDestination(seat->gameObject().position());
  // From here on `update` corrects the destination if the seat moves.
  walkingToSeat_ = true;
  setIdle(false);
  this->cancelInvoke("CheckPlayerStay");
}

// The member definitions live in this source file, so each customer line needs its instantiation
// here; a new line without one would fail to link.
template class CounterCustomerFamily<Customer, PassengerSeats, Bus, BusStops, kCustomerLine1>;
template class CounterCustomerFamily<Customer2, Passengerseats2, Bus2, BusStops2, kCustomerLine2>;
template class CounterCustomerFamily<Customer3, Passengerseats3, Bus3, BusStops3, kCustomerLine3>;

#undef CUSTOMER_TEMPLATE
#undef CUSTOMER_FAMILY

}  // namespace tt
