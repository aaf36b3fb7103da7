// What a component is to the sim's counters and the autopilot: customers by area, buses by line.
// Looking at every component of a big town several times a second by dynamic_cast is costly; the
// class of each component is classified once instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "host/component.h"

namespace tt::app {

enum class Kind : uint8_t {
  Other,
  Customer1,
  Customer2,
  Customer3,  // bus line passengers
  GameRoomCustomer,
  LabCustomer,
  DiscussionCustomer,
  Bus1,
  Bus2,
  Bus3,
};

// The area a customer or bus belongs to ("bus line 1", "game room", ...), or nullptr.
const char* areaOf(Kind k);
inline bool isBus(Kind k) { return k == Kind::Bus1 || k == Kind::Bus2 || k == Kind::Bus3; }

class KindCache {
 public:
  struct Traits {
    Kind kind = Kind::Other;
    bool spendZone = false;  // takes the player's money while the player stands on its zone
  };
  const Traits& traitsOf(const Component& c) {
    const Entry& e = slotOf(&typeid(c));
    return e.cls ? e.traits : classify(c);
  }
  Kind of(const Component* c) { return c ? traitsOf(*c).kind : Kind::Other; }

 private:
  // Keyed by each component's own class, open addressing: asked for every component of the
  // town several times a second.
  struct Entry {
    const std::type_info* cls = nullptr;
    Traits traits;
  };
  std::vector<Entry> table_ = std::vector<Entry>(256);
  size_t used_ = 0;
  Entry& slotOf(const std::type_info* cls) {
    size_t mask = table_.size() - 1;
    size_t i = size_t((uintptr_t(cls) >> 3) * 0x9E3779B97F4A7C15ull >> 40) & mask;
    while (table_[i].cls && table_[i].cls != cls) i = (i + 1) & mask;
    return table_[i];
  }
  const Traits& classify(const Component& c);
};

}  // namespace tt::app
