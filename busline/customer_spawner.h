// Customer spawners: release one counter customer per active table marker, one per period, each
// on the spawner's path toward the counter, then stop.
#pragma once
#include <cstdint>
#include <vector>

#include "host/component.h"
#include "host/spline.h"

namespace tt {

struct CustomerSpawnerTraits {
  const char* releaseCall;  // the repeating call's method
  double period;            // after a first delay of 1 s
  bool tablesInWholeScene;  // count table markers in the whole scene, else under the parent
  bool switchesOnWhenDone;  // activates `dancingspawner` with the last release
};

inline constexpr CustomerSpawnerTraits kCustomerSpawner{
    .releaseCall = "SpawnCustomer",
    .period = 5.0,
    .tablesInWholeScene = true,
    .switchesOnWhenDone = false,
};
inline constexpr CustomerSpawnerTraits kCustomersSpawner{
    .releaseCall = "ScollerCustomer",
    .period = 1.0,
    .tablesInWholeScene = false,
    .switchesOnWhenDone = true,
};

// Prefab is one template (ObjectRef) or a list to pick from at random.
template <class Self, class Prefab, const CustomerSpawnerTraits& P>
class CustomerSpawnerFamily : public ComponentT<Self> {
 public:
  int32_t tablesCount = 0;  // customers still to release, counted before the first frame
  Prefab customerPrefab;
  ObjectRef spawnPos;
  ObjectRef exitTransform;  // handed to every clone
  Ref<SplinePath> path;

  void fields(FieldVisitor& v) override;
  void start() override;

 protected:
  void release();

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

class CustomerSpawner : public CustomerSpawnerFamily<CustomerSpawner, ObjectRef, kCustomerSpawner> {
 public:
  static constexpr const char* kTypeName = "CustomerSpawner";
  static void methods(MethodTable<CustomerSpawner>& m) { m("SpawnCustomer", &CustomerSpawner::SpawnCustomer); }
  void SpawnCustomer() { release(); }
};

class CustomersSpawner : public CustomerSpawnerFamily<CustomersSpawner, std::vector<ObjectRef>, kCustomersSpawner> {
 public:
  static constexpr const char* kTypeName = "CustomersSpawner";
  ObjectRef dancingspawner;  // switched on once every customer is out
  static void methods(MethodTable<CustomersSpawner>& m) { m("ScollerCustomer", &CustomersSpawner::ScollerCustomer); }
  void ScollerCustomer() { release(); }
};

}  // namespace tt
