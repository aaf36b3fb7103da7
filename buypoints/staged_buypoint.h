// The staged buy point: one floor zone that sells the digital lab's three stages in turn. The
// stage counter in the progress store says how many are bought (0 to 3).
#pragma once
#include <cstdint>
#include <vector>

#include "core/player_zones.h"
#include "core/tags.h"
#include "host/component.h"
#include "host/handles.h"

namespace tt {

class PlayerController;

class Buypoints : public ComponentT<Buypoints>, public SpendZone {
 public:
  static constexpr const char* kTypeName = "Buypoints";
  static constexpr int kFinalStage = 3;

  std::vector<ObjectRef> objecttounlock;  // entry t shown while t stages are bought (0..3)
  std::vector<int32_t> sr_number;         // serial number of each stage (0..3)
  std::vector<int32_t> purchaseAmount;    // owed amount of each payable stage (0..2)
  float animDuration = 0.5f;              // punch-scale duration of a newly shown stage
  int32_t unlockobject = 0;               // number of the stage counter

  void fields(FieldVisitor& v) override {
    v("objecttounlock", objecttounlock);
    v("sr_number", sr_number);
    v("purchaseAmount", purchaseAmount, kPriceRange);
    v("animDuration", animDuration, kDurationRange);
    v("unlockobject", unlockobject);
  }
  static void methods(MethodTable<Buypoints>& m) {
    m("StartSpend", &Buypoints::StartSpend);
    m("StopSpend", &Buypoints::StopSpend);
    m("Spend", &Buypoints::Spend);
    m("UnlockObject", &Buypoints::UnlockObject);
  }

  void start() override;  // restore from the progress store

  const char* zoneTag() const override { return tags::Staged_buypoint; }
  int32_t stillOwed() const override;
  std::vector<Sale> sales() const override;
  void StartSpend() override;
  void StopSpend() override;
  void Spend();
  void UnlockObject();

  // For tests and the debug view.
  float tickInterval() const { return countAnimSpeed; }

 private:
  float countAnimSpeed = 0.1f;
  Ref<PlayerController> _PlayerController;
};

}  // namespace tt
