// What every buy point kind does with the wallet on a tick: the mirror guard and the one-unit
// charge. The mirror lags the store by up to a frame, so the store is tested again before a charge.
#pragma once
#include <cstdint>

namespace tt {

class Store;
class World;

// True when the wallet mirror of the world's registered Gamemanager shows at least 1 (false with none).
bool walletMirrorShowsMoney(const World& world);
// Takes 1 from the stored wallet if it holds at least 1; returns whether it did.
bool chargeOneUnit(Store& store);

}  // namespace tt
