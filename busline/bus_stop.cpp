#include "busline/bus_stop.h"

#include "busline/bus.h"
#include "busline/spawners.h"
#include "core/player_controller.h"
#include "core/spending.h"
#include "core/stages.h"
#include "host/store.h"
#include "host/tween.h"
#include "host/world.h"

namespace tt {

namespace {
// A counter out of range would leave the stop's bus without seats or body and the stop dead for
// good; reading it clamped keeps the line working (a player keeps the upgrades, at most two).
// The restore hides the buy point only with the flag of the stored stage: the stop's bus hides
// it in its first Upgrade anyway, and nothing is lost meanwhile.
constexpr StagedTraits kUpgrades{
    .finalStage = BusStops::kFinalStage,
    .clampsCounter = true,
    .restoreShowsBoughtStage = false,
};
}  // namespace

int32_t BusStops::stage() const { return readStage(store(), kUpgrades, unlockobject); }

void BusStops::start() {
  _PlayerController = findInScene<PlayerController>();
  if (restoreStage(store(), kUpgrades, unlockobject, sr_number, purchaseAmount)) UnlockObject();
}

void BusStops::UnlockObject() {
  if (stage() == kFinalStage && buypoint) buypoint->setActive(false);
}

int32_t BusStops::stillOwed() const { return storedOwed(store(), kUpgrades, unlockobject, sr_number, purchaseAmount); }

std::vector<Sale> BusStops::sales() const {
  return stagedSales(kUpgrades, "upgrade", unlockobject, sr_number, purchaseAmount);
}

void BusStops::StartSpend() {
  countAnimSpeed = stagedTickInterval(countAnimSpeed, owedAt(purchaseAmount, stage(), kUpgrades));
  invokeRepeating("Spend", countAnimSpeed, countAnimSpeed);
}

void BusStops::StopSpend() { cancelInvoke("Spend"); }

void BusStops::Spend() {
  if (!tickFindsMoney(world(), store())) return;
  if (payStageTick(store(), kUpgrades, unlockobject, sr_number, purchaseAmount, _PlayerController.get()) < 0) return;
  bus_script = findInChildren<Bus>();
  if (Bus* bus = bus_script.get()) tweens().punchScale(bus->gameObject(), {4, 2, 4}, animDuration, 7, 1);
  invoke("Newpassenger", 1.0);
  UnlockObject();
  StopSpend();
}

void BusStops::Newpassenger() {
  GameObject* parent = gameObject().parent();
  GameObject* area = parent ? parent->parent() : nullptr;
  passengerspawner = area ? world().findFirst<PassengerPawner>(*area) : nullptr;
  if (PassengerPawner* spawner = passengerspawner.get()) spawner->PassengerCustomer();
}

}  // namespace tt
