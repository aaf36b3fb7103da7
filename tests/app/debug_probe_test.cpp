#include <gtest/gtest.h>
#include <cstdio>
#include "app/autopilot.h"
#include "app/sim_run.h"
#include "core/playermanager.h"
#include "host/object.h"
using namespace tt;
using namespace tt::app;
TEST(DebugProbe, Goals) {
  const char* scene = getenv("PROBE_SCENE");
  SimRun run({scene ? scene : TT_SOURCE_DIR "/tests/app/data/one_line.json", 1, true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  std::string last;
  double secs = getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 300;
  run.run(secs, [&] {
    std::string g = run.autopilot()->goalText();
    if (g != last) {
      Vec3 p = Playermanager::inst->gameObject().position();
      std::printf("%7.2f %-22s wallet %5d at (%.1f, %.1f)\n", run.time(), g.c_str(), run.wallet(), p.x, p.z);
      last = g;
    }
  });
}
#include "core/customer.h"
#include "busline/bus.h"
#include "buypoints/bus_stop.h"
#include "host/spline.h"
TEST(DebugProbe, Dump) {
  const char* scene = getenv("PROBE_SCENE");
  SimRun run({scene ? scene : TT_SOURCE_DIR "/tests/app/data/one_line.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  double secs = getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 300;
  run.run(secs);
  World& w = run.world();
  for (Customer* c : w.findAllInScene<Customer>()) {
    Vec3 p = c->gameObject().position();
    auto* f = c->getComponent<SplineFollower>();
    std::printf("cust cs=%d counter=%d stop=%d seatwait=%d follower=%d speed=%.1f pos=(%.1f,%.1f)\n", int(c->cs), bool(c->counterother),
                bool(c->Busstopposother), c->waitingForSeat(), f != nullptr, f ? f->followSpeed : -1.f, p.x, p.z);
  }
  for (Bus* b : w.findAllInScene<Bus>()) {
    Vec3 p = b->gameObject().position();
    std::printf("bus counter=%d seats=%d full=%d number=%d pos=(%.1f,%.1f) stop=%p\n", b->counter, b->passengersseats, b->busfull, b->number, p.x, p.z, (void*)b->reservedStop());
  }
  std::printf("money %d\n", (int)run.stats().collected);
}
TEST(DebugProbe, Buses) {
  SimRun run({TT_SOURCE_DIR "/tests/app/data/one_line.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  run.onPurchase = [&](const Purchase& p) { std::printf("%6.1f PURCHASE %s\n", p.time, p.what.c_str()); };
  std::string last;
  run.run(200, [&] {
    std::string s;
    char buf[200];
    for (Bus* b : w.findAllInScene<Bus>()) {
      Vec3 p = b->gameObject().position();
      std::snprintf(buf, sizeof buf, "[bus %u c=%d/%d full=%d n=%d stop=%s (%.0f,%.0f)] ", b->gameObject().id().index, b->counter, b->passengersseats, b->busfull, b->number,
                    b->reservedStop() ? b->reservedStop()->gameObject().name.c_str() : "-", p.x, p.z);
      s += buf;
    }
    for (int n = 0; n < 3; ++n) if (auto* st = w.findPath("/Town/Line/Stop" + std::to_string(n))) if (auto* bs = st->getComponent<BusStops>()) s += std::string(" S") + std::to_string(n) + (bs->isFull ? "F" : "-");
    if (s != last) { std::printf("%6.1f %s\n", run.time(), s.c_str()); last = s; }
  });
}
