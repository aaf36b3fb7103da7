/*
 * Runs one zone that sells several stages in turn, keeping the number bought in a stored counter
 * rather than in the component. payStageTick() takes the payment and writes the new counter, and
 * UnlockObject() reads it back to choose the entry to show, so that order must hold. Reaching the
 * final stage also destroys the zone.
 */
#include "buypoints/staged_buypoint.h"

#include "core/player_controller.h"
#include "core/spending.h"
#include "core/stages.h"
#include "host/physics.h"
#include "host/store.h"
#include "host/tween.h"
#include "host/world.h"
#include "rooms/digital_lab.h"

namespace tt {

namespace {
constexpr StagedTraits kStages{
    .finalStage = Buypoints::kFinalStage,
    .clampsCounter = false,
    .restoreShowsBoughtStage = true,
};
}

void Buypoints::start() {
  _PlayerController = findInScene<PlayerController>();
  if (restoreStage(store(), kStages, unlockobject, sr_number, purchaseAmount)) UnlockObject();
}

void Buypoints::UnlockObject() {
  for (ObjectRef& o : objecttounlock)
    if (o) o->setActive(false);
  int32_t t = readStage(store(), kStages, unlockobject);
  // The counter is not clamped for this kind, so a stored value outside the list shows no entry.
  if (t >= 0 && size_t(t) < objecttounlock.size() && objecttounlock[size_t(t)])
    objecttounlock[size_t(t)]->setActive(true);
  if (t == kFinalStage) world().destroy(&gameObject());
}

int32_t Buypoints::stillOwed() const { return storedOwed(store(), kStages, unlockobject, sr_number, purchaseAmount); }

std::vector<Sale> Buypoints::sales() const {
  return stagedSales(kStages, "stage", unlockobject, sr_number, purchaseAmount);
}

void Buypoints::StartSpend() {
  // Chosen once per visit: with 300 owed the interval becomes 0.0005 s, and a tick that moves on
  // to the next stage keeps it.
  int32_t owed = owedAt(purchaseAmount, readStage(store(), kStages, unlockobject), kStages);
  countAnimSpeed = stagedTickInterval(countAnimSpeed, owed);
  invokeRepeating("Spend", countAnimSpeed, countAnimSpeed);
}

void Buypoints::StopSpend() { cancelInvoke("Spend"); }

void Buypoints::Spend() {
  if (!tickFindsMoney(world(), store())) return;
  int32_t s = payStageTick(store(), kStages, unlockobject, sr_number, purchaseAmount, _PlayerController.get());
  if (s < 0) return;

  int32_t next = s + 1;
  // Paying off stage 2 gives next = 3, which is shown without a punch; stages 0 and 1 punch
  // entries 1 and 2.
  if (next < kFinalStage && size_t(next) < objecttounlock.size() && objecttounlock[size_t(next)]) {
    // The completion reads the counter when it runs, and may outlive this buy point: it keeps
    // its own copies rather than a pointer to the component.
    World* w = &world();
    std::vector<ObjectRef> objects = objecttounlock;
    int32_t counter = unlockobject;
    tweens().punchScale(*objecttounlock[size_t(next)].get(), {0.1f, 1, 0.1f}, animDuration, 7, 1,
                        [w, objects, counter] {
                          // If another stage was bought during the punch, this finds the newer
                          // counter and enables the collider of the entry now shown.
                          int32_t u = readStage(w->store(), kStages, counter);
                          if (u < 0 || size_t(u) >= objects.size() || !objects[size_t(u)]) return;
                          if (auto* box = objects[size_t(u)]->getComponent<BoxCollider>()) box->setEnabled(true);
                        });
  }
  UnlockObject();
  // The spending goes on into the next stage; moving the player aside is what ends a visit.
  GameObject* parent = gameObject().parent();
  GameObject* lab = parent ? parent->parent() : nullptr;
  if (lab)
    if (auto* spawner = world().findFirst<DigitalLab_Spawner>(*lab)) spawner->DigitalLab_customer();
}

}  // namespace tt
