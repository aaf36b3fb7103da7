#include "buypoints/spending.h"

#include "core/gamemanager.h"
#include "host/store.h"

namespace tt {

bool walletMirrorShowsMoney() {
  Gamemanager* gm = Gamemanager::inst.get();
  return gm && gm->total_score >= 1;
}

bool tickFindsMoney(const Store& store) {
  return walletMirrorShowsMoney() && store.getInt(kWalletKey, 0) >= 1;
}

bool chargeOneUnit(Store& store) {
  int32_t wallet = store.getInt(kWalletKey, 0);
  if (wallet < 1) return false;
  store.setInt(kWalletKey, wallet - 1);
  return true;
}

}  // namespace tt
