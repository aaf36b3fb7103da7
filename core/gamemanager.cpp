/*
 * Registers itself as the world's single Gamemanager, then copies the stored wallet to the label
 * and `total_score` each frame.
 */
#include "core/gamemanager.h"

#include <string>

#include "host/store.h"
#include "host/world.h"

namespace tt {

void Gamemanager::awake() { world().registerSingleInstance(*this); }

void Gamemanager::update() {
  int32_t wallet = store().getInt(kWalletKey, 0);
  if (auto* label = total_dollar.get()) label->text = std::to_string(wallet);
  total_score = store().getInt(kWalletKey, 0);
}

}  // namespace tt
