// Counter customers: queueing, the counter poll and receipt hand-over, the walk to the stop, paying
// and boarding, the seat choice of each line, and waiting when no seat is free.
#include <gtest/gtest.h>

#include <map>

#include "tests/busline/line_scene.h"

namespace tt::test {
namespace {

constexpr double kSlack = 0.05;  // a few frames / physics steps on event times

// The first line-1 bus is parked with its 2 seats open after this long; the second after 10 s.
constexpr double kBusesParked = 10;
constexpr double kParked2 = 8;  // the bus of a 1-stop line 2 stands at its spot by then

struct QueueCase {
  Customerstate front, rear;
  bool rearStops;
};

TEST(Customer, QueuesOnlyBehindACustomerInTheSameState) {
  const QueueCase cases[] = {
      {Customerstate::first_state, Customerstate::first_state, true},
      {Customerstate::second_state, Customerstate::second_state, true},
      {Customerstate::second_state, Customerstate::first_state, false},
      {Customerstate::first_state, Customerstate::second_state, false},
  };
  for (const QueueCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "front " << int(c.front) << ", rear " << int(c.rear));
    TestWorld tw;
    Line1 l = quietLine(tw);
    Customer& front = l.passengerAt(tw, 0.7f);  // x = -6
    Customer& rear = l.passengerAt(tw, 0.5f);   // x = -10
    tw.frame();                                 // start hooks reset the state; set the case's states after them
    front.cs = c.front;
    rear.cs = c.rear;
    front.onetimecollision = rear.onetimecollision = true;  // the counter plays no part here
    follower(front).followSpeed = 0;
    tw.advance(3);
    float x = rear.gameObject().position().x;
    if (c.rearStops) {
      EXPECT_LT(x, -6.8f);
      EXPECT_GT(x, -8.0f);
      EXPECT_EQ(follower(rear).followSpeed, 0);
      EXPECT_TRUE(idle(rear));
    } else {
      EXPECT_GT(x, -1.0f) << "walked past the one ahead";
    }
  }
}

// Two customers sent off in the same frame stand side by side, each inside the other's back
// volume: the one behind waits and the other walks on, on one path or on two that share a start.
TEST(Customer, TwoSideBySideDoNotWaitForEachOther) {
  for (bool fork : {false, true}) {
    SCOPED_TRACE(fork ? "paths that share a start" : "one path");
    TestWorld tw;
    Line1 l = quietLine(tw);
    Customer& a = l.passengerAt(tw, 0.5f);
    Customer& b = l.passengerAt(tw, 0.5f);
    if (fork) follower(b).setPath(&addPath(tw, "Fork", {{-20, 0, 0}, {-10, 0, 0}, {-10, 0, 20}}, l.town));
    tw.frame();
    a.onetimecollision = b.onetimecollision = true;  // the counter plays no part here
    follower(b).setPosition(fork ? 0.25f : 0.5f);    // both 10 units along, at x = -10
    tw.advance(6);
    float walkedA = distance(a.gameObject().position(), {-10, 0, 0});
    float walkedB = distance(b.gameObject().position(), {-10, 0, 0});
    EXPECT_GT(std::max(walkedA, walkedB), 5.0f) << "one of them walks on";
    EXPECT_GT(std::min(walkedA, walkedB), 2.0f) << "and the other follows";
  }
}

TEST(Customer, ResumesOneSecondAfterTheOneAheadMovesOff) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  Customer& front = l.passengerAt(tw, 0.7f);
  Customer& rear = l.passengerAt(tw, 0.5f);
  tw.frame();
  front.onetimecollision = rear.onetimecollision = true;
  follower(front).followSpeed = 0;
  tw.advance(3);
  ASSERT_EQ(follower(rear).followSpeed, 0);
  Vec3 queued = rear.gameObject().position();

  follower(front).setPosition(0.95f);  // the one ahead moves off
  double movedOff = tw.time();
  tw.advance(0.9);
  EXPECT_EQ(follower(rear).followSpeed, 0);
  EXPECT_LT(distance(rear.gameObject().position(), queued), 1e-4f);
  ASSERT_TRUE(tw.advanceUntil([&] { return follower(rear).followSpeed != 0; }, 1));
  EXPECT_NEAR(tw.time() - movedOff, 1.0, kSlack);
  EXPECT_EQ(follower(rear).followSpeed, Customer::kWalkSpeed);
  EXPECT_FALSE(idle(rear));
}

// The counter's receipt holder and what lies on it.
GameObject& holder(Line1& l) { return *l.counter.counter->tableholder.get(); }

TEST(Customer, APollThatSawThePlayerLeadsToTheHandOverEvenIfThePlayerLeft) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  tw.advance(kBusesParked);
  Customer& c = l.passengerAt(tw, 0.9f);
  const int ownChildren = c.gameObject().childCount();
  ASSERT_TRUE(tw.advanceUntil([&] { return c.onetimecollision; }, 2));
  double arrived = tw.time();
  EXPECT_TRUE(idle(c));
  tw.advance(3.5);  // three polls found nobody
  EXPECT_FALSE(c.isInvoking("Reciptrecieve"));
  EXPECT_EQ(c.gameObject().childCount(), ownChildren);

  l.counter.counter->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return c.isInvoking("Reciptrecieve"); }, 1.1));
  l.counter.counter->isplayerStay = false;  // the player steps straight out again
  double polled = tw.time();
  EXPECT_NEAR(polled - arrived, 4, kSlack);
  EXPECT_FALSE(c.isInvoking("CheckcustomerStay"));
  GameObject* oldest = holder(l).child(0);

  ASSERT_TRUE(tw.advanceUntil([&] { return c.gameObject().childCount() > ownChildren; }, 1.5));
  EXPECT_NEAR(tw.time() - polled, 1, kSlack);
  EXPECT_EQ(c.gameObject().child(ownChildren), oldest) << "the oldest receipt goes";
  ASSERT_EQ(holder(l).childCount(), 1);
  EXPECT_NE(holder(l).child(0), oldest);
}

TEST(Customer, TheServedCustomerWalksItsStopPathFromTheStartAndANewReceiptWaits) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  tw.advance(kBusesParked);
  Customer& c = l.passengerAt(tw, 0.9f);
  l.counter.counter->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return c.isInvoking("Reciptrecieve"); }, 3));
  EXPECT_EQ(c.passengerseat.get(), nullptr) << "line 1 chooses its seat only when the receipt lands";
  ObjectRef taken = holder(l).child(0)->ref();

  ASSERT_TRUE(tw.advanceUntil([&] { return c.cs == Customerstate::second_state; }, 2));
  PassengerSeats* seat = c.passengerseat.get();
  ASSERT_NE(seat, nullptr);
  EXPECT_TRUE(seat->isfull);
  Bus* bus = seat->gameObject().parent()->getComponent<Bus>();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(c.busstoP, bus->number);
  SplineFollower& f = follower(c);
  EXPECT_EQ(f.path.get(), l.gm->paths[size_t(bus->number)].get());
  EXPECT_EQ(f.position, 0.0f);
  EXPECT_EQ(f.followSpeed, Customer::kWalkSpeed);
  EXPECT_FALSE(idle(c));
  tw.frame();
  EXPECT_FALSE(taken) << "the receipt is gone once it landed";
  ASSERT_EQ(holder(l).childCount(), 1);
  EXPECT_LT(distance(c.gameObject().position(), f.path->evaluate(0)), 0.2f);
}

TEST(Customer, WaitsAtTheStopUntilThePlayerComesThenPaysOnceAndBoards) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  tw.advance(kBusesParked);
  Customer& c = l.passengerAt(tw, 0.9f);
  Ref<Customer> alive(&c);
  l.counter.counter->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return c.Busstopposother.get() != nullptr; }, 20));
  BusStops* stop = c.Busstopposother.get()->getComponent<BusStops>();
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->busstopnumber, c.busstoP);
  EXPECT_EQ(follower(c).followSpeed, 0);

  tw.advance(5);  // every poll finds the player away
  EXPECT_EQ(c.cs, Customerstate::second_state);
  EXPECT_NE(c.getComponent<SplineFollower>(), nullptr);
  EXPECT_EQ(moneyOnTheGround(tw), 0);
  EXPECT_TRUE(idle(c));

  Bus* bus = c.passengerseat->gameObject().parent()->getComponent<Bus>();
  Ref<Bus> busRef(bus);
  const int before = bus->counter;
  stop->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return c.cs == Customerstate::third_state; }, 1.1));
  EXPECT_EQ(moneyOnTheGround(tw), 1);
  ASSERT_TRUE(tw.advanceUntil([&] { return !alive; }, 5)) << "walks to its seat and boards";
  ASSERT_TRUE(busRef);
  EXPECT_EQ(bus->counter, before + 1);
  tw.advance(1);
  EXPECT_EQ(moneyOnTheGround(tw), 1) << "pays exactly once";
}

// Line 1 boards only after paying, and only into the bus that holds its seat: brushing past another
// bus of the line would count a passenger that bus never seated and strand this seat's bus.
TEST(Customer, BoardsOnlyAfterPayingAndOnlyTheBusHoldingItsSeat) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  tw.advance(kBusesParked);
  Bus* own = l.busAt(0);
  Bus* other = l.busAt(1);
  ASSERT_TRUE(own && other);
  Customer& c = l.passengerAt(tw, 0.1f);
  Ref<Customer> alive(&c);
  tw.frame();
  tw.world().removeComponent(&follower(c));  // placed by hand from here on
  c.passengerseat = own->passengerSeat[0].get()->getComponent<PassengerSeats>();
  tw.advance(0.5);  // its body collider is on again

  auto touch = [&](Bus& b) {
    c.gameObject().setPosition({-30, 0, -30});
    tw.advance(0.1);
    c.gameObject().setPosition(b.gameObject().position());
    tw.advance(0.1);
  };
  touch(*own);  // not paid yet
  EXPECT_TRUE(alive);
  c.cs = Customerstate::third_state;
  touch(*other);
  EXPECT_TRUE(alive);
  EXPECT_EQ(other->counter, 0);
  touch(*own);
  EXPECT_FALSE(alive);
  EXPECT_EQ(own->counter, 1);
}

TEST(Customer, LeavesByAnExitPointInAnyStateAndLogsCount) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  Customer& c = l.passengerAt(tw, 0.2f);
  Ref<Customer> alive(&c);
  tw.volume("Exit", "ExitPoint", {-14, 0, 0}, {1, 2, 3});
  ASSERT_TRUE(tw.advanceUntil([&] { return !alive; }, 5));
  ASSERT_FALSE(tw.log().lines().empty());
  EXPECT_EQ(tw.log().lines().back(), "Count");
}

TEST(Customer2, KeepsTheSeatChosenAtItsStart) {
  TestWorld tw;
  auto l = quietLine<Line2Types>(tw, 2, 2);
  tw.advance(3);  // both buses exist; their seats are open from the start
  Customer2& c = l.passengerAt(tw, 0.05f);
  EXPECT_EQ(c.passengerseat.get(), nullptr);
  tw.frame();
  Passengerseats2* seat = c.passengerseat.get();
  ASSERT_NE(seat, nullptr) << "chosen before its first frame";
  EXPECT_TRUE(seat->isfull);
  Bus2* bus = seat->gameObject().parent()->getComponent<Bus2>();
  ASSERT_NE(bus, nullptr);

  l.counter.counter->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return c.cs == Customerstate::second_state; }, 15));
  EXPECT_EQ(c.passengerseat.get(), seat);
  EXPECT_EQ(c.busstoP, bus->number);
  EXPECT_EQ(follower(c).path.get(), l.gm->paths2[size_t(bus->number)].get());

  // Pays at its stop, stays in second_state and boards its bus all the same.
  Ref<Customer2> alive(&c);
  for (auto& s : l.stops) s.stop->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return !alive; }, 20));
  EXPECT_EQ(moneyOnTheGround(tw), 1);
  EXPECT_EQ(bus->counter, 1);
}

// Left open: no free seat when the receipt lands. The customer keeps its receipt at the counter
// and tries again every frame, so nobody is lost when a seat opens later.
TEST(Customer, WithNoFreeSeatHoldsItsReceiptUntilOneOpens) {
  TestWorld tw;
  Line1 l = quietLine(tw, 1);
  tw.advance(kBusesParked);
  Bus* bus = l.busAt(0);
  ASSERT_NE(bus, nullptr);
  for (int i = 0; i < 2; ++i) bus->passengerSeat[size_t(i)].get()->getComponent<PassengerSeats>()->isfull = true;
  l.counter.counter->isplayerStay = true;
  Customer& c = l.passengerAt(tw, 0.9f);
  const int ownChildren = 2;
  tw.advance(5);
  EXPECT_TRUE(c.waitingForSeat());
  EXPECT_EQ(c.cs, Customerstate::first_state);
  EXPECT_EQ(c.gameObject().childCount(), ownChildren + 1) << "still holds the receipt";
  EXPECT_EQ(c.passengerseat.get(), nullptr);

  tw.store().setInt(stageKey(0), 1);  // an upgrade opens a third seat
  ASSERT_TRUE(tw.advanceUntil([&] { return c.cs == Customerstate::second_state; }, 0.2));
  EXPECT_EQ(&c.passengerseat->gameObject(), bus->passengerSeat[2].get());
  EXPECT_FALSE(c.waitingForSeat());
}

// The same for a line-2 customer, which needs its seat from the start: it walks to the counter
// meanwhile and takes a seat of the next bus to come.
TEST(Customer2, WithNoFreeSeatAtItsStartTakesOneOfTheNextBus) {
  TestWorld tw;
  auto l = quietLine<Line2Types>(tw, 1, 2);
  tw.advance(kParked2);
  Bus2* bus = l.busAt(0);
  ASSERT_NE(bus, nullptr);
  for (auto* seat : tw.world().findAll<Passengerseats2>(bus->gameObject())) seat->isfull = true;
  Customer2& c = l.passengerAt(tw, 0.8f);
  tw.advance(3);
  EXPECT_TRUE(c.waitingForSeat());
  EXPECT_EQ(c.passengerseat.get(), nullptr);
  EXPECT_TRUE(c.onetimecollision) << "walked to the counter all the same";

  Creations buses(tw, "Bus");
  bus->counter = bus->passengersseats;  // the full bus leaves; its replacement comes at "Exit"
  ASSERT_TRUE(tw.advanceUntil([&] { return buses.count() == 1; }, 10));
  tw.frame();
  tw.frame();
  ASSERT_NE(c.passengerseat.get(), nullptr);
  EXPECT_NE(c.passengerseat->gameObject().parent(), &bus->gameObject()) << "a seat of the new bus";
  EXPECT_FALSE(c.waitingForSeat());
}

TEST(Customer, ChoosesUniformlyAmongTheFreeSeats) {
  TestWorld tw;
  Line1 l = quietLine(tw);
  tw.advance(kBusesParked);
  auto seats = tw.world().findAll<PassengerSeats>(*l.line);
  ASSERT_EQ(seats.size(), 4u);
  seats[1]->isfull = true;
  Customer& c = l.passengerAt(tw, 0.1f);
  std::map<PassengerSeats*, int> drawn;
  constexpr int kDraws = 3000;
  for (int i = 0; i < kDraws; ++i) ++drawn[c.CheckTableAvalable()];
  EXPECT_EQ(drawn.count(seats[1]), 0u);
  for (size_t i : {0u, 2u, 3u}) EXPECT_NEAR(drawn[seats[i]], kDraws / 3, kDraws / 15) << "seat " << i;
  for (auto* s : seats) s->isfull = true;
  EXPECT_EQ(c.CheckTableAvalable(), nullptr);
}

}  // namespace
}  // namespace tt::test
