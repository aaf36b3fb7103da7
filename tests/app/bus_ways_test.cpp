// Buses and fares in the town the autopilot grows, watched every few frames: a bus never drives
// over grass, once parked it faces along its lay-by, it leaves eastwards along the road, and a
// line passenger's fare lands on the pay spot, clear of where the next passenger will wait; and no
// money lies on the floor for long.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/sim_run.h"
#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "core/tags.h"
#include "host/object.h"
#include "host/visual.h"
#include "host/world.h"

using namespace tt;
using namespace tt::app;

namespace {

const std::string kTown = TT_SOURCE_DIR "/scenes/town.json";

struct Rect {
  float x0, x1, z0, z1;
  bool contains(Vec3 p, float slack) const {
    return p.x >= x0 - slack && p.x <= x1 + slack && p.z >= z0 - slack && p.z <= z1 + slack;
  }
};

// Every road and lay-by shown now (a line's roads show once it is bought, before its first bus).
std::vector<Rect> roads(const World& w) {
  std::vector<Rect> out;
  w.forEachActiveInScene([&](GameObject& o) {
    if (Visual* v = o.getComponent<Visual>(); v && v->kind == kinds::Road) {
      Vec3 c = o.position();
      out.push_back({c.x - v->size.x / 2, c.x + v->size.x / 2, c.z - v->size.z / 2, c.z + v->size.z / 2});
    }
    return true;
  });
  return out;
}

float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct Watched {
  Vec3 last;
  double stoppedSince = -1;
  bool leaving = false;
};

// What one bus of any line shows this frame.
struct BusNow {
  GameObject* object;
  bool moving;
  bool leaving;  // past its stop's pull-out volume, heading for the road's end
  std::string line;
};

template <class B>
void collect(World& w, const char* line, std::vector<BusNow>& out) {
  for (B* b : w.findAllInScene<B>())
    if (b->reservedStop()) out.push_back({&b->gameObject(), b->move, b->targetwaypointindex >= 3, line});
}

TEST(TownBuses, ParkAlongTheirLayByLeaveEastAlongTheRoadAndFaresLandOffTheWaitingSpot) {
  SimRun run({kTown, 1, true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  World& w = run.world();
  ASSERT_FALSE(roads(w).empty());

  std::map<uint64_t, Watched> buses;
  std::map<std::string, int> parkedLooks;  // by line: looks at a bus standing still 2.5 s or more
  std::set<uint64_t> left, fares;
  struct Fault {
    int count = 0;
    std::string first;
  } offRoad, askew, westward, fareOff;
  auto fault = [&](Fault& f, const std::string& what) {
    if (f.count++ == 0) f.first = what + " at " + std::to_string(run.time()) + " s";
  };

  // Line 3's second stop opens at about 1420 s; then every line has had buses come and go.
  for (int frame = 0; run.time() < 1900; ++frame) {
    run.frame();
    if (frame % 6) continue;
    const std::vector<Rect> paved = roads(w);
    std::vector<BusNow> now;
    collect<Bus>(w, "line 1", now);
    collect<Bus2>(w, "line 2", now);
    collect<Bus3>(w, "line 3", now);
    for (const BusNow& b : now) {
      Vec3 p = b.object->position();
      auto [it, fresh] = buses.try_emplace(b.object->id().key(), Watched{p, -1, b.leaving});
      Watched& seen = it->second;
      bool onRoad = false;
      for (const Rect& r : paved) onRoad = onRoad || r.contains(p, 0.3f);
      if (!onRoad) fault(offRoad, b.line + " bus on the grass at " + std::to_string(p.x) + ", " + std::to_string(p.z));
      if (!b.moving) {
        if (seen.stoppedSince < 0) seen.stoppedSince = run.time();
        // The heading settles within its two-second turn after the bus stops.
        if (run.time() - seen.stoppedSince >= 2.5) {
          ++parkedLooks[b.line];
          float yaw = b.object->rotation().yawDegrees();
          if (std::fabs(std::remainder(yaw - 90.0f, 360.0f)) > 1.5f)
            fault(askew, b.line + " bus parked facing " + std::to_string(yaw) + " degrees");
        }
      } else {
        seen.stoppedSince = -1;
      }
      // (It backs up westwards until the frame it touches its pull-out volume.)
      if (b.leaving && seen.leaving && !fresh) {
        left.insert(it->first);
        if (p.x < seen.last.x - 1e-3f) fault(westward, b.line + " bus leaving westwards");
      }
      seen.last = p;
      seen.leaving = b.leaving;
    }

    // A fare seen as it appears: its items start where they land, give or take their spread.
    w.forEachActiveInScene([&](GameObject& o) {
      if (o.name.rfind("FarePile", 0) != 0 || !fares.insert(o.id().key()).second) return true;
      GameObject* stop = nullptr;
      w.forEachActiveInScene([&](GameObject& s) {
        if (s.tag == tags::Busstoppos &&
            (!stop || flatDistance(s.position(), o.position()) < flatDistance(stop->position(), o.position())))
          stop = &s;
        return true;
      });
      GameObject* spot = nullptr;
      for (int i = 0; stop && i < stop->childCount(); ++i)
        if (stop->child(i)->name == "PlayerSpot") spot = stop->child(i);
      if (!spot) return true;
      for (int i = 0; i < o.childCount(); ++i) {
        Vec3 item = o.child(i)->position();
        if (flatDistance(item, spot->position()) > 0.9f || flatDistance(item, o.position()) < 1.5f)
          fault(fareOff, "fare item at " + std::to_string(item.x) + ", " + std::to_string(item.z));
      }
      return true;
    });
  }

  for (const Fault* f : {&offRoad, &askew, &westward, &fareOff}) EXPECT_EQ(f->count, 0) << f->first;
  for (const char* line : {"line 1", "line 2", "line 3"}) EXPECT_GT(parkedLooks[line], 10) << line;
  EXPECT_GT(left.size(), 20u);
  EXPECT_GT(fares.size(), 50u);
}

// The lab pays onto its floor with nobody serving there; while the counters keep the autopilot
// busy, that money must still be fetched before it piles up (it once lay for most of an hour, and
// a cash pile dropped by a game-room table as long).
TEST(TownMoney, NothingLiesOnTheFloorForOverTenMinutesOnceTheTownIsOpen) {
  SimRun run({kTown, 1, true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  World& w = run.world();
  std::map<uint64_t, double> since;  // money item -> first seen
  double oldest = 0;
  std::string where;
  for (int frame = 0; run.time() < 3 * 3600; ++frame) {
    run.frame();
    if (frame % 60) continue;
    std::map<uint64_t, double> now;
    w.forEachActiveInScene([&](GameObject& o) {
      if (o.tag != tags::Money) return true;
      auto it = since.find(o.id().key());
      double first = it != since.end() ? it->second : run.time();
      now[o.id().key()] = first;
      if (run.time() > 1800 && run.time() - first > oldest) {
        oldest = run.time() - first;
        where = std::to_string(o.position().x) + ", " + std::to_string(o.position().z) + " at " +
                std::to_string(run.time()) + " s";
      }
      return true;
    });
    since.swap(now);
  }
  EXPECT_LT(oldest, 600.0) << "money at " << where;
}

}  // namespace
