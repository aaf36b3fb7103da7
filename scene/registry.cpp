/*
 * Maps the component names used in scene files to factories, and finds the nearest known name for
 * a misspelt one. The table is built once, on first use, and is read-only from then on. The scene
 * loader looks types up by exact name and falls back on the edit distance for suggestions, while
 * the schema generator walks the whole table in order.
 */
#include "scene/registry.h"

#include <algorithm>

#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/customer.h"
#include "busline/customer_spawner.h"
#include "busline/seats.h"
#include "busline/spawners.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/ambience.h"
#include "core/camera_follow.h"
#include "core/cash_batch.h"
#include "core/counter.h"
#include "core/gamemanager.h"
#include "core/player_controller.h"
#include "core/playermanager.h"
#include "core/startup.h"
#include "core/tags.h"
#include "host/frontend.h"
#include "host/nav.h"
#include "host/physics.h"
#include "host/spline.h"
#include "paperwork/machine.h"
#include "paperwork/table.h"
#include "rooms/digital_lab.h"
#include "rooms/discussion_room.h"
#include "rooms/game_room.h"

namespace tt {

// The static local is initialised on the first call, and the language makes that initialisation
// thread-safe. A component class must be added here before a scene file can name it; its place in
// the list also sets its place in the schema.
const ComponentRegistry& ComponentRegistry::standard() {
  static const ComponentRegistry reg = [] {
    ComponentRegistry r;
    // Engine.
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<RigidBody>();
    r.add<CharacterController>();
    r.add<SplinePath>();
    r.add<SplineFollower>();
    r.add<NavAgent>();
    r.add<Animator>();
    r.add<ScreenLabel>();
    r.add<WorldLabel>();
    r.add<FillImage>();
    r.add<AudioSource>();
    r.add<Joystick>();
    r.add<Visual>();
    r.add<Camera>();
    r.add<GuideSettings>();
    // Player, wallet and counter service.
    r.add<Gamemanager>();
    r.add<PlayerController>();
    r.add<CameraFollow>();
    r.add<Playermanager>();
    r.add<Counter>();
    r.add<CashBatch>();
    r.add<Customer>();
    r.add<Customer2>();
    r.add<Customer3>();
    r.add<Customertable>();
    r.add<CustomerSpawner>();
    r.add<CustomersSpawner>();
    r.add<MyScript>();
    r.add<Audiomanager>();
    r.add<RagDoll>();
    r.add<poses>();
    // Buy points.
    r.add<Simple_Buypoints>();
    r.add<Simple_Buypoints2>();
    r.add<Simple_Buypoints3>();
    r.add<Newworld_buypoint>();
    r.add<Disscusion_buypoints>();
    r.add<Buypoints>();
    r.add<BusStops>();
    r.add<BusStops2>();
    r.add<BusStops3>();
    // Bus lines and paperwork.
    r.add<Bus>();
    r.add<Bus2>();
    r.add<Bus3>();
    r.add<BusSpawner>();
    r.add<Busspawner2>();
    r.add<Busspawner3>();
    r.add<PassengerPawner>();
    r.add<PassengerPawner2>();
    r.add<PassengerPawner3>();
    r.add<PassengerSeats>();
    r.add<Passengerseats2>();
    r.add<Passengerseats3>();
    r.add<Machine>();
    r.add<Paper>();
    r.add<Table>();
    r.add<Tablepaper>();
    // Rooms.
    r.add<customerRoom2>();
    r.add<Customertable2>();
    r.add<CustomersSpawner2>();
    r.add<SpriteChange>();
    r.add<DigitalLab_Spawner>();
    r.add<DigitalLab_counter>();
    r.add<DigitalLab_customer>();
    r.add<DigitalLab_table>();
    r.add<Disscusion_customer>();
    r.add<Disscusion_table>();
    r.add<Disscusion_Sofa>();
    r.add<Disscusion_spawner>();
    return r;
  }();
  return reg;
}

// A linear search that respects case. The pointer leads into the vector, so a later add() to the
// same registry could invalidate it; null means the name is unknown.
const ComponentType* ComponentRegistry::find(std::string_view name) const {
  for (const auto& t : types_)
    if (t.name == name) return &t;
  return nullptr;
}

const std::vector<std::string>& knownTags() { return tags::all(); }

// Counts the insertions, deletions and replacements needed to turn one name into the other,
// ignoring case. Two rows are enough, since each cell looks only at its left, upper and upper-left
// neighbours. "Buss" against "bus" gives 1.
static size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = std::tolower(a[i - 1]) == std::tolower(b[j - 1]) ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
    }
    // After the swap the finished row is `prev`, which is why the result is read from there. With
    // an empty `a` the loop never runs and the answer is the length of `b`.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// The strict comparison lets the first of several equally close candidates win. Without candidates
// the distance stays at SIZE_MAX and the result is "".
std::string nearestName(std::string_view name, const std::vector<std::string>& candidates) {
  std::string best;
  size_t bestDist = SIZE_MAX;
  for (const auto& c : candidates) {
    size_t d = editDistance(name, c);
    if (d < bestDist) {
      bestDist = d;
      best = c;
    }
  }
  // Close enough to be a slip of the keyboard, not a different word.
  size_t limit = std::max<size_t>(2, std::min(name.size(), best.size()) / 3);
  // The limit is a third of the shorter name, but at least 2: "positon" and "position" differ by 1
  // with a limit of 2, so the suggestion is made. Distance 0 still counts, as it covers names that
  // differ only in case, such as "boxcollider".
  return bestDist <= limit && bestDist > 0 ? best : (bestDist == 0 ? best : "");
}

}  // namespace tt
