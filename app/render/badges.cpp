/*
 * Gathers badges in one walk of the scene and two passes after it. Staged prices and lone labels
 * are added during the walk, while labels with active sibling labels are set aside by parent.
 * Hidden upgrade pads follow, and the rows, complete only once the walk is over, are joined last.
 * The list is rebuilt on each call.
 */
#include "app/render/badges.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/render/fills.h"
#include "app/render/hidden_pads.h"
#include "busline/bus_stop.h"
#include "buypoints/staged_buypoint.h"
#include "core/stages.h"
#include "host/frontend.h"
#include "host/object.h"
#include "host/world.h"

namespace tt::app {

namespace {

const FillImage* floorFillAmong(const GameObject& parent) {
  for (int i = 0; i < parent.childCount(); ++i)
    if (const GameObject* c = parent.child(i); c && c->activeInHierarchy())
      if (const FillImage* f = c->getComponent<FillImage>(); f && fillsOnFloor(*c)) return f;
  return nullptr;
}

// A label that shares its object with a fill is left out of the count, so a plain label beside it
// still gets a badge of its own.
int activeLabelsAmong(const GameObject& parent) {
  int n = 0;
  for (int i = 0; i < parent.childCount(); ++i)
    if (const GameObject* c = parent.child(i);
        c && c->activeInHierarchy() && c->getComponent<WorldLabel>() && !c->getComponent<FillImage>())
      ++n;
  return n;
}

// A staged zone's price: the owed amount of the stage in progress, shown while there is one.
void stagedPrice(const GameObject& zone, int32_t owed, std::vector<Badge>& out) {
  if (owed <= 0 || !zone.activeInHierarchy()) return;
  Badge b;
  b.at = zone.position() + Vec3{0, 1.2f, 0};
  b.text = std::to_string(owed);
  b.size = 1.2f;
  b.price = true;
  out.push_back(b);
}

}  // namespace

void collectBadges(const World& world, std::vector<Badge>& out) {
  out.clear();
  // Rows of sibling labels, keyed by their parent, ordered by the labels' local x (the parent may
  // be turned to face the camera, so the screen order is not the scene order).
  std::map<const GameObject*, std::vector<std::pair<float, const WorldLabel*>>> rows;
  world.forEachActiveInScene([&](GameObject& o) {
    // The price hangs over the stop's buy zone, not the stop, so stagedPrice checks that the zone
    // itself is active.
    if (const auto* stop = o.getComponent<BusStops>())
      if (const GameObject* zone = stop->buypoint.get())
        stagedPrice(*zone, owedAt(stop->purchaseAmount, stop->stage(), StagedTraits{BusStops::kFinalStage}), out);
    if (const auto* staged = o.getComponent<Buypoints>())
      stagedPrice(o,
                  owedAt(staged->purchaseAmount, readStage(staged->store(), staged->unlockobject),
                         StagedTraits{Buypoints::kFinalStage}),
                  out);
    const WorldLabel* label = o.getComponent<WorldLabel>();
    if (!label) return true;
    bool withRing = o.getComponent<FillImage>() && !fillsOnFloor(o);
    const GameObject* parent = o.parent();
    // An empty label goes into its row too and is dropped when the row is joined.
    if (!withRing && parent && activeLabelsAmong(*parent) > 1) {
      rows[parent].push_back({o.localPosition().x, label});
      return true;
    }
    if (label->text.empty()) return true;
    Badge b;
    b.at = o.position();
    b.text = label->text;
    b.size = label->size;
    b.overRing = withRing;
    // A floor fill next to the label marks it as a price and supplies the paid share; without one,
    // paid stays at -1.
    if (const FillImage* fill = parent ? floorFillAmong(*parent) : nullptr) {
      b.price = true;
      b.paid = fill->fillAmount();
    }
    out.push_back(b);
    return true;
  });
  std::vector<HiddenPad> pads;
  hiddenUpgradePads(world, pads);
  for (const HiddenPad& pad : pads) {
    Badge b;
    b.at = pad.at + Vec3{0, 0.6f, 0};
    b.text = "next bus";
    b.size = 0.9f;
    out.push_back(b);
  }
  // The map is ordered by parent address, so the order of these badges says nothing about scene
  // order.
  for (auto& [parent, labels] : rows) {
    // Labels "4" at x 1, "2" at -1 and "/" at 0 come out as "2 / 4". Equal x keeps the order of
    // the walk.
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Badge b;
    b.at = parent->position();
    // Starts at 0 so the row takes the size of its largest label with text.
    b.size = 0;
    for (const auto& [x, label] : labels) {
      if (label->text.empty()) continue;
      if (!b.text.empty()) b.text += ' ';
      b.text += label->text;
      b.size = std::max(b.size, label->size);
    }
    if (!b.text.empty()) out.push_back(b);
  }
}

}  // namespace tt::app
