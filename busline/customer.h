// Counter customers: the bus passengers. One walks its spline path to the receipt counter, queues,
// takes a receipt when the player serves it, walks the path to its bus's stop, pays there when the
// player comes, and walks by navigation to its seat, where the bus counts it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "busline/bus_line.h"
#include "host/component.h"
#include "host/frontend.h"
#include "host/nav.h"

namespace tt {

class Gamemanager;

enum class Customerstate : int32_t { first_state = 0, second_state = 1, third_state = 2 };

// What sets the three lines' customers apart.
struct CustomerTraits {
  bool seatAtStart;         // seat chosen before the first frame instead of when the receipt lands
  Customerstate paidState;  // state after paying at the stop
  bool boardInAnyState;     // boards on touching its bus in any state, else only in third_state
};

inline constexpr CustomerTraits kCustomerLine1{
    .seatAtStart = false,
    .paidState = Customerstate::third_state,
    .boardInAnyState = false,
};
inline constexpr CustomerTraits kCustomerLine2{
    .seatAtStart = true,
    .paidState = Customerstate::second_state,
    .boardInAnyState = true,
};
inline constexpr CustomerTraits kCustomerLine3{
    .seatAtStart = true,
    .paidState = Customerstate::second_state,
    .boardInAnyState = true,
};

template <class Self, class Line, const CustomerTraits& P>
class CounterCustomerFamily : public ComponentT<Self> {
 public:
  using SeatT = typename Line::SeatT;
  using BusT = typename Line::BusT;
  using StopT = typename Line::StopT;

  static constexpr float kWalkSpeed = 6.0f;

  std::vector<Ref<SeatT>> pasengrseat;  // candidate seats, gathered at each seat choice
  Ref<Animator> anim;                   // "Idle" while standing and waiting
  ObjectRef exitTransform;              // handed over by the customer spawners
  Ref<SeatT> passengerseat;             // the seat this customer holds
  Ref<NavAgent> agent;
  ObjectRef moneyPrefab;          // payment dropped at the bus stop
  bool onetimecollision = false;  // the counter is handled once
  ObjectRef counterother;         // the counter reached
  ObjectRef Busstopposother;      // the bus stop reached
  Ref<Gamemanager> gM;
  int32_t busstoP = 0;  // number of the bus holding the seat: index into the paths
  Customerstate cs = Customerstate::first_state;

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<Self>& m) {
    m("boxcolider", &Self::boxcolider);
    m("Stepforward", &Self::Stepforward);
    m("CheckcustomerStay", &Self::CheckcustomerStay);
    m("Reciptrecieve", &Self::Reciptrecieve);
    m("CheckPlayerStay", &Self::CheckPlayerStay);
  }

  void boxcolider();         // re-enables the body collider
  void Stepforward();        // resumes walking after the one ahead moved off
  void CheckcustomerStay();  // counter poll
  void Reciptrecieve();      // receipt hand-over
  void CheckPlayerStay();    // bus stop poll
  // A free active seat under the customer's parent, drawn uniformly; nullptr while none is free.
  SeatT* CheckTableAvalable();

  // True while the customer holds its receipt (or needs a seat) and waits for a seat to free up.
  bool waitingForSeat() const { return waitingForSeat_; }

  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;
  void onTriggerStay(GameObject& other) override;
  void onTriggerExit(GameObject& other) override;

 private:
  bool takeSeat();
  void receiptLanded();
  void walkToStop();
  void setIdle(bool idle);

  ObjectRef receipt_;            // the receipt in hand until a seat is found
  bool waitingForSeat_ = false;  // retried every frame
  bool walkWhenSeated_ = false;  // the receipt has landed: walk on once a seat is held
  bool walkingToSeat_ = false;   // paid at the stop: the agent heads for the seat
};

class Customer : public CounterCustomerFamily<Customer, BusLine1, kCustomerLine1> {
 public:
  static constexpr const char* kTypeName = "Customer";
};

class Customer2 : public CounterCustomerFamily<Customer2, BusLine2, kCustomerLine2> {
 public:
  static constexpr const char* kTypeName = "Customer2";
};

class Customer3 : public CounterCustomerFamily<Customer3, BusLine3, kCustomerLine3> {
 public:
  static constexpr const char* kTypeName = "Customer3";
};

// A table marker of a counter area; the customer spawners count the active ones.
class Customertable : public ComponentT<Customertable> {
 public:
  static constexpr const char* kTypeName = "Customertable";

  std::string orderedFoodName;
  bool isFoodDelivered = false;
  bool isFull = false;
  bool isCustomerSit = false;
  ObjectRef chairTransform;
  Ref<FillImage> fillimg;
  Ref<Customer> _Customer;

  void fields(FieldVisitor& v) override {
    v("orderedFoodName", orderedFoodName);
    v("isFoodDelivered", isFoodDelivered);
    v("isFull", isFull);
    v("isCustomerSit", isCustomerSit);
    v("chairTransform", chairTransform);
    v("fillimg", fillimg);
    v("_Customer", _Customer);
  }
};

}  // namespace tt
