#include "core/stages.h"

#include <algorithm>

#include "core/player_controller.h"
#include "core/save_keys.h"
#include "core/spending.h"
#include "host/store.h"

namespace tt {

namespace {
bool payable(const std::vector<int32_t>& list, int32_t t, const StagedTraits& traits) {
  return t >= 0 && t < traits.finalStage && size_t(t) < list.size();
}
bool covered(const std::vector<int32_t>& list, int32_t t) { return t >= 0 && size_t(t) < list.size(); }
}  // namespace

int32_t readStage(const Store& store, int32_t unlockobject) { return store.getInt(stageCounterKey(unlockobject), 0); }

int32_t readStage(const Store& store, const StagedTraits& traits, int32_t unlockobject) {
  int32_t t = readStage(store, unlockobject);
  return traits.clampsCounter ? std::clamp(t, 0, traits.finalStage) : t;
}

float stagedTickInterval(float current, int32_t owed) {
  if (owed > 500) return 0.0001f;
  if (owed > 100) return 0.0005f;
  return current;
}

int32_t owedAt(const std::vector<int32_t>& purchaseAmount, int32_t t, const StagedTraits& traits) {
  return payable(purchaseAmount, t, traits) ? purchaseAmount[size_t(t)] : 0;
}

std::vector<Sale> stagedSales(const StagedTraits& traits, const char* word, int32_t unlockobject,
                              const std::vector<int32_t>& sr_number, const std::vector<int32_t>& purchaseAmount) {
  // Stages are told apart by the stage counter, not by their unlocked flags: a scene may give
  // several stages one serial number.
  std::vector<Sale> out;
  for (int s = 1; s <= traits.finalStage; ++s) {
    size_t t = size_t(s - 1);
    int32_t price = t < purchaseAmount.size() ? purchaseAmount[t] : 0;
    std::string owedKey = t < sr_number.size() ? purchaseAmountKey(sr_number[t]) : "";
    out.push_back(
        {std::string(word) + " " + std::to_string(s), stageCounterKey(unlockobject), s, owedKey, price, price});
  }
  return out;
}

int32_t storedOwed(const Store& store, const StagedTraits& traits, int32_t unlockobject,
                   const std::vector<int32_t>& sr_number, const std::vector<int32_t>& purchaseAmount) {
  int32_t t = readStage(store, unlockobject);
  if (!payable(purchaseAmount, t, traits) || !covered(sr_number, t)) return 0;
  return store.getInt(purchaseAmountKey(sr_number[size_t(t)]), purchaseAmount[size_t(t)]);
}

bool restoreStage(const Store& store, const StagedTraits& traits, int32_t unlockobject,
                  const std::vector<int32_t>& sr_number, std::vector<int32_t>& purchaseAmount) {
  int32_t t = readStage(store, traits, unlockobject);
  if (payable(purchaseAmount, t, traits) && covered(sr_number, t)) {
    int32_t& owed = purchaseAmount[size_t(t)];
    owed = store.getInt(purchaseAmountKey(sr_number[size_t(t)]), owed);
  }
  // The flag of a paid stage is stored under that stage's number, not the next one's; testing
  // only the stored stage's flag would hide a bought stage after a restart.
  if (traits.restoreShowsBoughtStage && t > 0) return true;
  return covered(sr_number, t) && store.hasKey(unlockedKey(sr_number[size_t(t)]));
}

int32_t payStageTick(Store& store, const StagedTraits& traits, int32_t unlockobject,
                     const std::vector<int32_t>& sr_number, std::vector<int32_t>& purchaseAmount,
                     PlayerController* player) {
  int32_t s = readStage(store, traits, unlockobject);
  // Past the last stage (or beyond the data) there is nothing to pay and nothing is charged.
  if (!payable(purchaseAmount, s, traits) || !covered(sr_number, s)) return -1;
  int32_t& owed = purchaseAmount[size_t(s)];
  owed -= 1;
  // An owed amount below 0 only comes from a price of 0 or less; such a stage takes no money.
  if (owed >= 0) chargeOneUnit(store);
  store.setInt(purchaseAmountKey(sr_number[size_t(s)]), owed);
  if (owed != 0) return -1;

  if (player) player->LeftPos();
  store.setString(unlockedKey(sr_number[size_t(s)]), kUnlockedValue);
  store.setInt(stageCounterKey(unlockobject), s + 1);
  int32_t next = s + 1;
  if (payable(purchaseAmount, next, traits) && covered(sr_number, next))
    store.setInt(purchaseAmountKey(sr_number[size_t(next)]), purchaseAmount[size_t(next)]);
  return s;
}

}  // namespace tt
