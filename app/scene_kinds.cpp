/*
 * Maps component classes to kinds by their type name and remembers the answer in a hash table
 * keyed by type_info. A lookup that finds an empty slot calls classify(), which fills it, so the
 * string compares and the dynamic_cast run once per class.
 */
#include "app/scene_kinds.h"

#include <cstring>

#include "core/player_zones.h"
#include "host/component.h"

namespace tt::app {

const char* areaOf(Kind k) {
  switch (k) {
    case Kind::Customer1:
    case Kind::Bus1: return "bus line 1";
    case Kind::Customer2:
    case Kind::Bus2: return "bus line 2";
    case Kind::Customer3:
    case Kind::Bus3: return "bus line 3";
    case Kind::GameRoomCustomer: return "game room";
    case Kind::LabCustomer: return "digital lab";
    case Kind::DiscussionCustomer: return "discussion room";
    case Kind::Other: break;
  }
  return nullptr;
}

const KindCache::Traits& KindCache::classify(const Component& c) {
  const std::type_info* cls = &typeid(c);
  static const struct {
    const char* name;
    Kind kind;
  } kKnown[] = {
      {"Customer", Kind::Customer1},
      {"Customer2", Kind::Customer2},
      {"Customer3", Kind::Customer3},
      {"customerRoom2", Kind::GameRoomCustomer},
      {"DigitalLab_customer", Kind::LabCustomer},
      {"Disscusion_customer", Kind::DiscussionCustomer},
      {"Bus", Kind::Bus1},
      {"Bus2", Kind::Bus2},
      {"Bus3", Kind::Bus3},
  };
  Kind k = Kind::Other;
  for (const auto& known : kKnown)
    if (std::strcmp(known.name, c.typeName()) == 0) k = known.kind;
  // Every component of a class answers alike, so the first one met speaks for its class.
  bool spendZone = dynamic_cast<const SpendZone*>(&c) != nullptr;
  slotOf(cls) = {cls, {k, spendZone}};
  // Free slots are what ends the probing in slotOf(). The 129th class doubles the 256 slots to
  // 512; sizes must stay powers of two for the mask to work.
  if (++used_ * 2 > table_.size()) {  // keep it at most half full
    std::vector<Entry> old(table_.size() * 2);
    old.swap(table_);
    for (const Entry& o : old)
      if (o.cls) slotOf(o.cls) = o;
  }
  // Looked up again because growing moves the entries; references returned earlier are invalid
  // after that too.
  return slotOf(cls).traits;
}

}  // namespace tt::app
