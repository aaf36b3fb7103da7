// The digital lab: customers walk straight to a free listening table, wait for a headphone on
// it, listen for a while, pay and are replaced. A supply keeps headphones coming.
#pragma once
#include <vector>

#include "rooms/room_customer.h"
#include "rooms/room_seat.h"
#include "rooms/room_spawner.h"

namespace tt {

class DigitalLab_customer;
class DigitalLab_Spawner;

// A listening table; the first child of its holder is the headphone lying on it.
class DigitalLab_table : public RoomSeat<DigitalLab_table, DigitalLab_customer> {
 public:
  static constexpr const char* kTypeName = "DigitalLab_table";
  bool headphone = false;  // the holder has had a child; never cleared
  ObjectRef table_holder;

  void fields(FieldVisitor& v) override;
  void fixedUpdate() override;
};

// The headphone supply: one more headphone on the holder's row every half second while the
// scene shows fewer than eight.
class DigitalLab_counter : public ComponentT<DigitalLab_counter> {
 public:
  static constexpr const char* kTypeName = "DigitalLab_counter";
  ObjectRef table_holder;
  ObjectRef headphone;
  int32_t counter = 0;
  int32_t increaseX = 0;
  int32_t headphones = 0;

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<DigitalLab_counter>& m);

  void start() override;
  void HeadphoneInScene();
  void Headphone();
};

class DigitalLab_customer : public RoomCustomer<DigitalLab_customer, DigitalLab_table, DigitalLab_Spawner> {
 public:
  static constexpr const char* kTypeName = "DigitalLab_customer";
  ObjectRef headphone;  // the customer's own, shown only while it listens

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<DigitalLab_customer>& m);

  void start() override;
  void update() override;
  void onTriggerEnter(GameObject& other) override;

  bool ReachedDestinationOrGaveUp() const { return arrivedAtDestination(); }
  // Reserves a free table and walks to it; with every table reserved, tries again each second.
  void TakeTable();
  void Sit();
  void Disscusion();
  void DisscuionTime();
  void GotoExit();

 private:
  GameObject* tableHeadphone() const;
};

inline constexpr RoomSpawnerTraits kLabSpawner{
    .waveMethod = "DigitalLab_customer",
    .countInWholeScene = true,
    .countStopsAtZero = true,
};

class DigitalLab_Spawner : public RoomSpawner<DigitalLab_Spawner, DigitalLab_customer, DigitalLab_table, kLabSpawner> {
 public:
  static constexpr const char* kTypeName = "DigitalLab_Spawner";
  ObjectRef customerPrefab;

  void fields(FieldVisitor& v) override;
  static void methods(MethodTable<DigitalLab_Spawner>& m);

  // One customer on the first path: the first wave, an exit, a paid stage of the lab's buy point.
  // The count stops at 0 on this path.
  void DigitalLab_customer();
  // Starts the second path, one customer per second.
  void Digitallab_secondspawner();
  // One customer on the second path; logs the count it found.
  void Digitallab_Customer();
};

}  // namespace tt
