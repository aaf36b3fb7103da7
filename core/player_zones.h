// What the player's trigger contacts talk to, without knowing the buy point kinds or the bus
// stops behind them: a spend zone takes money while the player stands on it, a waiting spot
// tells its owner the player is there.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/object.h"

namespace tt {

// One thing a spend zone sells, as the save records it (for the sim's books and tools).
struct Sale {
  std::string label;       // "" for a single purchase, else which stage ("stage 2", "upgrade 1")
  std::string key;         // single: its unlocked flag; staged: its stage counter
  int stage = 0;           // staged: the counter value this purchase reaches (1..)
  std::string owedKey;     // where its owed amount is stored while it is being paid
  int32_t scenePrice = 0;  // the owed amount when nothing is paid
  int64_t price = 0;       // what buying it takes from the wallet
};

class SpendZone {
 public:
  // The tag of the zone the player stands on to pay into this one.
  virtual const char* zoneTag() const = 0;
  // True when that zone is a child of this object (a bus stop's), false when it is the object.
  virtual bool zoneIsChild() const { return false; }
  virtual void StartSpend() = 0;
  virtual void StopSpend() = 0;
  // What the current purchase still asks, 0 once everything here is bought.
  virtual int32_t stillOwed() const = 0;
  // Everything sold here, read before the first frame (while owed amounts are the scene's prices).
  virtual std::vector<Sale> sales() const = 0;

 protected:
  ~SpendZone() = default;
};

class WaitingSpot {
 public:
  // The tag of the spot, a child of this object, where the player stands.
  virtual const char* spotTag() const = 0;
  virtual void setPlayerPresent(bool present) = 0;

 protected:
  ~WaitingSpot() = default;
};

// What the player pays into by standing on `zone`, or null. Kinds only answer to their own
// zone tag, so a zone with the wrong tag takes nothing.
SpendZone* taggedSpendZoneAt(const GameObject& zone);  // the same for a zone with some tag
inline SpendZone* spendZoneAt(const GameObject& zone) {
  // Most objects have no tag and each look at the town asks every object: answered in line.
  if (std::string_view(zone.tag) == kUntagged) return nullptr;
  return taggedSpendZoneAt(zone);
}
// Whose waiting spot `spot` is, or null.
WaitingSpot* waitingSpotAt(const GameObject& spot);
// The owner of a waiting spot on `o` itself (a bus stop), or null.
WaitingSpot* waitingSpotOf(const GameObject& o);

}  // namespace tt
