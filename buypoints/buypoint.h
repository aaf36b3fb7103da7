// Single-object buy points: a floor zone the player pays off one unit per tick; when it is paid
// the zone goes and the object it sells appears. Five kinds share one machine and differ only in
// the traits below (wallet charge, label, sound, what completion sets off, how the zone goes).
#pragma once
#include <cstdint>

#include "busline/bus_line.h"
#include "core/player_zones.h"
#include "core/save_keys.h"
#include "core/tags.h"
#include "host/component.h"
#include "host/frontend.h"
#include "host/handles.h"

namespace tt {

class Audiomanager;

// Whether the tick that brings the owed amount to 0 takes money from the wallet.
enum class WalletCharge { EveryTick, NotWhenOwedBelowOne };
// Whether the label also shows 0 and negative owed amounts.
enum class LabelShows { PositiveOnly, AnyValue };
// What the completing tick sets off.
enum class PaidOff {
  BusAndTwoPassengers,       // one bus now, passengers now and 0.5 s later
  BusThenPassengerRoutines,  // one bus now, one passenger per second from routines
  UnlockOnly,
  PunchAndRoomCustomer,  // punch the unlocked object, chime, one room customer
};
// How the zone goes once unlocked.
enum class Removal { HideThenRemoveLater, RemoveAtOnce };

struct SingleBuypointTraits {
  const char* zoneTag;  // the tag of the zone the player pays on
  WalletCharge charge;
  LabelShows label;
  PaidOff paidOff;
  Removal removal;
  bool sounds;                   // clip 0 on every tick, clip 4 at a fresh unlock
  const char* passengerLogLine;  // written after the delayed passenger (nullptr: none)
};

inline constexpr SingleBuypointTraits kSimpleBuypoints{
    .zoneTag = tags::Simplelab_buypoint,
    .charge = WalletCharge::EveryTick,
    .label = LabelShows::PositiveOnly,
    .paidOff = PaidOff::BusAndTwoPassengers,
    .removal = Removal::HideThenRemoveLater,
    .sounds = false,
    .passengerLogLine = nullptr,
};
inline constexpr SingleBuypointTraits kSimpleBuypoints2{
    .zoneTag = tags::Simplelab_buypoint2,
    .charge = WalletCharge::NotWhenOwedBelowOne,
    .label = LabelShows::PositiveOnly,
    .paidOff = PaidOff::BusThenPassengerRoutines,
    .removal = Removal::HideThenRemoveLater,
    .sounds = false,
    .passengerLogLine = nullptr,
};
inline constexpr SingleBuypointTraits kSimpleBuypoints3{
    .zoneTag = tags::Simplelab_buypoints3,
    .charge = WalletCharge::NotWhenOwedBelowOne,
    .label = LabelShows::PositiveOnly,
    .paidOff = PaidOff::BusAndTwoPassengers,
    .removal = Removal::HideThenRemoveLater,
    .sounds = false,
    .passengerLogLine = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
};
inline constexpr SingleBuypointTraits kNewworldBuypoint{
    .zoneTag = tags::NewWorld_buypoint,
    .charge = WalletCharge::EveryTick,
    .label = LabelShows::AnyValue,
    .paidOff = PaidOff::UnlockOnly,
    .removal = Removal::RemoveAtOnce,
    .sounds = false,
    .passengerLogLine = nullptr,
};
inline constexpr SingleBuypointTraits kDisscusionBuypoints{
    .zoneTag = tags::Disscusion_buypoint,
    .charge = WalletCharge::EveryTick,
    .label = LabelShows::AnyValue,
    .paidOff = PaidOff::PunchAndRoomCustomer,
    .removal = Removal::RemoveAtOnce,
    .sounds = true,
    .passengerLogLine = nullptr,
};

// The shared machine. Line is the bus line a kind opens (NoBusLine for kinds that open none).
// Members are defined in buypoint.cpp for the five kinds.
template <class Self, const SingleBuypointTraits& P, class Line = NoBusLine>
class SingleBuypointFamily : public ComponentT<Self>, public SpendZone {
 public:
  using BusSpawnerT = typename Line::BusSpawnerT;
  using PassengerSpawnerT = typename Line::PassengerSpawnerT;

  ObjectRef objecttounlock;
  int32_t sr_number = 0;
  int32_t purchaseAmount = 0;        // owed; replaced by the stored value before the first frame
  int32_t totalpurchaeseamount = 0;  // full price, divisor of the fill
  Ref<FillImage> fillimgcash;
  float spendamount = 0;  // paid so far

  void fields(FieldVisitor& v) override {
    v("objecttounlock", objecttounlock);
    v("sr_number", sr_number);
    v("purchaseAmount", purchaseAmount, kPriceRange);
    v("totalpurchaeseamount", totalpurchaeseamount, FieldRule::range(0, 1e9));
    v("fillimgcash", fillimgcash);
    v("spendamount", spendamount, FieldRule::range(0, 1e9));
    static_cast<Self*>(this)->kindFields(v);
  }
  static void methods(MethodTable<Self>& m) {
    m("StartSpend", &SingleBuypointFamily::StartSpend);
    m("StopSpend", &SingleBuypointFamily::StopSpend);
    m("Spend", &SingleBuypointFamily::Spend);
    m("ShowPurchaseAmount", &SingleBuypointFamily::ShowPurchaseAmount);
    m("UnlockObject", &SingleBuypointFamily::UnlockObject);
    if constexpr (P.removal == Removal::HideThenRemoveLater) m("Unlock", &SingleBuypointFamily::Unlock);
    if constexpr (P.paidOff == PaidOff::BusAndTwoPassengers) m("Passenger", &SingleBuypointFamily::Passenger);
  }

  void start() override;   // restore from the progress store
  void update() override;  // fill image

  const char* zoneTag() const override { return P.zoneTag; }
  int32_t stillOwed() const override { return purchaseAmount; }
  std::vector<Sale> sales() const override {
    // A kind that does not charge the completing tick sells for one less than its price.
    int64_t free = P.charge == WalletCharge::NotWhenOwedBelowOne ? 1 : 0;
    return {{"", unlockedKey(sr_number), 0, purchaseAmountKey(sr_number), purchaseAmount, purchaseAmount - free}};
  }
  void StartSpend() override;
  void StopSpend() override;
  void Spend();
  void ShowPurchaseAmount();
  void UnlockObject();
  void Unlock();
  void Passenger();

  // For tests and the debug view.
  float tickInterval() const { return countAnimSpeed; }
  WorldLabel* label() const { return moneyAmountText.get(); }

 protected:
  void kindFields(FieldVisitor&) {}
  Ref<WorldLabel> moneyAmountText;
  float countAnimSpeed = 0.1f;

 private:
  Self& self() { return *static_cast<Self*>(this); }
  void completePurchase();
};

// Opens the first bus line.
class Simple_Buypoints : public SingleBuypointFamily<Simple_Buypoints, kSimpleBuypoints, BusLine1> {
 public:
  static constexpr const char* kTypeName = "Simple_Buypoints";
  Ref<PassengerPawner> _passengerspawner;  // set at completion
};

// Opens the second bus line; passengers leave one per second, then the zone goes.
class Simple_Buypoints2 : public SingleBuypointFamily<Simple_Buypoints2, kSimpleBuypoints2, BusLine2> {
 public:
  static constexpr const char* kTypeName = "Simple_Buypoints2";
  int32_t newpassengerrequired = 0;
  Ref<PassengerPawner2> _passengerspawner;  // set by the routines
  ObjectRef Buypointobjects;                // the visible part, hidden at completion

  void kindFields(FieldVisitor& v) {
    v("newpassengerrequired", newpassengerrequired, kCountRange);
    v("Buypointobjects", Buypointobjects);
  }
  // Waiting routine: one passenger `va` seconds after completion; the fourth removes the zone.
  void PC(int32_t va);
};

// Opens the third bus line.
class Simple_Buypoints3 : public SingleBuypointFamily<Simple_Buypoints3, kSimpleBuypoints3, BusLine3> {
 public:
  static constexpr const char* kTypeName = "Simple_Buypoints3";
  Ref<PassengerPawner3> _passengerspawner;  // set at completion
};

// Unlocks its object and goes at once.
class Newworld_buypoint : public SingleBuypointFamily<Newworld_buypoint, kNewworldBuypoint> {
 public:
  static constexpr const char* kTypeName = "Newworld_buypoint";
};

// Opens the discussion room: sounds, a punch on the unlocked object and one room customer.
class Disscusion_buypoints : public SingleBuypointFamily<Disscusion_buypoints, kDisscusionBuypoints> {
 public:
  static constexpr const char* kTypeName = "Disscusion_buypoints";
  float animDuration = 0;      // punch-scale duration, set in the scene
  Ref<Audiomanager> audiomng;  // found before the first frame

  void kindFields(FieldVisitor& v) { v("animDuration", animDuration, kDurationRange); }
};

extern template class SingleBuypointFamily<Simple_Buypoints, kSimpleBuypoints, BusLine1>;
extern template class SingleBuypointFamily<Simple_Buypoints2, kSimpleBuypoints2, BusLine2>;
extern template class SingleBuypointFamily<Simple_Buypoints3, kSimpleBuypoints3, BusLine3>;
extern template class SingleBuypointFamily<Newworld_buypoint, kNewworldBuypoint>;
extern template class SingleBuypointFamily<Disscusion_buypoints, kDisscusionBuypoints>;

}  // namespace tt
