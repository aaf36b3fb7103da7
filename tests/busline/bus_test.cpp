// Buses: seats, body and the stop's buy point by stage counter, standing and pulling out, the
// hand-over at "Exit", the label turn, routes of 4 and 6 points, the line 2 and 3 differences, and
// a bus that finds every stop taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/busline/line_scene.h"

namespace tt::test {
namespace {

constexpr double kTol = 0.021;
constexpr double kParked = 8;  // a 1-stop line's bus stands at its spot by then

bool shown(const ObjectRef& o) { return o.get() && o.get()->activeSelf(); }

struct StageCase {
  int stage;
  int seats;
  bool buypointShownByBus;
};

// Boarding customers have their own tests; here the count is raised as they raise it.
TEST(Bus, SeatsBodyAndBuyPointFollowTheStageCounterAndTheHandOverSendsOnePassengerPerSeat) {
  const StageCase cases[] = {{0, 2, true}, {1, 3, true}, {2, 4, false}};
  for (const StageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage);
    TestWorld tw;
    if (c.stage > 0) tw.store().setInt(stageKey(0), c.stage);
    Line1 l = buildLine1(tw, 1);
    auto& stop = l.stops[0];
    tw.advance(kParked);  // the first batch of passengers is out and queueing at the counter
    Bus* bus = l.busAt(0);
    ASSERT_NE(bus, nullptr);
    Ref<Bus> ref(bus);
    EXPECT_EQ(bus->gameObject().parent(), stop.object);
    EXPECT_FALSE(bus->move);
    EXPECT_TRUE(shown(bus->passengercountText));
    EXPECT_EQ(bus->total_passenger->text, std::to_string(c.seats));
    EXPECT_EQ(bus->passengercount->text, "0");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shown(bus->passengerSeat[size_t(i)]), i < c.seats) << "seat " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(bus->upgradedcars[size_t(i)]), i == c.stage) << "body " << i;
    EXPECT_EQ(stop.buypoint->activeSelf(), c.buypointShownByBus);
    if (c.stage == 2) {
      stop.buypoint->setActive(true);  // whatever shows it, the fully upgraded stop hides it again
      tw.advance(0.1);
      EXPECT_FALSE(stop.buypoint->activeSelf());
    }

    bus->counter += 1;
    tw.frame();
    EXPECT_FALSE(stop.buypoint->activeSelf()) << "hidden once a passenger is on board";
    EXPECT_EQ(bus->passengercount->text, "1");
    for (int boarded = 2; boarded < c.seats; ++boarded) bus->counter += 1;
    Vec3 standing = bus->gameObject().position();
    tw.advance(2);
    EXPECT_LT(distance(bus->gameObject().position(), standing), 1e-4f) << "waits for the last seat";

    Creations buses(tw, "Bus"), passengers(tw, "Passenger");
    bus->counter += 1;
    ASSERT_TRUE(tw.advanceUntil([&] { return !stop.stop->isFull; }, 5)) << "frees its stop pulling out";
    EXPECT_FALSE(shown(bus->passengercountText));
    EXPECT_EQ(bus->counter, 0);
    EXPECT_EQ(bus->targetwaypointindex, 3);
    ASSERT_TRUE(tw.advanceUntil([&] { return buses.count() == 1; }, 5)) << "replacement at Exit";
    double exitAt = tw.time();
    EXPECT_FALSE(shown(bus->upgradedcars[size_t(c.stage)]));
    EXPECT_FALSE(bus->isInvoking("Upgrade"));

    double goneAt = 0;
    tw.advanceUntil(
        [&] {
          if (!ref && goneAt == 0) goneAt = tw.time();
          return false;
        },
        c.seats + 2);
    ASSERT_EQ(passengers.count(), c.seats);
    for (int i = 0; i < c.seats; ++i)
      EXPECT_NEAR(passengers.times[size_t(i)] - exitAt, i + 1, kTol) << "passenger " << i;
    EXPECT_NEAR(goneAt, passengers.times.back(), kTol) << "gone right after the last one";
  }
}

// A save from elsewhere, or edited, may hold any counter: it reads as the nearest stage, and the
// line goes on with buses that park, fill and hand over to the next one.
TEST(Bus, AStageCounterOutsideTheRangeKeepsTheLineWorking) {
  struct Case {
    int stored, stage;
  };
  for (Case c : {Case{3, 2}, Case{-1, 0}, Case{1000, 2}}) {
    SCOPED_TRACE(testing::Message() << "stored " << c.stored);
    TestWorld tw;
    tw.store().setInt(stageKey(0), c.stored);
    Line1 l = quietLine(tw, 1);
    tw.advance(kParked);
    Bus* bus = l.busAt(0);
    ASSERT_NE(bus, nullptr);
    EXPECT_FALSE(bus->move) << "parked";
    EXPECT_EQ(bus->passengersseats, c.stage + 2);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown(bus->upgradedcars[size_t(i)]), i == c.stage) << "body " << i;
    EXPECT_EQ(l.stops[0].buypoint->activeSelf(), c.stage <= 1);
    Ref<Bus> first(bus);
    bus->counter = bus->passengersseats;
    ASSERT_TRUE(tw.advanceUntil(
        [&] {
          for (Bus* b : l.buses(tw))
            if (b != first.get() && b->reservedStop() && !b->move) return true;
          return false;
        },
        20))
        << "the next bus takes the stop and parks";
  }
}

TEST(Bus, RaisingTheStageCounterWhileStandingOpensTheThirdSeatWithinATenthOfASecond) {
  TestWorld tw;
  Line1 l = quietLine(tw, 1);
  tw.advance(kParked);
  Bus* bus = l.busAt(0);
  ASSERT_NE(bus, nullptr);
  bus->counter = 1;
  tw.frame();
  tw.store().setInt(stageKey(0), 1);
  ASSERT_TRUE(tw.advanceUntil([&] { return shown(bus->passengerSeat[2]); }, 0.1 + kTol));
  EXPECT_TRUE(shown(bus->upgradedcars[1]));
  EXPECT_FALSE(shown(bus->upgradedcars[0]));
  tw.frame();
  EXPECT_EQ(bus->total_passenger->text, "3");

  bus->counter += 1;  // the second boarding no longer fills the bus
  tw.advance(2);
  EXPECT_FALSE(bus->move);
  EXPECT_TRUE(l.stops[0].stop->isFull);
  bus->counter += 1;
  tw.frame();
  EXPECT_TRUE(bus->busfull);
  EXPECT_TRUE(bus->move);
}

TEST(Bus, AParkingSpotTurnedRoundTurnsTheCountLabels) {
  for (float yaw : {180.0f, 90.0f}) {
    SCOPED_TRACE(testing::Message() << "spot turned by " << yaw);
    TestWorld tw;
    Line1 l = quietLine(tw, 1);
    l.stops[0].destination->setLocalRotation(Quat::euler({0, yaw, 0}));
    ASSERT_TRUE(tw.advanceUntil(
        [&] {
          Bus* b = l.busAt(0);
          return b && !b->move;
        },
        kParked));
    GameObject& labels = *l.busAt(0)->passengercountText.get();
    if (yaw == 180.0f) {
      Vec3 e = labels.rotation().eulerDegrees();
      // Set on entering the spot; the bus's last look-at tween still turns it a little after that.
      EXPECT_NEAR(e.x, 0, 1e-3);
      EXPECT_NEAR(e.y, 90, 2) << "-270 degrees";
      EXPECT_NEAR(e.z, 0, 1e-3);
    } else {
      Quat q = labels.localRotation();
      EXPECT_NEAR(q.w, 1, 1e-6) << "left alone";
    }
  }
}

// Points beyond the standard four: P4 past the exit, P5 further on.
TEST(Bus, AdvancesNoFurtherThanTheSecondToLastPoint) {
  for (int points : {4, 6}) {
    SCOPED_TRACE(testing::Message() << points << " target points");
    TestWorld tw;
    Line1 l = quietLine(tw, 1);
    auto& stop = l.stops[0];
    if (points == 6) {
      stop.stop->targetpoints.push_back(&tw.object("P4", stop.object, {-2, 0, 40}));
      stop.stop->targetpoints.push_back(&tw.object("P5", stop.object, {20, 0, 50}));
    }
    tw.advance(kParked);
    Bus* bus = l.busAt(0);
    ASSERT_NE(bus, nullptr);
    Ref<Bus> ref(bus);
    bus->counter = bus->passengersseats;
    std::set<int> targeted;
    int afterDeparture = -1;
    Vec3 last;
    while (ref && tw.time() < 30) {
      targeted.insert(bus->targetwaypointindex);
      if (!stop.stop->isFull && afterDeparture < 0) afterDeparture = bus->targetwaypointindex;
      last = bus->gameObject().position();
      tw.frame();
    }
    EXPECT_EQ(afterDeparture, 3);
    // Departing jumps to point 3; advancing never goes past count - 2.
    const int lastTarget = std::max(3, points - 2);
    EXPECT_EQ(*targeted.rbegin(), lastTarget);
    Vec3 end = stop.stop->targetpoints[size_t(lastTarget)].get()->position();
    EXPECT_LT(distance(last, end), 0.5f) << "stands at the last point it targeted";
  }
}

struct HandOverCase {
  int required;
  int passengers;
  bool destroyed;
};

template <class L>
void expectHandOver(const HandOverCase& c, bool hidesFirstChild, bool turns) {
  SCOPED_TRACE(testing::Message() << c.required << " passengers required");
  TestWorld tw;
  auto l = buildLine<L>(tw, 1, 2);
  l.busTemplate->template getComponent<typename L::BusT>()->newpassengerrequired = c.required;
  tw.advance(6);  // the first batch of 2 passengers is out
  auto* bus = l.busAt(0);
  ASSERT_NE(bus, nullptr);
  Ref<typename L::BusT> ref(bus);
  EXPECT_EQ(bus->gameObject().parent(), l.line) << "stays under the line root";
  EXPECT_EQ(bus->gameObject().rotation().eulerDegrees().y == 0.0f, !turns);
  Creations buses(tw, "Bus"), passengers(tw, "Passenger");
  bus->counter = bus->passengersseats;
  ASSERT_TRUE(tw.advanceUntil([&] { return buses.count() == 1; }, 8));
  double exitAt = tw.time();
  EXPECT_EQ(bus->gameObject().child(0)->activeSelf(), !hidesFirstChild);
  tw.advance(c.required + 2);
  ASSERT_EQ(passengers.count(), c.passengers);
  for (int i = 0; i < c.passengers; ++i)
    EXPECT_NEAR(passengers.times[size_t(i)] - exitAt, 0.5 + i, kTol) << "passenger " << i;
  EXPECT_EQ(!ref, c.destroyed);
}

TEST(Bus2, IsRemovedByItsFourthHandOverRoutine) {
  for (HandOverCase c : {HandOverCase{3, 3, false}, HandOverCase{4, 4, true}, HandOverCase{6, 4, true}})
    expectHandOver<Line2Types>(c, true, true);
}

TEST(Bus3, IsRemovedByItsSecondHandOverRoutineAndNeverTurns) {
  for (HandOverCase c : {HandOverCase{1, 1, false}, HandOverCase{3, 2, true}})
    expectHandOver<Line3Types>(c, false, false);
}

// Left open: a bus that finds every stop taken waits at the spawn point and takes the first stop
// that frees up, instead of drawing without end.
TEST(Bus, WithEveryStopTakenWaitsAtTheSpawnPointForOneToFreeUp) {
  TestWorld tw;
  Line1 l = quietLine(tw, 1);
  tw.advance(kParked);
  Bus* first = l.busAt(0);
  ASSERT_NE(first, nullptr);
  Creations buses(tw, "Bus");
  l.busSpawner->Bus();
  tw.advance(3);
  auto all = l.buses(tw);
  ASSERT_EQ(all.size(), 2u);
  Bus* waiting = all[0] == first ? all[1] : all[0];
  EXPECT_EQ(waiting->reservedStop(), nullptr);
  EXPECT_LT(distance(waiting->gameObject().position(), {-40, 0, 20}), 1e-4f);

  first->counter = first->passengersseats;
  // The stop is freed at "Backdestination" and taken in the same frame.
  ASSERT_TRUE(tw.advanceUntil([&] { return waiting->reservedStop() != nullptr; }, 5));
  EXPECT_EQ(first->targetwaypointindex, 3) << "the first bus has just pulled out";
  EXPECT_EQ(waiting->reservedStop(), l.stops[0].stop);
  EXPECT_TRUE(l.stops[0].stop->isFull);
  EXPECT_EQ(waiting->gameObject().parent(), l.stops[0].object);
  ASSERT_TRUE(tw.advanceUntil([&] { return !waiting->move; }, 10)) << "drives in and parks";
}

// A slow bus is still on the road when its passenger has paid: the passenger follows the seat
// to wherever the bus parks and boards, and the bus leaves.
TEST(Bus, APassengerSeatedOnABusStillDrivingInBoardsWhereItParks) {
  TestWorld tw;
  Line1 l = quietLine(tw, 1);
  l.busTemplate->getComponent<Bus>()->speed = 2;  // parks about 20 s after it appears
  l.counter.counter->isplayerStay = true;
  l.stops[0].stop->isplayerStay = true;
  Customer& c = l.passengerAt(tw, 0.9f);
  Ref<Customer> alive(&c);
  ASSERT_TRUE(tw.advanceUntil([&] { return c.cs == Customerstate::third_state; }, 10));
  Bus* bus = l.busAt(0);
  ASSERT_NE(bus, nullptr);
  Ref<Bus> busRef(bus);
  ASSERT_TRUE(bus->move) << "the bus is still driving in when its passenger has paid";
  ASSERT_TRUE(tw.advanceUntil([&] { return !alive; }, 30)) << "reaches its bus and boards";
  ASSERT_TRUE(busRef);
  EXPECT_EQ(bus->counter, 1);
}

}  // namespace
}  // namespace tt::test
