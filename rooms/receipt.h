// The receipt hand-over at a room's counter, shared by the game room and the discussion room.
#pragma once
#include <functional>

#include "host/object.h"

namespace tt {

// One receipt attempt by `customer` at the counter volume `counterVolume`: false while the player
// is not at the counter. Otherwise the counter prints a receipt, the oldest waiting receipt jumps
// into the customer's hands (its first child) in 0.5 s and is removed, and then `landed` runs.
bool handOverReceipt(GameObject& counterVolume, GameObject& customer, std::function<void()> landed);

}  // namespace tt
