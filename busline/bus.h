// Buses of the three lines. A bus reserves a free stop of its line, drives the stop's target points
// to the parking spot, stands until every seat is taken, pulls out, frees the stop and, at the
// route's "Exit", asks its spawner for a replacement and sends new passengers to the counter one
// per second before it removes itself.
#pragma once
#include <cstdint>
#include <vector>

#include "busline/bus_line.h"
#include "host/component.h"
#include "host/frontend.h"

namespace tt {

// What sets the lines apart; every other step is shared.
struct BusTraits {
  bool staged;                // follows its stop's stage counter: seats, body, the stop's buy point
  bool parentToStop;          // becomes a child of the stop it reserves
  bool turns;                 // turns towards the point it drives to
  bool hideFirstChildAtExit;  // hides its first child object on entering "Exit"
  const char* handOverCall;   // scheduled on entering "Exit"
  double handOverDelay;
  int destroyingRoutine;       // va of the routine that removes the bus; -1: the last one started
  bool pawnerUnderStopParent;  // passenger spawner searched under the stop's parent, else the bus's
};

inline constexpr BusTraits kBusLine1{
    .staged = true,
    .parentToStop = true,
    .turns = true,
    .hideFirstChildAtExit = false,
    .handOverCall = "Newpassenger",
    .handOverDelay = 1.0,
    .destroyingRoutine = -1,
    .pawnerUnderStopParent = true,
};
inline constexpr BusTraits kBusLine2{
    .staged = false,
    .parentToStop = false,
    .turns = true,
    .hideFirstChildAtExit = true,
    .handOverCall = "Passengerwait",
    .handOverDelay = 0.5,
    .destroyingRoutine = 3,
    .pawnerUnderStopParent = false,
};
inline constexpr BusTraits kBusLine3{
    .staged = false,
    .parentToStop = false,
    .turns = false,
    .hideFirstChildAtExit = false,
    .handOverCall = "Passengerwait",
    .handOverDelay = 0.5,
    .destroyingRoutine = 1,
    .pawnerUnderStopParent = false,
};

template <class Self, class Line, const BusTraits& P>
class BusFamily : public ComponentT<Self> {
 public:
  using StopT = typename Line::StopT;
  using SpawnerT = typename Line::BusSpawnerT;
  using PawnerT = typename Line::PassengerSpawnerT;

  float mindistance = 0.5f;  // arrival radius of a target point
  float speed = 5.0f;        // world units per second
  int32_t targetwaypointindex = 0;
  ObjectRef targettransform;  // current target point, refreshed every frame
  bool isrotate = false;
  bool busfull = false;  // every seat taken, pulling out
  bool exit = false;     // has left a "Destination" volume; never cleared
  bool move = false;
  int32_t number = 0;           // the reserved stop's busstopnumber; customers pick their path by it
  int32_t counter = 0;          // passengers on board, raised by boarding customers
  int32_t passengersseats = 0;  // passengers to take before leaving
  Ref<PawnerT> _passengerspawner;
  Ref<WorldLabel> passengercount;   // shows counter
  Ref<WorldLabel> total_passenger;  // shows passengersseats
  ObjectRef passengercountText;     // holds both labels; shown while parked

  void fields(FieldVisitor& v) override;

  // A free stop of the line, drawn uniformly; nullptr while every stop is taken (the bus waits).
  StopT* Checkavailablebusstop();
  // Advance rule: next target point once within mindistance, never beyond count - 2.
  void targetwaypointdistance(float distance);

  // Which stop the bus holds; nullptr while it is still waiting for one.
  StopT* reservedStop() const { return busstop.get(); }

  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;
  void onTriggerExit(GameObject& other) override;

 protected:
  // Starts `routines` hand-over routines, one passenger each, va seconds apart.
  void startHandOver(int routines);
  // One passenger after va seconds; the routine numbered by the line's rule removes the bus.
  void handOverRoutine(int va);

  std::vector<Ref<StopT>> busstops;
  Ref<StopT> busstop;

 private:
  Self& self() { return static_cast<Self&>(*this); }
  bool tryReserve();
  int stageCounter() const;
  void setStopBuypoint(GameObject* stopObject, bool shown);

  Ref<SpawnerT> busspawner;
  int handOverLast_ = -1;  // va of the routine that removes the bus, fixed when the hand-over starts
};

class Bus : public BusFamily<Bus, BusLine1, kBusLine1> {
 public:
  static constexpr const char* kTypeName = "Bus";

  std::vector<ObjectRef> upgradedcars;   // bodies, one per stage counter value 0..2
  std::vector<ObjectRef> passengerSeat;  // seats in opening order, hidden in the template
  float animDuration = 0.5f;             // kept for the scene; nothing reads it

  static void methods(MethodTable<Bus>& m) {
    m("Upgrade", &Bus::Upgrade);
    m("Newpassenger", &Bus::Newpassenger);
  }

  // Shows the body and the seats of the current stage counter (every 0.1 s until "Exit").
  void Upgrade();
  // Hand-over: one routine per seat.
  void Newpassenger();
  // One replacement passenger after va seconds; the last routine removes the bus.
  void PC(int va);
};

class Bus2 : public BusFamily<Bus2, BusLine2, kBusLine2> {
 public:
  static constexpr const char* kTypeName = "Bus2";

  int32_t newpassengerrequired = 0;  // replacement passengers a departing bus sends

  static void methods(MethodTable<Bus2>& m) { m("Passengerwait", &Bus2::Passengerwait); }

  void Passengerwait();
  void Newpassenger(int va);
};

class Bus3 : public BusFamily<Bus3, BusLine3, kBusLine3> {
 public:
  static constexpr const char* kTypeName = "Bus3";

  using BusFamily::busstop;  // line 3 exposes its stops
  using BusFamily::busstops;

  int32_t newpassengerrequired = 0;

  static void methods(MethodTable<Bus3>& m) { m("Passengerwait", &Bus3::Passengerwait); }

  void Passengerwait();
  void Newpassenger(int va);
};

}  // namespace tt
