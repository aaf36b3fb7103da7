// Bus and passenger spawners: the first batch of each line, calls from outside, and lines that
// start without a stop or an open seat.
#include <gtest/gtest.h>

#include "tests/busline/line_scene.h"

namespace tt::test {
namespace {

// The scene's start hooks run in the first frame, so its timeline begins one frame in; a passenger
// spawner shown later starts one frame after it is shown. One frame of slack covers the latter.
constexpr double kTol = 0.021;

// `want` is given in seconds after the scene started.
void expectTimes(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i] + kSceneStart, kTol) << "event " << i;
}

// Runs frame by frame and records, for every passenger new since the call, its place on the path
// on the frame it appears.
template <class L>
std::vector<float> startPositions(TestWorld& tw, LineScene<L>& l, double seconds) {
  std::vector<float> out;
  size_t seen = l.passengers(tw).size();
  tw.advanceUntil(
      [&] {
        auto ps = l.passengers(tw);
        for (size_t i = seen; i < ps.size(); ++i)
          out.push_back(ps[i]->template getComponent<SplineFollower>()->position);
        seen = ps.size();
        return false;
      },
      seconds);
  return out;
}

TEST(BusSpawner, FirstBatchOfLineOneThenPassengersNearTheCounter) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 2);
  Creations buses(tw, "Bus"), passengers(tw, "Passenger");
  bool shownAt3 = false;
  tw.advanceUntil([&] { return l.pawnerObject->activeSelf(); }, 10);
  shownAt3 = std::abs(tw.time() - 3.0 - kSceneStart) < kTol;
  EXPECT_TRUE(shownAt3) << "shown at " << tw.time();
  EXPECT_EQ(l.busSpawner->busstopCount, 0);

  std::vector<float> starts = startPositions(tw, l, 6);
  expectTimes(buses.times, {1, 2});
  expectTimes(passengers.times, {4, 5, 6, 7});
  ASSERT_EQ(starts.size(), 4u);
  for (float p : starts) EXPECT_EQ(p, 0.8f);
  EXPECT_FALSE(l.pawner->firsttime);
  EXPECT_EQ(l.pawner->passengerseats, 0);
  // Both stops taken, one bus each.
  EXPECT_TRUE(l.stops[0].stop->isFull);
  EXPECT_TRUE(l.stops[1].stop->isFull);
}

TEST(PassengerPawner, APassengerAskedForDuringTheBatchCountsAgainstIt) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 2);
  Creations passengers(tw, "Passenger");
  tw.advance(4.5);  // batch of 4 started at 3 s; one passenger out at 4 s
  ASSERT_EQ(passengers.count(), 1);
  l.pawner->PassengerCustomer();  // as a bus stop does after an upgrade
  std::vector<float> starts = startPositions(tw, l, 5);
  ASSERT_EQ(passengers.count(), 4);
  EXPECT_NEAR(passengers.times[1], 4.5, 1e-9);
  passengers.times.erase(passengers.times.begin() + 1);
  expectTimes(passengers.times, {4, 5, 6});
  // The three created from here on (the one asked for, then 5 s and 6 s) all start near the end.
  for (float p : starts) EXPECT_EQ(p, 0.8f);
  EXPECT_FALSE(l.pawner->firsttime);

  // Later passengers start at the beginning of the path.
  l.pawner->PassengerCustomer();
  auto ps = l.passengers(tw);
  EXPECT_EQ(ps.back()->getComponent<SplineFollower>()->position, 0.0f);
  EXPECT_EQ(l.pawner->passengerseats, -1);
}

TEST(BusSpawner, ABusAskedForAfterTheBatchOnlyCreatesTheBus) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 2);
  tw.advance(8);
  Creations buses(tw, "Bus"), passengers(tw, "Passenger");
  l.stops[0].stop->isFull = false;  // as a departing bus leaves it
  l.busSpawner->Bus();
  EXPECT_EQ(l.busSpawner->busstopCount, -1);
  tw.advance(5);
  EXPECT_EQ(buses.count(), 1);
  EXPECT_EQ(passengers.count(), 0);
  EXPECT_EQ(l.buses(tw).size(), 3u);
}

TEST(Busspawner2, ShowsItsPassengerSpawnerWithTheLastBus) {
  TestWorld tw;
  auto l = buildLine<Line2Types>(tw, 2, 2);
  Creations buses(tw, "Bus"), passengers(tw, "Passenger");
  bool shownWithLastBus = false;
  tw.advanceUntil(
      [&] {
        if (buses.count() == 2) shownWithLastBus = l.pawnerObject->activeSelf();
        return buses.count() == 2;
      },
      5);
  EXPECT_TRUE(shownWithLastBus);
  l.passengerTemplate->template getComponent<SplineFollower>()->position = 0.25f;
  std::vector<float> starts = startPositions(tw, l, 5);
  expectTimes(buses.times, {1, 2});
  // 2 buses x 2 seats, every 1.5 s from the moment the spawner was shown.
  expectTimes(passengers.times, {3.5, 5, 6.5});
  tw.advance(1.5);
  ASSERT_EQ(passengers.count(), 4);
  EXPECT_NEAR(passengers.times.back(), 8 + kSceneStart, kTol);
  tw.advance(3);
  EXPECT_EQ(passengers.count(), 4) << "the batch stops at the seat count";
  // Line 2 leaves the start position to the template.
  for (float p : starts) EXPECT_EQ(p, 0.25f);
}

TEST(Busspawner3, FirstBatchOfLineThree) {
  TestWorld tw;
  auto l = buildLine<Line3Types>(tw, 1, 3);
  Creations buses(tw, "Bus"), passengers(tw, "Passenger");
  tw.advance(6);
  expectTimes(buses.times, {1});
  expectTimes(passengers.times, {2, 3, 4});
}

// Where a line starts with nothing to count, the spawners wait instead of creating without end.
TEST(BusSpawner, WaitsForAnActiveStopBeforeItsBatch) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 1);
  l.stops[0].object->setActive(false);
  Creations buses(tw, "Bus");
  tw.advance(5);
  EXPECT_EQ(buses.count(), 0);
  l.stops[0].object->setActive(true);  // bought later, say
  tw.advance(3);
  EXPECT_EQ(buses.count(), 1);
  EXPECT_NEAR(buses.times[0], 6, kTol);
  EXPECT_TRUE(l.pawnerObject->activeSelf());
}

TEST(PassengerPawner, WaitsForAnOpenSeatBeforeItsBatch) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 1);
  l.busSpawner->passengerSpawner = {};
  Creations passengers(tw, "Passenger");
  l.pawnerObject->setActive(true);  // shown before any bus has opened its seats
  tw.advance(0.5);
  EXPECT_EQ(passengers.count(), 0);
  tw.advance(3.5);  // the bus came at 1 s and opened 2 seats at 1.1 s
  EXPECT_EQ(passengers.count(), 2);
  tw.advance(5);
  EXPECT_EQ(passengers.count(), 2);
}

// Calls that arrive while a spawner waits make their bus or passenger at once and count against
// the batch it makes later, so the line ends with one bus per stop and one passenger per seat.
TEST(BusSpawner, ABusAskedForWhileWaitingCountsAgainstTheBatch) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 1);
  l.stops[0].object->setActive(false);
  Creations buses(tw, "Bus");
  tw.advance(2);
  l.busSpawner->Bus();  // a buy point completes: one bus, then its stop is shown
  l.stops[0].object->setActive(true);
  tw.advance(5);
  EXPECT_EQ(buses.count(), 1);
  EXPECT_EQ(l.busSpawner->busstopCount, 0);
  EXPECT_FALSE(l.busSpawner->isInvoking("Bus"));
  EXPECT_TRUE(l.pawnerObject->activeSelf()) << "the batch is complete, so the passengers come";
  EXPECT_TRUE(l.stops[0].stop->isFull);
}

TEST(PassengerPawner, APassengerAskedForWhileWaitingCountsAgainstTheBatch) {
  TestWorld tw;
  Line1 l = buildLine1(tw, 1);
  l.busSpawner->passengerSpawner = {};
  Creations passengers(tw, "Passenger");
  l.pawnerObject->setActive(true);  // shown before any bus has opened its seats
  tw.advance(0.5);
  l.pawner->PassengerCustomer();
  ASSERT_EQ(passengers.count(), 1);
  EXPECT_EQ(l.passengers(tw).back()->getComponent<SplineFollower>()->position, 0.8f) << "it belongs to the first batch";
  tw.advance(8);  // the bus opens 2 seats at 1.1 s
  EXPECT_EQ(passengers.count(), 2);
  EXPECT_EQ(l.pawner->passengerseats, 0);
  EXPECT_FALSE(l.pawner->firsttime);
}

}  // namespace
}  // namespace tt::test
