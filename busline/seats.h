// Passenger seats: a flag on a seat object that is a direct child of a bus. The passenger who takes
// a seat sets `isfull`; nothing clears it, since a seat goes away with its bus.
#pragma once
#include "host/component.h"

namespace tt {

// One seat class per bus line; they share everything but the class, so searches keep lines apart.
template <class Self>
class PassengerSeatFamily : public ComponentT<Self> {
 public:
  bool isfull = false;

  void fields(FieldVisitor& v) override { v("isfull", isfull); }
};

class PassengerSeats : public PassengerSeatFamily<PassengerSeats> {
 public:
  static constexpr const char* kTypeName = "PassengerSeats";
};

class Passengerseats2 : public PassengerSeatFamily<Passengerseats2> {
 public:
  static constexpr const char* kTypeName = "Passengerseats2";
};

class Passengerseats3 : public PassengerSeatFamily<Passengerseats3> {
 public:
  static constexpr const char* kTypeName = "Passengerseats3";
};

}  // namespace tt
