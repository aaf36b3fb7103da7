/*
 * Tests and charges the wallet, relying on the stored amount rather than the mirrored score alone.
 */
#include "buypoints/spending.h"

#include "core/gamemanager.h"
#include "host/store.h"
#include "host/world.h"

namespace tt {

bool walletMirrorShowsMoney(const World& world) {
  Gamemanager* gm = world.singleInstance<Gamemanager>();
  return gm && gm->total_score >= 1;
}

bool tickFindsMoney(const World& world, const Store& store) {
  return walletMirrorShowsMoney(world) && store.getInt(kWalletKey, 0) >= 1;
}

bool chargeOneUnit(Store& store) {
  int32_t wallet = store.getInt(kWalletKey, 0);
  // A wallet of 1 drops to 0; the next call returns false and writes nothing.
  if (wallet < 1) return false;
  store.setInt(kWalletKey, wallet - 1);
  return true;
}

}  // namespace tt
