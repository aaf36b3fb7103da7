/*
 * Takes payment for a floor zone one unit per tick and, when nothing is owed, sets off what the
 * kind's traits select at compile time. start() restores the amounts from the progress store,
 * StartSpend() and StopSpend() switch the repeating Spend() tick, and the tick that reaches 0
 * calls completePurchase(). Each paying tick stores both amounts, so an interrupted purchase
 * resumes where it stopped. UnlockObject() serves the restore as well as a fresh purchase, so
 * effects for a fresh purchase alone belong in completePurchase().
 */
#include "buypoints/buypoint.h"

#include <string>

#include "busline/spawners.h"
#include "core/save_keys.h"
#include "core/spending.h"
#include "core/startup.h"
#include "host/physics.h"
#include "host/services.h"
#include "host/store.h"
#include "host/tween.h"
#include "host/world.h"
#include "rooms/game_room.h"

namespace tt {

namespace {

constexpr int kTickClip = 0;
constexpr int kUnlockClip = 4;
constexpr double kRemoveDelay = 0.7;
// Must stay below kRemoveDelay: the zone itself sends the second passenger at 0.5 s and destroys
// itself at 0.7 s.
constexpr double kSecondPassengerDelay = 0.5;
// The routine that sends the fourth passenger hands the zone over to removal; later routines
// end with the deactivation before they send anyone.
constexpr int32_t kZoneRemovingRoutine = 3;

// Both sounds share one source, so at completion clip 4 replaces the clip 0 started earlier in the
// same tick. A missing manager, source or clip index means silence.
void playClip(Audiomanager* audio, int index) {
  if (!audio) return;
  AudioSource* source = audio->source.get();
  if (!source || index < 0 || size_t(index) >= audio->audioclips.size()) return;
  source->clip = audio->audioclips[size_t(index)];
  source->play();
}

}  // namespace

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::start() {
  moneyAmountText = this->template findInChildren<WorldLabel>();
  Store& st = this->store();
  purchaseAmount = st.getInt(purchaseAmountKey(sr_number), purchaseAmount);
  spendamount = st.getFloat(spendAmountKey(sr_number), spendamount);
  if (st.hasKey(unlockedKey(sr_number))) UnlockObject();
  if constexpr (P.sounds) self().audiomng = this->template findInScene<Audiomanager>();
  ShowPurchaseAmount();
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::update() {
  if (FillImage* fill = fillimgcash.get(); fill && totalpurchaeseamount != 0)
    fill->setFillAmount(spendamount / float(totalpurchaeseamount));
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::ShowPurchaseAmount() {
  WorldLabel* label = moneyAmountText.get();
  if (!label) return;
  // A PositiveOnly label is left alone at 0, so it still reads 1 after the last unit is paid.
  if (P.label == LabelShows::AnyValue || purchaseAmount > 0) label->text = std::to_string(purchaseAmount);
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::StartSpend() {
  // Lowered once and not raised by a later visit: with 150 owed the ticks come every 0.005 s, and
  // still do when the player returns with 40 left.
  if (purchaseAmount > 100) countAnimSpeed = 0.005f;
  this->invokeRepeating("Spend", countAnimSpeed, countAnimSpeed);
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::StopSpend() {
  this->cancelInvoke("Spend");
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::Spend() {
  Store& st = this->store();
  if (!tickFindsMoney(this->world(), st)) return;
  spendamount += 1.0f;
  purchaseAmount -= 1;
  if constexpr (P.sounds) playClip(self().audiomng.get(), kTickClip);
  st.setFloat(spendAmountKey(sr_number), spendamount);
  // The owed amount is already lowered here. With a price of 50, NotWhenOwedBelowOne skips the
  // charge on the tick from 1 to 0, so the wallet loses 49.
  if (P.charge == WalletCharge::EveryTick || purchaseAmount >= 1) chargeOneUnit(st);
  st.setInt(purchaseAmountKey(sr_number), purchaseAmount);
  ShowPurchaseAmount();
  // Testing for exactly 0 runs the completion once, since a further tick would leave -1.
  if (purchaseAmount != 0) return;
  completePurchase();
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::completePurchase() {
  World& w = this->world();
  this->store().setString(unlockedKey(sr_number), kUnlockedValue);
  GameObject* parent = this->gameObject().parent();

  if constexpr (P.paidOff == PaidOff::BusAndTwoPassengers) {
    if (parent)
      if (auto* buses = w.template findFirst<BusSpawnerT>(*parent)) buses->sendBus();
    self()._passengerspawner = parent ? w.template findFirst<PassengerSpawnerT>(*parent) : nullptr;
    if (auto* passengers = self()._passengerspawner.get()) passengers->sendPassenger();
    this->invoke("Passenger", kSecondPassengerDelay);
    UnlockObject();
    StopSpend();
  } else if constexpr (P.paidOff == PaidOff::BusThenPassengerRoutines) {
    if (parent)
      if (auto* buses = w.template findFirst<BusSpawnerT>(*parent)) buses->sendBus();
    int32_t n = self().newpassengerrequired;
    // Each routine waits va seconds, so a count of 4 sends passengers at 0, 1, 2 and 3 s.
    for (int32_t va = 0; va < n; ++va) self().PC(va);
    // Only the visible part is hidden; deactivating the zone itself would end the waiting
    // routines.
    if (self().Buypointobjects) self().Buypointobjects->setActive(false);
    if (objecttounlock) objecttounlock->setActive(true);
    StopSpend();
  } else if constexpr (P.paidOff == PaidOff::UnlockOnly) {
    // The ticks stop with the destruction, which takes effect as soon as this tick returns.
    UnlockObject();
  } else {
    if (GameObject* target = objecttounlock.get()) {
      ObjectRef unlocked = objecttounlock;
      // The callback holds a handle to the unlocked object, not the component, because the zone
      // may be gone when the punch ends; only then does the collider come on.
      this->tweens().punchScale(*target, {0.1f, 1, 0.1f}, self().animDuration, 7, 1, [unlocked] {
        if (GameObject* o = unlocked.get())
          if (auto* box = o->getComponent<BoxCollider>()) box->setEnabled(true);
      });
    }
    UnlockObject();
    playClip(self().audiomng.get(), kUnlockClip);  // a fresh unlock only; the restore plays nothing
    // The destroy requested above takes effect after this tick, so the parent is still there.
    CustomersSpawner2* room = parent ? w.template findFirst<CustomersSpawner2>(*parent) : nullptr;
    if (!room && parent && parent->parent()) room = w.template findFirst<CustomersSpawner2>(*parent->parent());
    if (room) room->Customer();
  }
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::UnlockObject() {
  GameObject& own = this->gameObject();
  if constexpr (P.removal == Removal::HideThenRemoveLater) {
    // Hides the zone at once but keeps the component for the pending passenger call until Unlock()
    // destroys it.
    own.setActive(false);
    if (objecttounlock) objecttounlock->setActive(true);
    this->invoke("Unlock", kRemoveDelay);
  } else {
    if (objecttounlock) objecttounlock->setActive(true);
    this->tweens().killAll(own);
    this->world().destroy(&own);
  }
}

template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::Unlock() {
  this->tweens().killAll(this->gameObject());
  this->world().destroy(&this->gameObject());
}

// The explicit instantiations compile this body for each kind, and two kinds have no
// _passengerspawner, so the test has to be made at compile time.
template <class Self, const SingleBuypointTraits& P, class Line>
void SingleBuypointFamily<Self, P, Line>::Passenger() {
  if constexpr (P.paidOff == PaidOff::BusAndTwoPassengers) {
    if (auto* passengers = self()._passengerspawner.get()) passengers->sendPassenger();
    if constexpr (P.passengerLogLine != nullptr) this->log().write(P.passengerLogLine);
  }
}

void Simple_Buypoints2::PC(int32_t va) {
  bool waited = false;
  // Runs in two steps: the first call sets waited, which the closure keeps, and asks for the
  // delay; the second sends the passenger.
  startRoutine([this, va, waited]() mutable {
    if (!waited) {
      waited = true;
      return RoutineStep::waitFor(va);
    }
    GameObject* parent = gameObject().parent();
    _passengerspawner = parent ? world().findFirst<PassengerPawner2>(*parent) : nullptr;
    if (auto* passengers = _passengerspawner.get()) passengers->sendPassenger();
    // With fewer than four routines none removes the zone: it stays, without its visible part,
    // until the next start's restore finds the unlocked flag.
    if (va == kZoneRemovingRoutine) UnlockObject();
    return RoutineStep::finish();
  });
}

// The template bodies live here, so a new kind needs a line here and a matching extern declaration
// in the header.
template class SingleBuypointFamily<Simple_Buypoints, kSimpleBuypoints, BusLine1>;
template class SingleBuypointFamily<Simple_Buypoints2, kSimpleBuypoints2, BusLine2>;
template class SingleBuypointFamily<Simple_Buypoints3, kSimpleBuypoints3, BusLine3>;
template class SingleBuypointFamily<Newworld_buypoint, kNewworldBuypoint>;
template class SingleBuypointFamily<Disscusion_buypoints, kDisscusionBuypoints>;

}  // namespace tt
