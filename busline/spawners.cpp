#include "busline/spawners.h"

#include "busline/seats.h"
#include "buypoints/bus_stop.h"
#include "host/object.h"
#include "host/services.h"
#include "host/spline.h"
#include "host/world.h"

namespace tt {

namespace {

constexpr double kBusPeriod = 1.0;
constexpr double kShowDelay = 1.0;

// A template picked uniformly from the list, or nullptr for an empty list.
GameObject* pickTemplate(Random& r, const std::vector<ObjectRef>& list) {
  if (list.empty()) return nullptr;
  return list[size_t(r.range(0, int32_t(list.size())))].get();
}

// Where clones go and what is counted: the spawner's parent (its own object if it has none).
GameObject& lineRoot(const Component& c) {
  GameObject* p = c.gameObject().parent();
  return p ? *p : c.gameObject();
}

}  // namespace

// ---- bus spawners ------------------------------------------------------------------------------

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::fields(FieldVisitor& v) {
  v("customerPrefab", customerPrefab);
  v("spawnPos", spawnPos);
  v("passengerSpawner", passengerSpawner);
}

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::beginBatch() {
  int32_t stops = this->world().template count<StopT>(lineRoot(*this));
  // A line without an active stop would create buses without end; it waits for a stop instead.
  waitingForStops_ = stops == 0;
  if (waitingForStops_) return;
  // Buses asked for while the line waited are out already (each took 1 from the count): they
  // count against the batch, or the line would get one bus more than it has stops.
  busstopCount += stops;
  if (busstopCount > 0) this->invokeRepeating(P.createCall, kBusPeriod, kBusPeriod);
  else endBatch();
}

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::start() {
  busstopCount = 0;
  beginBatch();
}

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::update() {
  if (waitingForStops_) beginBatch();
}

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::createBus() {
  GameObject* templ = pickTemplate(this->random(), customerPrefab);
  GameObject* at = spawnPos.get();
  if (!templ) return;
  Vec3 pos = at ? at->position() : this->gameObject().position();
  Quat rot = at ? at->rotation() : this->gameObject().rotation();
  this->world().clone(*templ, pos, rot, &lineRoot(*this));
  if (--busstopCount == 0 && !waitingForStops_) endBatch();
}

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::endBatch() {
  this->cancelInvoke(P.createCall);
  if constexpr (P.delayedShow) this->invoke("Paseengerspawner", kShowDelay);
  else showPassengerSpawner();
}

template <class Self, class StopT, const BusSpawnerTraits& P>
void BusSpawnerFamily<Self, StopT, P>::showPassengerSpawner() {
  if (GameObject* o = passengerSpawner.get()) o->setActive(true);
}

template class BusSpawnerFamily<BusSpawner, BusStops, kBusSpawnerLine1>;
template class BusSpawnerFamily<Busspawner2, BusStops2, kBusSpawnerLine2>;
template class BusSpawnerFamily<Busspawner3, BusStops3, kBusSpawnerLine3>;

// ---- passenger spawners ------------------------------------------------------------------------

template <class Self, class SeatT, const PassengerPawnerTraits& P>
void PassengerPawnerFamily<Self, SeatT, P>::fields(FieldVisitor& v) {
  v("customerPrefab", customerPrefab);
  v("spawnPos", spawnPos);
  v("path", path);
}

template <class Self, class SeatT, const PassengerPawnerTraits& P>
int PassengerPawnerFamily<Self, SeatT, P>::openSeats() const {
  if constexpr (P.seatsInWholeScene) return this->world().template countInScene<SeatT>();
  else return this->world().template count<SeatT>(lineRoot(*this));
}

template <class Self, class SeatT, const PassengerPawnerTraits& P>
void PassengerPawnerFamily<Self, SeatT, P>::beginBatch() {
  int32_t seats = openSeats();
  // No open seat yet: a batch of 0 would create passengers without end; wait for seats instead.
  waitingForSeats_ = seats == 0;
  if (waitingForSeats_) return;
  // Passengers asked for while the spawner waited are out already and count against the batch,
  // or the line would have more passengers than seats.
  passengerseats += seats;
  if (passengerseats > 0) this->invokeRepeating(P.createCall, P.period, P.period);
  else endBatch();
}

template <class Self, class SeatT, const PassengerPawnerTraits& P>
void PassengerPawnerFamily<Self, SeatT, P>::start() {
  if constexpr (P.firstBatchNearEnd) self().firsttime = true;
  passengerseats = 0;
  beginBatch();
}

template <class Self, class SeatT, const PassengerPawnerTraits& P>
void PassengerPawnerFamily<Self, SeatT, P>::update() {
  if (waitingForSeats_) beginBatch();
}

template <class Self, class SeatT, const PassengerPawnerTraits& P>
void PassengerPawnerFamily<Self, SeatT, P>::createPassenger() {
  GameObject* templ = pickTemplate(this->random(), customerPrefab);
  GameObject* at = spawnPos.get();
  if (!templ) return;
  Vec3 pos = at ? at->position() : this->gameObject().position();
  Quat rot = at ? at->rotation() : this->gameObject().rotation();
  GameObject& c = this->world().clone(*templ, pos, rot, &lineRoot(*this));
  if (auto* f = c.getComponent<SplineFollower>()) {
    f->setPath(path.get());
    if constexpr (P.firstBatchNearEnd) f->setPosition(self().firsttime ? kFirstBatchStart : 0.0f);
  }
  if (--passengerseats == 0 && !waitingForSeats_) endBatch();
}

template <class Self, class SeatT, const PassengerPawnerTraits& P>
void PassengerPawnerFamily<Self, SeatT, P>::endBatch() {
  if constexpr (P.firstBatchNearEnd) self().firsttime = false;
  this->cancelInvoke(P.createCall);
}

template class PassengerPawnerFamily<PassengerPawner, PassengerSeats, kPassengerPawnerLine1>;
template class PassengerPawnerFamily<PassengerPawner2, Passengerseats2, kPassengerPawnerLine2>;
template class PassengerPawnerFamily<PassengerPawner3, Passengerseats3, kPassengerPawnerLine3>;

}  // namespace tt
