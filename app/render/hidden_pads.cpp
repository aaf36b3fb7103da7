/*
 * Rebuilds the list of upgrade zones that are hidden although their stop still has something
 * owing.
 */
#include "app/render/hidden_pads.h"

#include "busline/bus_stop.h"
#include "core/stages.h"
#include "host/object.h"
#include "host/physics.h"
#include "host/world.h"

namespace tt::app {

void hiddenUpgradePads(const World& world, std::vector<HiddenPad>& out) {
  out.clear();
  world.forEachActiveInScene([&](GameObject& o) {
    const auto* stop = o.getComponent<BusStops>();
    const GameObject* zone = stop ? stop->buypoint.get() : nullptr;
    if (!zone || zone->activeInHierarchy()) return true;
    // A stop with nothing left to pay gets no outline.
    if (owedAt(stop->purchaseAmount, stop->stage(), StagedTraits{BusStops::kFinalStage}) <= 0) return true;
    HiddenPad pad;
    pad.at = zone->position();
    if (const auto* box = zone->getComponent<BoxCollider>()) {
      // Collider size is local, so it is scaled first: size 2 at scale 1.5 gives a half extent of
      // 1.5. Without a box the default of 1 stays.
      Vec3 s = scale(box->size(), zone->lossyScale());
      pad.halfX = s.x * 0.5f, pad.halfZ = s.z * 0.5f;
    }
    out.push_back(pad);
    return true;
  });
}

}  // namespace tt::app
