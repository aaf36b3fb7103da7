/*
 * Finds the spend zone or waiting spot behind an object the player touches, by asking the
 * components on it or on its parent and matching tags. The first match wins and no match gives
 * null.
 */
#include "core/player_zones.h"

#include <string_view>

#include "host/object.h"
#include "host/world.h"

namespace tt {

namespace {
// The interfaces are not components, so they are found by asking each component in turn.
template <class T, class Fits>
T* firstOn(const GameObject& o, Fits fits) {
  for (ComponentId cid : o.componentIds())
    if (T* t = interfaceCast<T>(o.world().get(cid)); t && fits(*t)) return t;
  return nullptr;
}
}  // namespace

SpendZone* taggedSpendZoneAt(const GameObject& zone) {
  if (auto* s = firstOn<SpendZone>(zone, [&](SpendZone& s) { return !s.zoneIsChild() && zone.tag == s.zoneTag(); }))
    return s;
  // Reached only when nothing on the zone itself matched. The parent's components count only if
  // they declare their zone a child, so a parent that is its own zone is not paid through a child.
  GameObject* parent = zone.parent();
  if (!parent) return nullptr;
  return firstOn<SpendZone>(*parent, [&](SpendZone& s) { return s.zoneIsChild() && zone.tag == s.zoneTag(); });
}

WaitingSpot* waitingSpotAt(const GameObject& spot) {
  GameObject* parent = spot.parent();
  if (!parent || spot.tag == kUntagged) return nullptr;
  return firstOn<WaitingSpot>(*parent, [&](WaitingSpot& w) { return spot.tag == w.spotTag(); });
}

WaitingSpot* waitingSpotOf(const GameObject& o) {
  return firstOn<WaitingSpot>(o, [](WaitingSpot&) { return true; });
}

}  // namespace tt
