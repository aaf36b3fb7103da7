// What a component is to the sim's counters and the autopilot: customers by area, buses by line.
// Looking at every component of a big town several times a second by dynamic_cast is costly; the
// class of each component is classified once instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace tt {
class Component;
}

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
  Kind of(const Component* c) { return c ? entryOf(*c).kind : Kind::Other; }
  // Whether the component takes the player's money while the player stands on its zone.
  bool isSpendZone(const Component& c) { return entryOf(c).spendZone; }

 private:
  // Keyed by each component's own class, open addressing: asked for every component of the
  // town several times a second.
  struct Entry {
    const std::type_info* cls = nullptr;
    Kind kind = Kind::Other;
    bool spendZone = false;
  };
  std::vector<Entry> table_ = std::vector<Entry>(256);
  size_t used_ = 0;
  Entry& slotOf(const std::type_info* cls);
  const Entry& entryOf(const Component& c);
};

}  // namespace tt::app
