// Bus stops. For the buses a stop is a parking place (isFull, targetpoints, busstopnumber); a
// first-line stop is also a staged buy point with two stages that sell bus upgrades, its stage
// counter (0 to 2) under "Currentobject" + unlockobject.
#pragma once
#include <cstdint>
#include <vector>

#include "busline/bus_line.h"
#include "core/player_zones.h"
#include "core/tags.h"
#include "host/component.h"
#include "host/handles.h"

namespace tt {

class PlayerController;
class PassengerPawner;
class Bus;

class BusStops : public ComponentT<BusStops>, public SpendZone, public WaitingSpot {
 public:
  static constexpr const char* kTypeName = "BusStops";
  static constexpr int kFinalStage = 2;

  bool isFull = false;                    // a bus is assigned; written by the buses only
  bool isplayerStay = false;              // player on the stop's spot; written by the player interactions only
  std::vector<ObjectRef> targetpoints;    // the bus's waypoints at this stop
  std::vector<int32_t> sr_number;         // serial numbers of the upgrades (0..2)
  std::vector<int32_t> purchaseAmount;    // owed amounts of upgrades 0 and 1
  float animDuration = 0.5f;              // punch-scale duration on the bus
  Ref<PassengerPawner> passengerspawner;  // set by Newpassenger
  int32_t unlockobject = 0;               // number of the stage counter
  int32_t busstopnumber = 0;              // copied by the stop's bus
  ObjectRef buypoint;                     // the upgrade zone, a child tagged "BuyPoint"
  Ref<Bus> bus_script;                    // set at each upgrade

  void fields(FieldVisitor& v) override {
    v("isFull", isFull);
    v("isplayerStay", isplayerStay);
    v("targetpoints", targetpoints);
    v("sr_number", sr_number);
    v("purchaseAmount", purchaseAmount, kPriceRange);
    v("animDuration", animDuration, kDurationRange);
    v("unlockobject", unlockobject);
    v("busstopnumber", busstopnumber);
    v("buypoint", buypoint);
  }
  static void methods(MethodTable<BusStops>& m) {
    m("StartSpend", &BusStops::StartSpend);
    m("StopSpend", &BusStops::StopSpend);
    m("Spend", &BusStops::Spend);
    m("UnlockObject", &BusStops::UnlockObject);
    m("Newpassenger", &BusStops::Newpassenger);
  }

  void start() override;  // restore from the progress store

  const char* zoneTag() const override { return tags::BuyPoint; }
  bool zoneIsChild() const override { return true; }
  int32_t stillOwed() const override;
  std::vector<Sale> sales() const override;
  const char* spotTag() const override { return BusLine1::spotTag; }
  void setPlayerPresent(bool present) override { isplayerStay = present; }
  void StartSpend() override;
  void StopSpend() override;
  void Spend();
  void UnlockObject();
  void Newpassenger();

  // The stage counter: 0 while absent, a stored value outside 0..2 read as the nearest in range.
  // The stop's bus reads it here, so both agree on seats, body and buy point.
  int32_t stage() const;
  // For tests and the debug view.
  float tickInterval() const { return countAnimSpeed; }

 private:
  float countAnimSpeed = 0.1f;
  Ref<PlayerController> _PlayerController;
};

// Second- and third-line stops: parking places only, no buy point.
template <class Self>
class PlainBusStop : public ComponentT<Self>, public WaitingSpot {
 public:
  const char* spotTag() const override { return Self::kSpotTag; }
  void setPlayerPresent(bool present) override { isplayerStay = present; }

  bool isFull = false;
  bool isplayerStay = false;
  std::vector<ObjectRef> targetpoints;
  int32_t busstopnumber = 0;

  void fields(FieldVisitor& v) override {
    v("isFull", isFull);
    v("isplayerStay", isplayerStay);
    v("targetpoints", targetpoints);
    v("busstopnumber", busstopnumber);
  }
};

class BusStops2 : public PlainBusStop<BusStops2> {
 public:
  static constexpr const char* kTypeName = "BusStops2";
  static constexpr const char* kSpotTag = BusLine2::spotTag;
};

class BusStops3 : public PlainBusStop<BusStops3> {
 public:
  static constexpr const char* kTypeName = "BusStops3";
  static constexpr const char* kSpotTag = BusLine3::spotTag;
};

}  // namespace tt
