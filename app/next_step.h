// What there is to do in the town, read from the game state the way a player reads the screen:
// who waits at which counter or stop, where money lies, what each buy point still asks. The
// autopilot plans on this view; the on-screen guide names one next step from it.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/scene_kinds.h"
#include "host/handles.h"
#include "host/math.h"

namespace tt {
class World;
class SpendZone;
}  // namespace tt

namespace tt::app {

enum class StepKind { None, Counter, Stop, Money, Buy };

// A place worth going to.
struct Place {
  StepKind kind = StepKind::None;
  ObjectId id;                // the counter, stop, money item or buy zone
  Vec3 spot;                  // where to stand (the middle of the zone that counts)
  int waiting = 0;            // customers waiting there (counters, stops), the queue close behind included
  int owed = 0;               // buy points: what is still to pay
  std::vector<uint64_t> who;  // the waiting customers (ObjectId::key)
};

struct TownView {
  std::vector<Place> places;     // in scene order: counters and stops as their first customer is met
  std::vector<uint64_t> queued;  // customers on their way to a counter or stop, counted or not
};

class TownReader {
 public:
  explicit TownReader(const World& world) : world_(world) {}
  // Looks at the whole scene once.
  TownView look();

 private:
  // What a walk of the scene met, in its order, kept while the tree, the active flags and the
  // components stay as they were (most looks come before anything is added, moved or switched):
  // a look then reads only these, and reads them exactly as the walk would.
  struct Met {
    ObjectId object;
    uint32_t zonesBegin, zonesEnd;          // its own spend zones in metZones_
    int32_t parentMet;                      // its parent's entry when that carries spend zones, else -1
    uint32_t customersBegin, customersEnd;  // its customer components in metCustomers_
  };
  struct MetZone {
    ComponentId id;
    SpendZone* zone;  // what id resolves to while it lives
  };
  struct MetCustomer {
    ComponentId id;
    Kind kind;
  };
  void walkScene();
  bool readMet(TownView& view);  // false when an object met is gone (the walk is then out of date)
  SpendZone* spendZoneFor(const GameObject& o, const Met& m) const;  // spendZoneAt(o), from what the walk met

  const World& world_;
  KindCache kinds_;
  uint64_t metTree_ = 0, metActive_ = 0, metListeners_ = 0;  // the world's versions at the walk
  std::vector<Met> met_;
  std::vector<MetZone> metZones_;
  std::vector<MetCustomer> metCustomers_;
  uint32_t walks_ = 0;
  std::vector<uint32_t> walkOfSlot_, metOfSlot_;  // by object slot: the walk that met it, and its entry
};

// The one step a newcomer should take next, in this order: the nearest counter where customers
// wait to be served; the nearest stop where a passenger waits to pay; the nearest money on the
// floor; the cheapest buy point the wallet pays off now (a newcomer sinking money into one it
// cannot finish would wait longer for the first purchase); otherwise the nearest counter, where
// customers will come.
// `counters` are the places customers are served at (for the last case); may be empty.
struct Step {
  StepKind kind = StepKind::None;
  ObjectId id;
  Vec3 spot;
};
Step nextStep(const TownView& view, int32_t wallet, Vec3 player, const std::vector<Place>& counters = {});

// Tags of the floor zones that answer the player: counters' service zones, stops' pay spots and
// buy points.
bool isZoneTag(std::string_view tag);

// Every service zone of a counter in the scene, waiting or not (the guide's fallback).
std::vector<Place> counterZones(const World& world);
// Every zone painted on the floor that answers the player (see isZoneTag), with its kind; the
// id is the zone's own object.
std::vector<Place> floorZones(const World& world);

}  // namespace tt::app
