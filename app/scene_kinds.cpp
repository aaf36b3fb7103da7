#include "app/scene_kinds.h"

#include <cstring>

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

KindCache::Entry& KindCache::slotOf(const char* name) {
  size_t mask = table_.size() - 1;
  size_t i = size_t((uintptr_t(name) >> 3) * 0x9E3779B97F4A7C15ull >> 40) & mask;
  while (table_[i].name && table_[i].name != name) i = (i + 1) & mask;
  return table_[i];
}

Kind KindCache::of(const Component* c) {
  if (!c) return Kind::Other;
  const char* name = c->typeName();
  Entry& e = slotOf(name);
  if (e.name) return e.kind;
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
    if (std::strcmp(known.name, name) == 0) k = known.kind;
  e = {name, k};
  if (++used_ * 2 > table_.size()) {  // keep it at most half full
    std::vector<Entry> old(table_.size() * 2);
    old.swap(table_);
    for (const Entry& o : old)
      if (o.name) slotOf(o.name) = o;
  }
  return k;
}

}  // namespace tt::app
