/*
 * Runs the simulation for a stretch of simulated time and prints what it finds, for a person to
 * read: passengers, buses, colliders, money and the autopilot's goal. The assertions only check
 * that a run was set up and, in one test, that there is a passenger to look at; the printed
 * figures are not judged. Each test builds its own SimRun. Some sample in the callback given to
 * run.run and print when something changes, others let the run finish and then walk the world.
 * Environment variables override scene and times where a test reads them.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include "app/autopilot.h"
#include "app/sim_run.h"
#include "core/playermanager.h"
#include "host/frontend.h"
#include "host/object.h"
using namespace tt;
using namespace tt::app;
// A line is printed only when the goal's text differs from the last one printed, so the gap
// between two times is how long the earlier goal held.
TEST(DebugProbe, Goals) {
  const char* scene = getenv("PROBE_SCENE");
  SimRun run({scene ? scene : TT_SOURCE_DIR "/tests/app/data/one_line.json", 1, true, ""});
  ASSERT_TRUE(run.ok()) << run.errors()[0];
  std::string last;
  // atof yields 0 for text that is no number, so such a value gives a run of zero seconds, not the
  // default 300.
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
#include "busline/seats.h"
#include "host/spline.h"
// One snapshot at the end of the run. Pointers are printed as 0 or 1, which tells whether a
// passenger has a counter, a stop or a follower.
TEST(DebugProbe, Dump) {
  const char* scene = getenv("PROBE_SCENE");
  SimRun run({scene ? scene : TT_SOURCE_DIR "/tests/app/data/one_line.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  double secs = getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 300;
  run.run(secs);
  World& w = run.world();
  for (Customer* c : w.findAllInScene<Customer>()) {
    Vec3 p = c->gameObject().position();
    // A passenger may have no follower; the null then prints as follower=0 with speed -1.0.
    auto* f = c->getComponent<SplineFollower>();
    std::printf("cust yaw=%.0f cs=%d counter=%d stop=%d seatwait=%d follower=%d speed=%.1f pos=(%.1f,%.1f)\n", c->gameObject().rotation().yawDegrees(), int(c->cs), bool(c->counterother),
                bool(c->Busstopposother), c->waitingForSeat(), f != nullptr, f ? f->followSpeed : -1.f, p.x, p.z);
  }
  for (Bus* b : w.findAllInScene<Bus>()) {
    Vec3 p = b->gameObject().position();
    std::printf("bus counter=%d seats=%d full=%d number=%d pos=(%.1f,%.1f) stop=%p\n", b->counter, b->passengersseats, b->busfull, b->number, p.x, p.z, (void*)b->reservedStop());
  }
  std::printf("money %d\n", (int)run.stats().collected);
}
TEST(DebugProbe, Buses) {
  const char* scene = getenv("PROBE_SCENE");
  SimRun run({scene ? scene : TT_SOURCE_DIR "/tests/app/data/one_line.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  // Set before the run starts, so that purchases from the first second on are printed among the
  // state lines.
  run.onPurchase = [&](const Purchase& p) { std::printf("%6.1f PURCHASE %s\n", p.time, p.what.c_str()); };
  std::string last;
  // The whole picture is built as one string and printed when it differs from the last. Positions
  // are rounded to whole units to keep this short: a bus going from x 12.2 to 12.4 prints nothing
  // new, at 12.6 it reads 13 and does.
  run.run(getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 200, [&] {
    std::string s;
    char buf[200];
    for (Bus* b : w.findAllInScene<Bus>()) {
      Vec3 p = b->gameObject().position();
      std::snprintf(buf, sizeof buf, "[bus %u c=%d/%d full=%d n=%d stop=%s (%.0f,%.0f)] ", b->gameObject().id().index, b->counter, b->passengersseats, b->busfull, b->number,
                    b->reservedStop() ? b->reservedStop()->gameObject().name.c_str() : "-", p.x, p.z);
      s += buf;
    }
    for (BusStops* bs : w.findAllInScene<BusStops>()) s += std::string(" ") + bs->gameObject().name + (bs->isFull ? "F" : "-");
    int nc = 0; for (Customer* c : w.findAllInScene<Customer>()) { (void)c; ++nc; }
    s += " customers " + std::to_string(nc);
    if (s != last) { std::printf("%6.1f %s\n", run.time(), s.c_str()); last = s; }
  });
}
#include "host/physics.h"
// Lists the colliders that touch the foremost passenger beyond z 50, to show what may stand in its
// way. The test compares axis-aligned boxes, so two shapes can be listed whose boxes meet though
// they do not.
TEST(DebugProbe, Overlaps) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  double secs = getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 130;
  run.run(secs);
  Customer* front = nullptr;
  // The lowest z above 50 wins: of passengers at 62, 55 and 48, the last is passed over and the
  // one at 55 is taken.
  for (Customer* c : w.findAllInScene<Customer>()) if (c->gameObject().position().z > 50 && (!front || c->gameObject().position().z < front->gameObject().position().z)) front = c;
  ASSERT_TRUE(front);
  auto* body = front->getComponent<CapsuleCollider>();
  Aabb b = body->worldBounds();
  std::printf("front at %.2f bounds z %.2f..%.2f\n", front->gameObject().position().z, b.min.z, b.max.z);
  for (Collider* c : w.findAllInScene<Collider>()) {
    // The body's box overlaps itself, so it would otherwise head its own list.
    if (c == body) continue;
    Aabb o = c->worldBounds();
    if (o.overlaps(b)) std::printf("  overlaps %s (%s) tag=%s parent=%s z %.2f..%.2f trig=%d\n", w.pathOf(c->gameObject()).c_str(), c->typeName(), c->gameObject().tag.c_str(),
      c->gameObject().parent() ? c->gameObject().parent()->name.c_str() : "-", o.min.z, o.max.z, c->isTrigger);
  }
}
TEST(DebugProbe, Speeds) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  std::map<uint32_t, float> last;
  // Log lines share the time column with the speed lines below, so a change of speed can be
  // matched to what was logged around it.
  run.world().addEventListener([&](const WorldEvent& e) { if (e.kind == WorldEvent::LogLine) std::printf("%7.2f LOG %s\n", e.time, std::string(e.text).c_str()); });
  run.run(135, [&] {
    for (Customer* c : w.findAllInScene<Customer>()) {
      auto* f = c->getComponent<SplineFollower>();
      float sp = f ? f->followSpeed : -1;
      // Folds the two parts of the id into one printable number: index 12 with gen 3 gives 12003.
      // Numbers stay distinct while gen is below 1000.
      uint32_t id = c->gameObject().id().index * 1000 + c->gameObject().id().gen;
      // The count must come first: last[id] creates a 0 for a new id, and a passenger first seen
      // standing still would then go unprinted.
      if (!last.count(id) || last[id] != sp) {
        Vec3 p = c->gameObject().position();
        std::printf("%7.2f cust %u speed %.1f at (%.2f, %.2f) cs=%d\n", run.time(), id, sp, p.x, p.z, int(c->cs));
        last[id] = sp;
      }
    }
  });
}
// A close look at a short window: 40 steps of 0.1 s, so by default from 116.7 s to about 120.7 s,
// with one line for each step.
TEST(DebugProbe, Start) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  run.run(getenv("PROBE_FROM") ? atof(getenv("PROBE_FROM")) : 116.7);
  for (int k = 0; k < 40; ++k) {
    run.run(0.1);
    std::string s;
    for (Customer* c : w.findAllInScene<Customer>()) {
      Vec3 p = c->gameObject().position();
      if (p.z < 48) continue;
      auto* f = c->getComponent<SplineFollower>();
      char b[120];
      std::snprintf(b, sizeof b, " [%u sp=%.0f z=%.2f pos=%.3f body=%d]", c->gameObject().id().index, f ? f->followSpeed : -1, p.z, f ? f->position : -1, c->getComponent<Collider>()->enabled());
      s += b;
    }
    std::printf("%6.2f%s\n", run.time(), s.c_str());
  }
}
TEST(DebugProbe, Counts) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  for (int k = 0; k < 6; ++k) {
    run.run(600);
    int cols = 0, parts = 0, statics = 0, trig = 0, depthSum = 0;
    // Statics, triggers and depth are taken over participating colliders only. Depth counts the
    // object itself, so a root gives 1 and its grandchild 3.
    for (Collider* c : w.findAllInScene<Collider>()) { ++cols; if (c->participates()) { ++parts; if (!c->bodyObject()) ++statics; if (c->isTrigger) ++trig; int d = 0; for (GameObject* o = &c->gameObject(); o; o = o->parent()) ++d; depthSum += d; } }
    std::printf("%6.0f objects %zu colliders %d participating %d statics %d triggers %d avg depth %.1f\n", run.time(), w.liveObjectCount(), cols, parts, statics, trig, parts ? double(depthSum) / parts : 0.0);
  }
}
TEST(DebugProbe, Money) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  std::map<std::string, int> share;
  run.run(getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 1200, [&] { ++share[run.autopilot()->goalText()]; });
  // Turns samples into a share of the run, which holds as long as the callback runs 60 times per
  // simulated second: over 1200 s, 18000 samples of 72000 print as 25.0%.
  for (auto& [g, n] : share) std::printf("%-24s %5.1f%%\n", g.c_str(), 100.0 * n / (run.time() * 60));
  std::map<std::pair<int,int>, int> cells;
  int collectable = 0;
  w.forEachActiveInScene([&](GameObject& o) {
    if (o.tag != "Money") return true;
    Vec3 p = o.position();
    auto* c = o.getComponent<Collider>();
    if (c && c->participates()) ++collectable;
    // Groups money into squares of 4 units, named by their lower corner. floor keeps the squares
    // equal across zero: x -1 falls in cell -4, where a plain cast would put it in cell 0 together
    // with x 1.
    ++cells[{int(std::floor(p.x / 4)) * 4, int(std::floor(p.z / 4)) * 4}];
    return true;
  });
  std::printf("money items %d collectable\n", collectable);
  for (auto& [k, n] : cells) std::printf("  cell (%d,%d): %d\n", k.first, k.second, n);
  Vec3 p = Playermanager::inst->gameObject().position();
  std::printf("player at (%.1f, %.1f) goal %s\n", p.x, p.z, run.autopilot()->goalText().c_str());
}
// Works for a passenger type that has kTypeName and the fields printed here. The word template
// before getComponent is needed because the type of c depends on C.
template <class C> void dumpLine(World& w) {
  for (C* c : w.template findAllInScene<C>()) {
    Vec3 p = c->gameObject().position();
    auto* f = c->template getComponent<SplineFollower>();
    std::printf("  %s cs=%d counter=%d stop=%d seatwait=%d follower=%d speed=%.1f pos=(%.1f,%.1f) seat=%d\n", C::kTypeName, int(c->cs), bool(c->counterother),
                bool(c->Busstopposother), c->waitingForSeat(), f != nullptr, f ? f->followSpeed : -1.f, p.x, p.z, bool(c->passengerseat));
  }
}
template <class B> void dumpBuses(World& w) {
  for (B* b : w.template findAllInScene<B>()) {
    Vec3 p = b->gameObject().position();
    std::printf("  %s counter=%d seats=%d full=%d number=%d move=%d pos=(%.1f,%.1f) stop=%d\n", B::kTypeName, b->counter, b->passengersseats, b->busfull, b->number, b->move, p.x, p.z, b->reservedStop() != nullptr);
  }
}
TEST(DebugProbe, Lines) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  run.run(getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 1800);
  dumpLine<Customer2>(w); dumpBuses<Bus2>(w);
  dumpLine<Customer3>(w); dumpBuses<Bus3>(w);
  for (auto& [a, n] : run.stats().served) std::printf("served %s %d\n", a.c_str(), n);
}
// Watches the goals in a window, by default from 1500 s to 1700 s. The first run has no callback,
// so up to the window's start only purchases are printed.
TEST(DebugProbe, GoalsTown) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  double from = getenv("PROBE_FROM") ? atof(getenv("PROBE_FROM")) : 1500;
  double to = getenv("PROBE_SECONDS") ? atof(getenv("PROBE_SECONDS")) : 1700;
  run.onPurchase = [&](const Purchase& p) { std::printf("%7.2f PURCHASE %s\n", p.time, p.what.c_str()); };
  run.run(from);
  std::string last;
  int n = 0;
  run.run(to - from, [&] {
    Vec3 p = Playermanager::inst->gameObject().position();
    char buf[200];
    std::snprintf(buf, sizeof buf, "%-22s", run.autopilot()->goalText().c_str());
    std::string g = buf;
    // n grows only on calls where the goal is unchanged, since || stops at a new goal, and it is
    // not reset. Every 300th such call prints anyway, which shows a player stuck on one goal.
    if (g != last || ++n % 300 == 0) {
      Vec2 j = run.world().input().joystick();
      std::printf("%7.2f %s wallet %5d at (%.1f, %.1f) joy (%.2f, %.2f)\n", run.time(), g.c_str(), run.wallet(), p.x, p.z, j.x, j.y);
      last = g;
    }
  });
}
// Sixteen stretches of 900 s, four simulated hours, to see whether objects or money pile up and
// the simulation slows down.
TEST(DebugProbe, Long) {
  SimRun run({TT_SOURCE_DIR "/scenes/town.json", 1, true, ""});
  ASSERT_TRUE(run.ok());
  World& w = run.world();
  for (int k = 0; k < 16; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    run.run(900);
    double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int money = 0;
    w.forEachActiveInScene([&](GameObject& o) { money += o.tag == "Money"; return true; });
    // Speed is simulated over real time: 900 s done in 4.5 s prints as 200x.
    std::printf("%6.0f objects %zu money %d speed %.0fx wallet %d\n", run.time(), w.liveObjectCount(), money, 900 / real, run.wallet());
    // Pushes each line out at once, as a long run may have its output buffered when it goes to a
    // file or pipe.
    std::fflush(stdout);
  }
}
