// Single-object buy points: a floor zone the player pays off one unit per tick; when it is paid
// the zone goes and the object it sells appears. Five kinds share one machine and differ only in
// the traits below (wallet charge, label, sound, what completion sets off, how the zone goes).
#pragma once
#include <cstdint>

#include "host/component.h"
#include "host/frontend.h"
#include "host/handles.h"

namespace tt {

class BusSpawner;
class Busspawner2;
class Busspawner3;
class PassengerPawner;
class PassengerPawner2;
class PassengerPawner3;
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
  PunchAndRoomCustomer,      // punch the unlocked object, chime, one room customer
};
// How the zone goes once unlocked.
enum class Removal { HideThenRemoveLater, RemoveAtOnce };

struct SingleBuypointTraits {
  WalletCharge charge;
  LabelShows label;
  PaidOff paidOff;
  Removal removal;
  bool sounds;                   // clip 0 on every tick, clip 4 at a fresh unlock
  const char* passengerLogLine;  // written after the delayed passenger (nullptr: none)
};

inline constexpr SingleBuypointTraits kSimpleBuypoints{WalletCharge::EveryTick, LabelShows::PositiveOnly,
    PaidOff::BusAndTwoPassengers, Removal::HideThenRemoveLater, false, nullptr};
inline constexpr SingleBuypointTraits kSimpleBuypoints2{WalletCharge::NotWhenOwedBelowOne,
    LabelShows::PositiveOnly, PaidOff::BusThenPassengerRoutines, Removal::HideThenRemoveLater, false, nullptr};
inline constexpr SingleBuypointTraits kSimpleBuypoints3{WalletCharge::NotWhenOwedBelowOne,
    LabelShows::PositiveOnly, PaidOff::BusAndTwoPassengers, Removal::HideThenRemoveLater, false,
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
inline constexpr SingleBuypointTraits kNewworldBuypoint{WalletCharge::EveryTick, LabelShows::AnyValue,
    PaidOff::UnlockOnly, Removal::RemoveAtOnce, false, nullptr};
inline constexpr SingleBuypointTraits kDisscusionBuypoints{WalletCharge::EveryTick, LabelShows::AnyValue,
    PaidOff::PunchAndRoomCustomer, Removal::RemoveAtOnce, true, nullptr};

// The shared machine. BusSpawnerT / PassengerSpawnerT are the line's spawner classes (void for
// kinds that open no bus line). Members are defined in buypoint.cpp for the five kinds.
template <class Self, const SingleBuypointTraits& P, class BusSpawnerT = void, class PassengerSpawnerT = void>
class SingleBuypointFamily : public ComponentT<Self> {
 public:
  ObjectRef objecttounlock;
  int32_t sr_number = 0;
  int32_t purchaseAmount = 0;        // owed; replaced by the stored value before the first frame
  int32_t totalpurchaeseamount = 0;  // full price, divisor of the fill
  Ref<FillImage> fillimgcash;
  float spendamount = 0;             // paid so far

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

  void StartSpend();
  void StopSpend();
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
class Simple_Buypoints
    : public SingleBuypointFamily<Simple_Buypoints, kSimpleBuypoints, BusSpawner, PassengerPawner> {
 public:
  static constexpr const char* kTypeName = "Simple_Buypoints";
  Ref<PassengerPawner> _passengerspawner;  // set at completion
};

// Opens the second bus line; passengers leave one per second, then the zone goes.
class Simple_Buypoints2
    : public SingleBuypointFamily<Simple_Buypoints2, kSimpleBuypoints2, Busspawner2, PassengerPawner2> {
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
class Simple_Buypoints3
    : public SingleBuypointFamily<Simple_Buypoints3, kSimpleBuypoints3, Busspawner3, PassengerPawner3> {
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
  float animDuration = 0;  // punch-scale duration, set in the scene
  Ref<Audiomanager> audiomng;  // found before the first frame

  void kindFields(FieldVisitor& v) { v("animDuration", animDuration, kDurationRange); }
};

extern template class SingleBuypointFamily<Simple_Buypoints, kSimpleBuypoints, BusSpawner, PassengerPawner>;
extern template class SingleBuypointFamily<Simple_Buypoints2, kSimpleBuypoints2, Busspawner2, PassengerPawner2>;
extern template class SingleBuypointFamily<Simple_Buypoints3, kSimpleBuypoints3, Busspawner3, PassengerPawner3>;
extern template class SingleBuypointFamily<Newworld_buypoint, kNewworldBuypoint>;
extern template class SingleBuypointFamily<Disscusion_buypoints, kDisscusionBuypoints>;

}  // namespace tt
