/*
 * Steers a bus by two cooperating paths: update() runs every frame to reserve a stop, refresh the
 * target point and move, while the trigger callbacks flip the flags and indices that update()
 * reads. The stop's isFull flag is the claim shared between buses, set on reservation and cleared
 * at "Backdestination". Entering "Exit" schedules the line's hand-over method by name, which
 * starts the delayed routines, one of which destroys the bus. Differences between lines are
 * resolved at compile time from the traits parameter.
 */
#include "busline/bus.h"

#include <cmath>
#include <string>

#include "busline/bus_stop.h"
#include "busline/spawners.h"
#include "core/draw_free.h"
#include "core/tags.h"
#include "host/object.h"
#include "host/services.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

namespace {

constexpr double kUpgradePeriod = 0.1;
constexpr float kTurnDuration = 2.0f;
// Labels face the road when the parking spot is turned round.
constexpr float kTurnedSpotYaw = 180.0f;
constexpr float kTurnedLabelYaw = -270.0f;
// After "Backdestination" the bus heads for this point of its stop's route.
constexpr int kDepartPoint = 3;

// Stage counter 0, 1, 2 opens 2, 3, 4 seats; other values leave the count alone.
bool seatsForStage(int stage, int32_t& seats) {
  if (stage < 0 || stage > BusStops::kFinalStage) return false;
  seats = stage + 2;
  return true;
}

void setActive(const ObjectRef& o, bool active) {
  if (GameObject* g = o.get()) g->setActive(active);
}

}  // namespace

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::fields(FieldVisitor& v) {
  v("mindistance", mindistance, FieldRule::range(0, 100));
  v("speed", speed, kSpeedRange);
  v("passengersseats", passengersseats, kCountRange);
  v("passengercount", passengercount);
  v("total_passenger", total_passenger);
  v("passengercountText", passengercountText);
  // The branch not taken is discarded at compile time, so upgradedcars need exist only in Bus and
  // newpassengerrequired only in Bus2 and Bus3.
  if constexpr (P.staged) {
    v("upgradedcars", self().upgradedcars);
    v("passengerSeat", self().passengerSeat);
    v("animDuration", self().animDuration, kDurationRange);
  } else {
    v("newpassengerrequired", self().newpassengerrequired, kCountRange);
  }
}

template <class Self, class Line, const BusTraits& P>
int BusFamily<Self, Line, P>::stageCounter() const {
  StopT* stop = busstop.get();
  if constexpr (P.staged) {
    if (stop) return stop->stage();
  }
  return 0;
}

// Does nothing on lines without stages. The object passed in must itself carry the BusStops
// component, which is why callers hand over a parent.
template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::setStopBuypoint(GameObject* stopObject, bool shown) {
  if constexpr (P.staged) {
    if (!stopObject) return;
    if (BusStops* s = stopObject->getComponent<BusStops>()) setActive(s->buypoint, shown);
  }
}

template <class Self, class Line, const BusTraits& P>
auto BusFamily<Self, Line, P>::Checkavailablebusstop() -> StopT* {
  // Every stop taken: the caller tries again next frame.
  return drawFree(this->random(), busstops, [](const StopT& s) { return !s.isFull; });
}

template <class Self, class Line, const BusTraits& P>
bool BusFamily<Self, Line, P>::tryReserve() {
  // Read before any reparenting: a first-line bus becomes a child of its stop below, and from then
  // on parent() means the stop.
  GameObject* root = this->gameObject().parent();
  busstops.clear();
  // Gathered anew on each try, so a stop unlocked while the bus waits is seen.
  for (StopT* s : root ? this->world().template findAll<StopT>(*root) : this->world().template findAllInScene<StopT>())
    busstops.push_back(s);
  StopT* stop = Checkavailablebusstop();
  if (!stop) return false;
  busstop = stop;
  number = stop->busstopnumber;
  // Claimed in the same call that drew it, so the next bus to draw no longer sees this stop as
  // free.
  stop->isFull = true;
  if constexpr (P.parentToStop) this->gameObject().setParent(&stop->gameObject(), true);
  return true;
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::start() {
  if constexpr (P.staged) this->invokeRepeating("Upgrade", kUpgradePeriod, kUpgradePeriod);
  move = true;
  counter = 0;
  // Must precede tryReserve(), which can change the parent this search starts from. Without a
  // parent the spawner stays empty and "Exit" asks for no replacement.
  if (GameObject* root = this->gameObject().parent()) busspawner = this->world().template findFirst<SpawnerT>(*root);
  isrotate = true;
  tryReserve();
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::update() {
  // A bus that found every stop taken waits at the spawn point until one frees up.
  if (!busstop && !tryReserve()) return;
  StopT* stop = busstop.get();
  if (!stop) return;
  GameObject& me = this->gameObject();

  if constexpr (P.staged) {
    // Recomputed every frame, so an upgrade bought while the bus is parked raises its target at
    // once: stage 0 to 1 turns 2 seats into 3.
    seatsForStage(stageCounter(), passengersseats);
    if (counter >= 1) setStopBuypoint(me.parent(), false);
  }
  if (auto* l = passengercount.get()) l->text = std::to_string(counter);
  if (auto* l = total_passenger.get()) l->text = std::to_string(passengersseats);

  // A bus with passengersseats 0 counts as full on its first frame with a stop, as counter starts
  // at 0.
  if (counter == passengersseats) busfull = true;
  // While busfull holds, the index is put back to 1 on every frame. "Backdestination" has to clear
  // both busfull and counter, or its own choice of departure point would be overwritten here.
  if (busfull) {
    move = true;
    targetwaypointindex = 1;
  }

  // An index outside the list gives an empty target, and the bus then stands still for this frame.
  const auto& points = stop->targetpoints;
  targettransform = (targetwaypointindex >= 0 && size_t(targetwaypointindex) < points.size())
                        ? points[size_t(targetwaypointindex)]
                        : ObjectRef();
  GameObject* target = targettransform.get();
  if (!target) return;
  Vec3 goal = target->position();

  if (move) {
    Vec3 pos = me.position();
    Vec3 d = goal - pos;
    float dist = d.length();
    float step = speed * this->deltaTime();
    // Lands exactly on the goal instead of overshooting. At speed 5 and a 0.02 s frame the step is
    // 0.1: from 4 units away the bus covers 0.1 / 4 of d, from 0.05 away it snaps to the goal. A
    // distance of 0 takes the first branch too, avoiding a division by zero.
    me.setPosition(dist <= step ? goal : pos + d * (step / dist));
    targetwaypointdistance(distance(me.position(), goal));
  }
  if constexpr (P.turns) {
    if (isrotate) this->tweens().lookAtY(me, goal, kTurnDuration);
  }
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::targetwaypointdistance(float d) {
  StopT* stop = busstop.get();
  if (!stop) return;
  // The size is cast to signed before subtracting, so an empty list gives -2 rather than a huge
  // number. With 4 points the index climbs to 2 and stops; point 3 is reached only through
  // kDepartPoint.
  if (d <= mindistance && targetwaypointindex < int32_t(stop->targetpoints.size()) - 2) ++targetwaypointindex;
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::onTriggerEnter(GameObject& other) {
  StopT* stop = busstop.get();
  if (!stop) return;  // still waiting for a stop at the spawn point
  const std::string& tag = other.tag;
  if (tag == tags::Destination) {
    if (std::fabs(other.localRotation().eulerDegrees().y - kTurnedSpotYaw) < 1e-3f)
      if (GameObject* t = passengercountText.get()) t->setRotation(Quat::euler({0, kTurnedLabelYaw, 0}));
    // Driving resumes in update() once the seats are filled.
    move = false;
    setActive(passengercountText, true);
    if constexpr (P.staged) {
      // Stages 0 and 1 still have an upgrade to sell; at stage 2 the buy point stays hidden.
      if (stageCounter() <= 1) setStopBuypoint(other.parent(), true);
    }
    isrotate = false;
  }
  if (tag == tags::Backdestination) {
    isrotate = true;
    busfull = false;
    counter = 0;
    setActive(passengercountText, false);
    // exit is set on leaving a "Destination" volume, so a bus crossing this one before it has
    // parked keeps its stop.
    if (exit && stop->isFull) {
      targetwaypointindex = kDepartPoint;
      stop->isFull = false;
      setStopBuypoint(other.parent(), false);
    }
  }
  if (tag == tags::Exit) {
    if (SpawnerT* s = busspawner.get()) s->sendBus();
    if constexpr (P.staged) {
      // Cancelled before the body is hidden; otherwise the next Upgrade() would show it again
      // within 0.1 s.
      this->cancelInvoke("Upgrade");
      int stage = stageCounter();
      auto& cars = self().upgradedcars;
      if (stage >= 0 && size_t(stage) < cars.size()) setActive(cars[size_t(stage)], false);
    }
    if constexpr (P.hideFirstChildAtExit) {
      if (GameObject* c = this->gameObject().child(0)) c->setActive(false);
    }
    // Looked up by name, so handOverCall has to match an entry in the class's methods() table.
    this->invoke(P.handOverCall, P.handOverDelay);
  }
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::onTriggerExit(GameObject& other) {
  if (busstop && other.tag == tags::Destination) exit = true;
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::startHandOver(int routines) {
  handOverLast_ = P.destroyingRoutine < 0 ? routines - 1 : P.destroyingRoutine;
  for (int va = 0; va < routines; ++va) handOverRoutine(va);
}

template <class Self, class Line, const BusTraits& P>
void BusFamily<Self, Line, P>::handOverRoutine(int va) {
  bool waited = va <= 0;  // the first passenger goes at once
  int last = handOverLast_;
  // The routine's body runs again after its wait: the first pass sets waited and asks for va
  // seconds, the second does the work. The captured copy of waited carries that state between
  // passes.
  this->startRoutine([this, va, last, waited]() mutable {
    if (!waited) {
      waited = true;
      return RoutineStep::waitFor(va);
    }
    GameObject& me = this->gameObject();
    GameObject* root = me.parent();
    // A first-line bus hangs under its stop, so the area holding the spawner is two levels up.
    if constexpr (P.pawnerUnderStopParent) root = root ? root->parent() : nullptr;
    PawnerT* pawner = root ? this->world().template findFirst<PawnerT>(*root) : nullptr;
    _passengerspawner = pawner;
    if (pawner) pawner->sendPassenger();
    // Comes after sendPassenger(), so the removing routine still delivers its own passenger.
    if (va == last) this->world().destroy(&me);
    return RoutineStep::finish();
  });
}

// The member templates are defined in this file alone, so every line needs its instantiation here
// to link.
template class BusFamily<Bus, BusLine1, kBusLine1>;
template class BusFamily<Bus2, BusLine2, kBusLine2>;
template class BusFamily<Bus3, BusLine3, kBusLine3>;

void Bus::Upgrade() {
  if (!reservedStop()) return;
  int stage = reservedStop()->stage();
  // Net effect of "hide every body, then show the current one", without toggling the shown body
  // off and on again every 0.1 s.
  for (size_t i = 0; i < upgradedcars.size(); ++i) setActive(upgradedcars[i], int(i) == stage);
  // Seats are only switched on here, never off, and the list's length caps the count if it holds
  // fewer than passengersseats.
  for (int i = 0; i < passengersseats && size_t(i) < passengerSeat.size(); ++i)
    setActive(passengerSeat[size_t(i)], true);
  if (stage == BusStops::kFinalStage) {
    if (GameObject* p = gameObject().parent())
      if (BusStops* s = p->getComponent<BusStops>()) setActive(s->buypoint, false);
  }
}

// The seat count at the time of the call decides: at stage 2 that is four routines, at 0, 1, 2 and
// 3 seconds.
void Bus::Newpassenger() { startHandOver(passengersseats); }
void Bus::PC(int va) { handOverRoutine(va); }

// Here the count comes from the scene field, independent of how many seats the bus filled.
void Bus2::Passengerwait() { startHandOver(newpassengerrequired); }
void Bus2::Newpassenger(int va) { handOverRoutine(va); }

void Bus3::Passengerwait() { startHandOver(newpassengerrequired); }
void Bus3::Newpassenger(int va) { handOverRoutine(va); }

}  // namespace tt
