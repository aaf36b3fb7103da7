/*
 * Counts the table markers once at start, then lets a repeating call clone one customer per marker
 * until the count runs out. The call is scheduled and cancelled by the name in the traits, which
 * must match the one the concrete class registers in its method table. That registered method
 * forwards to the shared release step.
 */
#include "busline/customer_spawner.h"

#include <type_traits>

#include "busline/customer.h"
#include "host/object.h"
#include "host/services.h"
#include "host/world.h"

namespace tt {

namespace {
constexpr double kFirstRelease = 1.0;
}  // namespace

template <class Self, class Prefab, const CustomerSpawnerTraits& P>
void CustomerSpawnerFamily<Self, Prefab, P>::fields(FieldVisitor& v) {
  v("customerPrefab", customerPrefab, FieldRule::templ());
  v("spawnPos", spawnPos);
  v("exitTransform", exitTransform);
  v("path", path);
  // Only the class whose traits set this flag declares the field, so the test must stay at compile
  // time.
  if constexpr (P.switchesOnWhenDone) v("dancingspawner", self().dancingspawner);
}

template <class Self, class Prefab, const CustomerSpawnerTraits& P>
void CustomerSpawnerFamily<Self, Prefab, P>::start() {
  GameObject* parent = this->gameObject().parent();
  if constexpr (P.tablesInWholeScene) tablesCount = this->world().template countInScene<Customertable>();
  else tablesCount = this->world().template count<Customertable>(parent ? *parent : this->gameObject());
  // With 3 markers and a period of 5, releases come at 1, 6 and 11 s.
  this->invokeRepeating(P.releaseCall, kFirstRelease, P.period);
}

template <class Self, class Prefab, const CustomerSpawnerTraits& P>
void CustomerSpawnerFamily<Self, Prefab, P>::release() {
  GameObject* templ = nullptr;
  if constexpr (std::is_same_v<Prefab, ObjectRef>) {
    templ = customerPrefab.get();
  } else if (!customerPrefab.empty()) {
    templ = customerPrefab[size_t(this->random().range(0, int32_t(customerPrefab.size())))].get();
  }
  // Returning before the countdown means a missing template or empty list uses up no release; the
  // next period tries again.
  if (!templ) return;
  GameObject* at = spawnPos.get();
  GameObject& me = this->gameObject();
  GameObject& c = this->world().clone(*templ, at ? at->position() : me.position(), at ? at->rotation() : me.rotation(),
                                      me.parent());
  if (auto* f = c.getComponent<SplineFollower>()) f->setPath(path.get());
  if (auto* customer = c.getComponent<Customer>()) customer->exitTransform = exitTransform;
  // Stops only on reaching exactly 0: with no table marker at start it releases without end.
  if (--tablesCount != 0) return;
  this->cancelInvoke(P.releaseCall);
  if constexpr (P.switchesOnWhenDone) {
    if (GameObject* d = self().dancingspawner.get()) d->setActive(true);
  }
}

// The template bodies live in this source file, so each concrete spawner needs its instantiation
// here to link.
template class CustomerSpawnerFamily<CustomerSpawner, ObjectRef, kCustomerSpawner>;
template class CustomerSpawnerFamily<CustomersSpawner, std::vector<ObjectRef>, kCustomersSpawner>;

}  // namespace tt
