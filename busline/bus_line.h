// A bus line as one thing: the classes that make it up and the names that tell it from the other
// lines. The line's families (customer, bus, spawners) take it as one parameter.
#pragma once
#include <vector>

#include "core/gamemanager.h"
#include "core/tags.h"
#include "host/handles.h"

namespace tt {

class Customer;
class Customer2;
class Customer3;
class Bus;
class Bus2;
class Bus3;
class BusSpawner;
class Busspawner2;
class Busspawner3;
class PassengerPawner;
class PassengerPawner2;
class PassengerPawner3;
class PassengerSeats;
class Passengerseats2;
class Passengerseats3;
class BusStops;
class BusStops2;
class BusStops3;
class SplinePath;

struct BusLine1 {
  using CustomerT = Customer;
  using BusT = Bus;
  using BusSpawnerT = BusSpawner;
  using PassengerSpawnerT = PassengerPawner;
  using SeatT = PassengerSeats;
  using StopT = BusStops;
  // The player's spot at a stop of this line.
  static constexpr const char* spotTag = tags::Playerposatbusstop;
  // Path n leads the line's customers from the counter to stop n.
  static const std::vector<Ref<SplinePath>>& paths(const Gamemanager& g) { return g.paths; }
};

struct BusLine2 {
  using CustomerT = Customer2;
  using BusT = Bus2;
  using BusSpawnerT = Busspawner2;
  using PassengerSpawnerT = PassengerPawner2;
  using SeatT = Passengerseats2;
  using StopT = BusStops2;
  static constexpr const char* spotTag = tags::Playerbusstop2;
  static const std::vector<Ref<SplinePath>>& paths(const Gamemanager& g) { return g.paths2; }
};

struct BusLine3 {
  using CustomerT = Customer3;
  using BusT = Bus3;
  using BusSpawnerT = Busspawner3;
  using PassengerSpawnerT = PassengerPawner3;
  using SeatT = Passengerseats3;
  using StopT = BusStops3;
  static constexpr const char* spotTag = tags::Playerbusstop3;
  static const std::vector<Ref<SplinePath>>& paths(const Gamemanager& g) { return g.paths3; }
};

// For buy points that open no bus line.
struct NoBusLine {
  using BusSpawnerT = void;
  using PassengerSpawnerT = void;
};

}  // namespace tt
