// What every buy point kind does with the wallet on a tick: the guard and the one-unit charge.
// The mirror lags the store by up to a frame, and many ticks can run in one frame, so the guard
// tests the stored wallet as well: a tick that finds it empty changes nothing, or a price would
// fall by more than was paid.
#pragma once
#include <cstdint>

namespace tt {

class Store;
class World;

// True when the wallet mirror of the world's registered Gamemanager shows at least 1 (false with none).
bool walletMirrorShowsMoney(const World& world);
// The guard at the top of every tick: the mirror shows money and the stored wallet holds at least 1.
bool tickFindsMoney(const World& world, const Store& store);
// Takes 1 from the stored wallet if it holds at least 1; returns whether it did.
bool chargeOneUnit(Store& store);

}  // namespace tt
