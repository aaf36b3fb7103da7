// The discussion room: customers queue at the room's counter, take a receipt, sit down, and the
// sofa starts them in pairs: both dance for a while, then each pays and is replaced.
#pragma once
#include <vector>

#include "host/frontend.h"
#include "host/spline.h"
#include "rooms/room_queue.h"
#include "rooms/room_seat.h"
#include "rooms/room_spawner.h"

namespace tt {

class Disscusion_customer;
class Disscusion_spawner;

// A seat; its chair is tagged with the seated customer's facing.
class Disscusion_table : public RoomSeat<Disscusion_table, Disscusion_customer> {
 public:
  static constexpr const char* kTypeName = "Disscusion_table";
  void fields(FieldVisitor& v) override;
};

// Pairs the seated customers: every half second, two seated customers start their discussion.
class Disscusion_Sofa : public ComponentT<Disscusion_Sofa> {
 public:
  static constexpr const char* kTypeName = "Disscusion_Sofa";
  int32_t counter = 0;
  std::vector<ObjectRef> customerlist;  // in the order they sat down

  void fields(FieldVisitor& v) override {
    v("counter", counter);
    v("customerlist", customerlist);
  }
  static void methods(MethodTable<Disscusion_Sofa>& m) { m("checksofafill", &Disscusion_Sofa::checksofafill); }

  void start() override;
  void checksofafill();
};

inline constexpr RoomQueueTraits kDiscussionQueue{.stepForwardSpeed = 5.0f, .cube0Facing = 0};

class Disscusion_customer
    : public QueueingRoomCustomer<Disscusion_customer, Disscusion_table, Disscusion_spawner, kDiscussionQueue> {
 public:
  static constexpr const char* kTypeName = "Disscusion_customer";
  bool filled = false;
  Ref<Disscusion_Sofa> sofa;
  ObjectRef fillimgobject;  // holds Fillimg; shown only during the discussion

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<Disscusion_customer>& m);

  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;

  bool ReachedDestinationOrGaveUp() const { return arrivedAtDestination(); }
  void Sit();
  void Disscusion();
  void DisscuionTime();
  void GotoExit();
};

inline constexpr RoomSpawnerTraits kDiscussionSpawner{
    .waveMethod = "Disscusion_customer",
    .countInWholeScene = false,
    .countStopsAtZero = false,
};

class Disscusion_spawner
    : public RoomSpawner<Disscusion_spawner, Disscusion_customer, Disscusion_table, kDiscussionSpawner> {
 public:
  static constexpr const char* kTypeName = "Disscusion_spawner";
  ObjectRef customerPrefab;
  Ref<SplinePath> path;

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<Disscusion_spawner>& m) {
    m("Disscusion_customer", &Disscusion_spawner::Disscusion_customer);
  }

  // One more customer: the first wave's repeating call or a customer at the exit.
  void Disscusion_customer();
};

}  // namespace tt
