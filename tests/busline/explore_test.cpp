#include <gtest/gtest.h>
#include <cstdio>
#include "tests/busline/line_scene.h"
namespace tt::test {
TEST(Explore, Line1) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 2);
  Creations buses(tw, "Bus"), passengers(tw, "Passenger");
  // The scene has no player object, so these flags are set by hand before time runs.
  l.counter.counter->isplayerStay = true;
  for (auto& s : l.stops) s.stop->isplayerStay = true;
  for (int i = 0; i < 120; ++i) {
    tw.advance(1);
    // buses and pass count creations so far and never fall, while live is the passengers present
    // now.
    std::printf("t=%.2f buses=%d pass=%d live=%zu |", tw.time(), buses.count(), passengers.count(), l.passengers(tw).size());
    for (auto* b : l.buses(tw)) std::printf(" bus(n=%d c=%d/%d idx=%d pos=%.1f,%.1f)", b->number, b->counter, b->passengersseats, b->targetwaypointindex, b->gameObject().position().x, b->gameObject().position().z);
    for (auto* p : l.passengers(tw)) std::printf(" p(cs=%d %.1f,%.1f)", int(p->cs), p->gameObject().position().x, p->gameObject().position().z);
    std::printf("\n");
  }
}
}
