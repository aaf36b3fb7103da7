// Scheduled calls, repeating calls and waiting routines.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "host/timers.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

// Counts calls that arrive by name. StopSelf shares the tick counter with Tick, so one test should
// use only one of the two.
struct Ticker : ComponentT<Ticker> {
  static constexpr const char* kTypeName = "Ticker";
  int ticks = 0;
  int pings = 0;
  // Game time of each Tick, for checks on when a call ran and not only how often.
  std::vector<double> at;
  void Tick() {
    ++ticks;
    at.push_back(time());
  }
  void Ping() { ++pings; }
  void StopSelf() {
    ++ticks;
    if (ticks == 3) cancelInvoke("StopSelf");
  }
  // invoke() finds methods by the names given here, so a method missing from this table cannot be
  // scheduled.
  static void methods(MethodTable<Ticker>& m) {
    m("Tick", &Ticker::Tick);
    m("Ping", &Ticker::Ping);
    m("StopSelf", &Ticker::StopSelf);
  }
};

TEST(Timers, ShortPeriodsCatchUpWithinAFrame) {
  struct Case {
    double period;
    int expected;
  };
  // At 60 frames a second a period of 0.005 needs three or four calls in a frame, and 0.0005 needs
  // about 33. A period of exactly one frame must neither skip nor double a call through rounding.
  for (Case c : {Case{0.005, 200}, Case{0.0005, 2000}, Case{0.1, 10}, Case{1.0 / 60, 60}}) {
    TestWorld t;
    auto& k = t.add<Ticker>(t.object("K"));
    k.invokeRepeating("Tick", c.period, c.period);
    t.advance(1.0);
    EXPECT_EQ(k.ticks, c.expected) << "period " << c.period;
  }
}

TEST(Timers, ZeroOrNegativePeriodRunsOncePerFrame) {
  // NaN is in the list because a test such as "period <= 0" is false for it. Taken as a normal
  // period it could stall or loop forever.
  for (double period : {0.0, -1.0, std::nan("")}) {
    TestWorld t;
    auto& k = t.add<Ticker>(t.object("K"));
    k.invokeRepeating("Tick", 0, period);
    t.advance(0.5);
    // Half a second is 30 frames, with one call in each.
    EXPECT_EQ(k.ticks, 30) << "period " << period;
  }
  // A delay of 0 or less (or not finite) means "next time calls run", once.
  TestWorld t;
  auto& k = t.add<Ticker>(t.object("K"));
  for (double delay : {0.0, -5.0, std::nan("")}) k.invoke("Tick", delay);
  EXPECT_EQ(k.ticks, 0) << "never inside the call that schedules it";
  t.frame();
  EXPECT_EQ(k.ticks, 3);
  t.advance(1);
  EXPECT_EQ(k.ticks, 3);
}

TEST(Timers, CancelByNameStopsEveryCallOfThatName) {
  TestWorld t;
  auto& k = t.add<Ticker>(t.object("K"));
  k.invokeRepeating("Tick", 0.1, 0.1);
  k.invokeRepeating("Tick", 0.1, 0.1);  // twice runs two
  k.invokeRepeating("Ping", 0.1, 0.1);
  t.advance(0.5);
  // Two repeats with five calls each, the one due right at 0.5 s included.
  EXPECT_EQ(k.ticks, 10);
  // A single cancel has to remove both repeats of that name.
  k.cancelInvoke("Tick");
  EXPECT_FALSE(k.isInvoking("Tick"));
  t.advance(0.5);
  EXPECT_EQ(k.ticks, 10);
  EXPECT_EQ(k.pings, 10) << "other names keep running";
}

TEST(Timers, ACallCanCancelItsOwnRepeat) {
  TestWorld t;
  auto& k = t.add<Ticker>(t.object("K"));
  // The third call is due at 0.015 s, inside the first frame, and removes its own entry while the
  // scheduler is still running it. The fourth, due at 0.020 s, must not come.
  k.invokeRepeating("StopSelf", 0.005, 0.005);
  t.advance(1);
  EXPECT_EQ(k.ticks, 3) << "catch-up must stop the moment the call cancels itself";
}

TEST(Timers, ScheduledCallsRunWhileInactiveNotAfterDestroy) {
  TestWorld t;
  auto& a = t.object("A");
  auto& b = t.object("B");
  auto& ka = t.add<Ticker>(a);
  auto& kb = t.add<Ticker>(b);
  ka.invoke("Tick", 0.5);
  kb.invoke("Tick", 0.5);
  a.setActive(false);
  // kb must not be read after this line, since its component goes with the object. That its call
  // no longer runs shows in the clean finish of the test.
  t.world().destroy(&b);
  t.advance(1);
  EXPECT_EQ(ka.ticks, 1);
  // Calls run at frame ends, so one may be late by up to a frame but not early.
  EXPECT_NEAR(ka.at[0], 0.5, 1.0 / 60 + 1e-9);
}

struct Rec : ComponentT<Rec> {
  static constexpr const char* kTypeName = "Rec";
  std::vector<std::string>* out = nullptr;
  void A() { out->push_back("A"); }
  void B() { out->push_back("B"); }
  static void methods(MethodTable<Rec>& m) {
    m("A", &Rec::A);
    m("B", &Rec::B);
  }
};

TEST(Timers, DueOrderWithTiesInScheduleOrder) {
  TestWorld t;
  std::vector<std::string> order;
  auto& r = t.add<Rec>(t.object("R"));
  r.out = &order;
  r.invoke("B", 0.2);
  r.invoke("A", 0.1);
  r.invoke("B", 0.1);
  // The B due at 0.2 was scheduled first and still comes last. A and B are both due at 0.1 and
  // keep the order in which they were scheduled.
  t.advance(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "B"}));
}

TEST(Timers, AnUnknownMethodNameIsLoggedOnceAndCallsNothing) {
  World w;  // not the fixture, which fails any test that does this
  GameObject& o = w.createObject("R");
  auto& r = w.addComponent<Rec>(o);
  std::vector<std::string> order;
  r.out = &order;
  r.invoke("C", 0.1);
  r.invokeRepeating("a", 0.1, 0.1);  // names are compared exactly
  ASSERT_EQ(w.log().lines().size(), 2u);
  // The message names the component, the object's path and the methods that do exist, so a typing
  // error can be found from the log alone.
  EXPECT_EQ(w.log().lines()[0], "Rec on /R: invoke of unknown method \"C\" (it has: A B)");
  for (int i = 0; i < 60; ++i) w.step(1.0 / 60);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(w.log().lines().size(), 2u) << "said where the slip is, not again at every call";

  // The fixture reports such a log line as a test failure, and this macro expects exactly that
  // failure. The whole life of the TestWorld lies inside the statement, so the report is caught
  // whenever it comes.
  EXPECT_NONFATAL_FAILURE(
      {
        TestWorld t;
        t.add<Rec>(t.object("R")).invoke("Nope", 1);
      },
      "invoke of unknown method \"Nope\"");
}

struct Walker : ComponentT<Walker> {
  static constexpr const char* kTypeName = "Walker";
  int steps = 0;
  void run(int total) {
    // The lambda is mutable so that i lives on between steps. With total = 3 it waits after steps
    // 1 and 2 and finishes at step 3. It holds a bare this, so the routine must end before the
    // component does.
    startRoutine([this, total, i = 0]() mutable {
      ++steps;
      return ++i < total ? RoutineStep::waitFor(1.0) : RoutineStep::finish();
    });
  }
};

TEST(Routines, StepsWaitAndEndOnDeactivateOrDestroy) {
  TestWorld t;
  auto& o = t.object("W");
  auto& w = t.add<Walker>(o);
  w.run(5);
  EXPECT_EQ(w.steps, 1) << "the first step runs at once";
  // Steps fall at 0, 1 and 2 seconds. The extra 0.01 keeps the check away from the exact moment of
  // the third.
  t.advance(2.01);
  EXPECT_EQ(w.steps, 3);
  o.setActive(false);
  // Activating the object again must not revive the routine, hence the three further seconds
  // without a step.
  o.setActive(true);
  t.advance(3);
  EXPECT_EQ(w.steps, 3) << "deactivation ends the routine";

  auto& o2 = t.object("W2");
  auto& w2 = t.add<Walker>(o2);
  w2.run(3);
  t.advance(3);
  EXPECT_EQ(w2.steps, 3) << "finishes by itself";

  auto& o3 = t.object("W3");
  auto& w3 = t.add<Walker>(o3);
  w3.run(5);
  t.world().destroy(&o3);
  t.advance(3);  // a step on the freed walker would be a crash (or a sanitizer report)
  EXPECT_EQ(t.world().timers().pendingCount(), 0u) << "destroy ends its routines";

  auto& o4 = t.object("W4");
  auto& w4 = t.add<Walker>(o4);
  o4.setActive(false);
  w4.run(5);
  EXPECT_EQ(w4.steps, 0) << "an inactive object starts no routine";
}

}  // namespace
}  // namespace tt
