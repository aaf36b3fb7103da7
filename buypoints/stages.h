// What the staged buy point and the bus stop share: the stage counter, the tick interval rule,
// the restore of the current stage and the paying part of a tick (up to the store writes of a
// completed stage). What a completed stage shows or sets off stays with each class.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tt {

class Store;
class PlayerController;

struct StagedTraits {
  int32_t finalStage;  // counter value once every stage is bought; stages 0..finalStage-1 are payable
  // A stored counter outside 0..finalStage (a save from elsewhere, or edited) reads as the nearest
  // value in range, so the zone and whatever follows its counter keep working.
  bool clampsCounter = false;
  // The restore shows the stage reached whenever some stage was bought, not only when the stored
  // stage's own unlocked flag exists.
  bool restoreShowsBoughtStage = true;
};

std::string stageCounterKey(int32_t unlockobject);  // "Currentobject" + number
int32_t readStage(const Store& store, int32_t unlockobject);  // as stored, 0 while absent
// As stored, clamped into 0..finalStage where the traits say so.
int32_t readStage(const Store& store, const StagedTraits& traits, int32_t unlockobject);

// Tick interval for an owed amount: above 500 0.0001 s, above 100 0.0005 s, else unchanged. It is
// never raised again, so a later visit keeps a lowered interval.
float stagedTickInterval(float current, int32_t owed);
// Owed amount of stage t, or 0 when t is not a payable stage the data covers.
int32_t owedAt(const std::vector<int32_t>& purchaseAmount, int32_t t, const StagedTraits& traits);

// Before the first frame: the stored owed amount of the current stage replaces the scene price.
// Returns whether the stage reached should be shown now: the stored stage's unlocked flag exists,
// or (where the traits say so) some stage was bought.
bool restoreStage(const Store& store, const StagedTraits& traits, int32_t unlockobject,
                  const std::vector<int32_t>& sr_number, std::vector<int32_t>& purchaseAmount);

// One tick up to the store writes of a completion: lower the owed amount, charge the wallet, store
// the owed amount; on reaching 0 move the player aside, store the flag, the counter and the next
// stage's owed amount. Returns the stage paid off by this tick, or -1. The caller has checked the
// wallet mirror.
int32_t payStageTick(Store& store, const StagedTraits& traits, int32_t unlockobject,
                     const std::vector<int32_t>& sr_number, std::vector<int32_t>& purchaseAmount,
                     PlayerController* player);

}  // namespace tt
