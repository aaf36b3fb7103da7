// The game room: customers queue at the room's counter, take a receipt, play at a car, dancing,
// hit or table game while the table's fill image fills up, pay and are replaced.
#pragma once
#include <string>
#include <vector>

#include "host/frontend.h"
#include "host/spline.h"
#include "rooms/room_queue.h"
#include "rooms/room_seat.h"
#include "rooms/room_spawner.h"

namespace tt {

class customerRoom2;
class CustomersSpawner2;

// A game table, tagged with its game; a chair tagged with the seated customer's facing.
class Customertable2 : public RoomSeat<Customertable2, customerRoom2> {
 public:
  static constexpr const char* kTypeName = "Customertable2";
  std::string orderedFoodName;
  bool isFoodDelivered = false;
  Ref<FillImage> fillimg;

  void fields(FieldVisitor& v) override;
  void onTriggerEnter(GameObject& other) override;
  void release();
};

// The picture sequence on a table's screen: pictures 0, 1, 2 two seconds apart.
class SpriteChange : public ComponentT<SpriteChange> {
 public:
  static constexpr const char* kTypeName = "SpriteChange";
  std::vector<ObjectRef> gamingsprite;

  void fields(FieldVisitor& v) override { v("gamingsprite", gamingsprite); }
  static void methods(MethodTable<SpriteChange>& m);

  void Gamingsprite();
  void Gamingsprite2();
  void Gamingsprite3();
  // Hides all three pictures; steps still pending run afterwards.
  void GamingShutdown();

 private:
  void showOnly(int index);
};

inline constexpr RoomQueueTraits kGameRoomQueue{.stepForwardSpeed = 6.0f, .cube0Facing = -1};

class customerRoom2 : public QueueingRoomCustomer<customerRoom2, Customertable2, CustomersSpawner2, kGameRoomQueue> {
 public:
  static constexpr const char* kTypeName = "customerRoom2";
  enum class Customerstate : int32_t { first_state = 0, second_state = 1, third_state = 2 };

  ObjectRef food;  // kept for the scene; the room never reads it
  bool fill = false;
  bool unfill = false;
  Customerstate cs = Customerstate::first_state;  // never changed by the room

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<customerRoom2>& m);

  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;

  bool ReachedDestinationOrGaveUp2() const { return arrivedAtDestination(); }
  void Sit();
  void EatingTime();
  void GotoExit();

  void tableChosen(Customertable2& t) { Fillimg = t.fillimg; }
};

inline constexpr RoomSpawnerTraits kGameRoomSpawner{
    .waveMethod = "Customer",
    .countInWholeScene = false,
    .countStopsAtZero = false,
};

class CustomersSpawner2 : public RoomSpawner<CustomersSpawner2, customerRoom2, Customertable2, kGameRoomSpawner> {
 public:
  static constexpr const char* kTypeName = "CustomersSpawner2";
  std::vector<ObjectRef> customerPrefab;  // one drawn at random per customer
  Ref<SplinePath> path;

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<CustomersSpawner2>& m) { m("Customer", &CustomersSpawner2::Customer); }

  // One more customer: the first wave's repeating call, a customer at the exit, a paid buy point.
  void Customer();
};

}  // namespace tt
