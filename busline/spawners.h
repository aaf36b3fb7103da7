// Bus and passenger spawners of the three lines. A bus spawner creates one bus per active stop of
// its line, one per second, then shows the line's passenger spawner; the passenger spawner creates
// one passenger per open seat, one per period. Afterwards both create one on each call.
#pragma once
#include <cstdint>
#include <vector>

#include "busline/bus_line.h"
#include "host/component.h"
#include "host/spline.h"

namespace tt {

struct BusSpawnerTraits {
  const char* createCall;  // repeating call of the first batch
  bool delayedShow;        // true: "Paseengerspawner" 1 s after the batch; false: in the same call
};

inline constexpr BusSpawnerTraits kBusSpawnerLine1{.createCall = "Bus", .delayedShow = true};
inline constexpr BusSpawnerTraits kBusSpawnerLine2{.createCall = "Bus2", .delayedShow = false};
inline constexpr BusSpawnerTraits kBusSpawnerLine3{.createCall = "Bus3", .delayedShow = false};

template <class Self, class Line, const BusSpawnerTraits& P>
class BusSpawnerFamily : public ComponentT<Self> {
 public:
  using StopT = typename Line::StopT;

  int32_t busstopCount = 0;               // buses still to create in the first batch
  std::vector<ObjectRef> customerPrefab;  // the line's bus templates
  ObjectRef spawnPos;                     // where new buses appear, and facing
  ObjectRef passengerSpawner;             // hidden until the first batch is out

  void fields(FieldVisitor& v) override;
  void start() override;
  void update() override;
  // One more bus, as the line's own call does: what a paid buy point or a departing bus asks.
  void sendBus() { createBus(); }

 protected:
  void createBus();
  void showPassengerSpawner();

 private:
  void beginBatch();
  void endBatch();                // stops the batch's repeating call and shows the passenger spawner
  bool waitingForStops_ = false;  // no active stop at start: the batch waits for one
};

class BusSpawner : public BusSpawnerFamily<BusSpawner, BusLine1, kBusSpawnerLine1> {
 public:
  static constexpr const char* kTypeName = "BusSpawner";
  static void methods(MethodTable<BusSpawner>& m) {
    m("Bus", &BusSpawner::Bus);
    m("Paseengerspawner", &BusSpawner::Paseengerspawner);
  }
  void Bus() { createBus(); }
  void Paseengerspawner() { showPassengerSpawner(); }
};

class Busspawner2 : public BusSpawnerFamily<Busspawner2, BusLine2, kBusSpawnerLine2> {
 public:
  static constexpr const char* kTypeName = "Busspawner2";
  static void methods(MethodTable<Busspawner2>& m) { m("Bus2", &Busspawner2::Bus2); }
  void Bus2() { createBus(); }
};

class Busspawner3 : public BusSpawnerFamily<Busspawner3, BusLine3, kBusSpawnerLine3> {
 public:
  static constexpr const char* kTypeName = "Busspawner3";
  static void methods(MethodTable<Busspawner3>& m) { m("Bus3", &Busspawner3::Bus3); }
  void Bus3() { createBus(); }
};

struct PassengerPawnerTraits {
  const char* createCall;
  double period;           // first delay and period of the first batch
  bool seatsInWholeScene;  // count seats in the whole scene, else under the spawner's parent
  bool firstBatchNearEnd;  // the first batch starts at 0.8 along the path, later ones at 0
};

inline constexpr PassengerPawnerTraits kPassengerPawnerLine1{
    .createCall = "PassengerCustomer",
    .period = 1.0,
    .seatsInWholeScene = true,
    .firstBatchNearEnd = true,
};
inline constexpr PassengerPawnerTraits kPassengerPawnerLine2{
    .createCall = "PassengerCustomer2",
    .period = 1.5,
    .seatsInWholeScene = false,
    .firstBatchNearEnd = false,
};
inline constexpr PassengerPawnerTraits kPassengerPawnerLine3{
    .createCall = "PassengerCustomer3",
    .period = 1.0,
    .seatsInWholeScene = false,
    .firstBatchNearEnd = false,
};

template <class Self, class Line, const PassengerPawnerTraits& P>
class PassengerPawnerFamily : public ComponentT<Self> {
 public:
  using SeatT = typename Line::SeatT;

  static constexpr float kFirstBatchStart = 0.8f;

  int32_t passengerseats = 0;             // passengers still to create in the first batch
  std::vector<ObjectRef> customerPrefab;  // the line's passenger templates
  ObjectRef spawnPos;
  Ref<SplinePath> path;  // from the spawn point to the ticket counter

  void fields(FieldVisitor& v) override;
  void start() override;
  void update() override;
  // One more passenger, as the line's own call does.
  void sendPassenger() { createPassenger(); }

 protected:
  void createPassenger();

 private:
  Self& self() { return static_cast<Self&>(*this); }
  int openSeats() const;
  void beginBatch();
  void endBatch();                // the first batch is complete
  bool waitingForSeats_ = false;  // no open seat at start: the batch waits for one
};

class PassengerPawner : public PassengerPawnerFamily<PassengerPawner, BusLine1, kPassengerPawnerLine1> {
 public:
  static constexpr const char* kTypeName = "PassengerPawner";
  bool firsttime = false;  // the first batch is still being created
  static void methods(MethodTable<PassengerPawner>& m) { m("PassengerCustomer", &PassengerPawner::PassengerCustomer); }
  void PassengerCustomer() { createPassenger(); }
};

class PassengerPawner2 : public PassengerPawnerFamily<PassengerPawner2, BusLine2, kPassengerPawnerLine2> {
 public:
  static constexpr const char* kTypeName = "PassengerPawner2";
  static void methods(MethodTable<PassengerPawner2>& m) {
    m("PassengerCustomer2", &PassengerPawner2::PassengerCustomer2);
  }
  void PassengerCustomer2() { createPassenger(); }
};

class PassengerPawner3 : public PassengerPawnerFamily<PassengerPawner3, BusLine3, kPassengerPawnerLine3> {
 public:
  static constexpr const char* kTypeName = "PassengerPawner3";
  static void methods(MethodTable<PassengerPawner3>& m) {
    m("PassengerCustomer3", &PassengerPawner3::PassengerCustomer3);
  }
  void PassengerCustomer3() { createPassenger(); }
};

}  // namespace tt
