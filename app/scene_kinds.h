// What a component is to the sim's counters and the autopilot: customers by area, buses by line.
// Looking at every component of a big town several times a second by dynamic_cast is costly; the
// class name of each component is classified once instead.
#pragma once
#include <cstdint>
#include <unordered_map>

namespace tt {
class Component;
}

namespace tt::app {

enum class Kind : uint8_t {
  Other,
  Customer1, Customer2, Customer3,  // bus line passengers
  GameRoomCustomer, LabCustomer, DiscussionCustomer,
  Bus1, Bus2, Bus3,
};

// The area a customer or bus belongs to ("bus line 1", "game room", ...), or nullptr.
const char* areaOf(Kind k);
inline bool isBus(Kind k) { return k == Kind::Bus1 || k == Kind::Bus2 || k == Kind::Bus3; }

class KindCache {
 public:
  Kind of(const Component* c);

 private:
  std::unordered_map<const char*, Kind> byName_;  // keyed by each class's own name pointer
};

}  // namespace tt::app
