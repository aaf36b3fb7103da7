// Player interactions: money pick-up into the wallet, paying into buy points by standing on them,
// presence at bus stops and the counter, and the carried-stack flag.
#include <gtest/gtest.h>

#include <functional>

#include "busline/bus_stop.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/counter.h"
#include "core/gamemanager.h"
#include "core/playermanager.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::test;

namespace {

int wallet(TestWorld& w) { return w.store().getInt("totaldollar", 0); }

// Counts physics steps, so a test can wait for exactly the next one.
class StepProbe : public ComponentT<StepProbe> {
 public:
  static constexpr const char* kTypeName = "StepProbe";
  int steps = 0;
  void fixedUpdate() override { ++steps; }
};

// A player with a 2 x 2 x 2 sensor and the wallet on screen. Moved by placing it.
struct Town {
  TestWorld w;
  GameObject& player = w.object("Player");
  GameObject& model = w.object("Model", &player);
  GameObject& sensor = w.volume("Sensor", "Untagged", {0, 1, 0}, {2, 2, 2}, &player);
  Animator& anim = w.add<Animator>(player);
  Playermanager& pm = [this]() -> Playermanager& {
    w.add<CharacterController>(player);
    auto& m = w.add<Playermanager>(player);
    m.animplayer = &anim;
    m.cashCollectAnimDuration = 0.5f;
    return m;
  }();
  ScreenLabel& label = w.add<ScreenLabel>(w.object("UI"));
  Gamemanager& gm = [this]() -> Gamemanager& {
    auto& g = w.add<Gamemanager>(w.object("Gamemanager"));
    g.total_dollar = &label;
    return g;
  }();

  StepProbe& probe = w.add<StepProbe>(w.object("Probe"));

  void at(Vec3 p) { player.setPosition(p); }
  // Runs frames until one more physics step (with its trigger reports) has run.
  void physicsStep() {
    int before = probe.steps;
    while (probe.steps == before) w.frame();
  }
  GameObject& money(Vec3 p) { return w.volume("Money", "Money", p, {0.4f, 0.2f, 0.4f}); }
};

// A single-object buy point zone with its label and fill image.
template <class T>
T& buypoint(TestWorld& w, const std::string& tag, Vec3 at, int32_t sr, int32_t price) {
  GameObject& zone = w.volume("Buypoint" + std::to_string(sr), tag, at, {2, 0.2f, 2});
  w.add<WorldLabel>(w.object("Price", &zone));
  auto& b = w.add<T>(zone);
  b.sr_number = sr;
  b.purchaseAmount = price;
  b.totalpurchaeseamount = price;
  b.fillimgcash = &w.add<FillImage>(zone);
  b.objecttounlock = &w.object("Sold" + std::to_string(sr));
  b.objecttounlock->setActive(false);
  return b;
}

}  // namespace

TEST(MoneyPickup, CreditsTenOnceEvenWhenTouchedAgainInFlight) {
  Town t;
  t.at({-10, 0, 0});
  GameObject& m = t.money({2, 0.5f, 0});
  ObjectRef item = m.ref();
  t.w.frame();

  t.at({1.2f, 0, 0});  // the sensor reaches the item
  t.physicsStep();
  EXPECT_EQ(m.tag, "Untagged");
  // Walk out and back in while it flies: no second pick-up.
  t.at({-10, 0, 0});
  t.w.advance(0.1);
  t.at({1.2f, 0, 0});
  t.w.advance(0.1);
  t.at({-10, 0, 0});
  t.w.advance(0.2);
  EXPECT_TRUE(item);
  EXPECT_EQ(wallet(t.w), 0);  // only the landing credits
  // It flies to where the player stood when it touched, not after the player.
  EXPECT_LT(distance(item->position(), {1.2f, 0, 0}), 0.2f);

  ASSERT_TRUE(t.w.advanceUntil([&] { return !item; }, 1.0));
  EXPECT_EQ(wallet(t.w), 10);
  t.w.advance(1.0);
  EXPECT_EQ(wallet(t.w), 10);
}

TEST(MoneyPickup, FourAtOnceAddFortyAndTheLabelShowsItNextFrame) {
  Town t;
  t.w.store().setInt("totaldollar", 5);
  t.at({-10, 0, 0});
  std::vector<ObjectRef> items;
  for (Vec3 p : {Vec3{-0.5f, 0.2f, -0.5f}, Vec3{0.5f, 0.2f, -0.5f}, Vec3{-0.5f, 0.2f, 0.5f}, Vec3{0.5f, 0.2f, 0.5f}})
    items.push_back(t.money(p).ref());
  t.w.frame();
  t.at({0, 0, 0});
  auto allGone = [&] { return std::none_of(items.begin(), items.end(), [](auto& r) { return bool(r); }); };
  ASSERT_TRUE(t.w.advanceUntil(allGone, 1.0));
  EXPECT_EQ(wallet(t.w), 45);
  EXPECT_EQ(t.label.text, "5");  // the landing frame's refresh ran before the tweens
  t.w.frame();
  EXPECT_EQ(t.label.text, "45");
  EXPECT_EQ(t.gm.total_score, 45);
}

// A wallet near the 32-bit maximum stops there instead of wrapping to a negative one.
TEST(MoneyPickup, WalletStopsAtTheMaximum) {
  struct Case {
    int32_t stored;
    int32_t after;
  };
  for (Case c : {Case{INT32_MAX - 20, INT32_MAX}, Case{INT32_MAX - 5, INT32_MAX}, Case{INT32_MAX, INT32_MAX}}) {
    SCOPED_TRACE(c.stored);
    Town t;
    t.w.store().setInt("totaldollar", c.stored);
    t.at({-10, 0, 0});
    std::vector<ObjectRef> items;
    for (Vec3 p : {Vec3{-0.5f, 0.2f, 0}, Vec3{0.5f, 0.2f, 0}, Vec3{0, 0.2f, 0.5f}}) items.push_back(t.money(p).ref());
    t.w.frame();
    t.at({0, 0, 0});
    auto allGone = [&] { return std::none_of(items.begin(), items.end(), [](auto& r) { return bool(r); }); };
    ASSERT_TRUE(t.w.advanceUntil(allGone, 1.0));
    EXPECT_EQ(wallet(t.w), c.after);
    t.w.frame();
    EXPECT_EQ(t.label.text, std::to_string(c.after));
  }
}

TEST(BuypointZones, StandingInTwoPaysBothAndLeavingOneStopsOnlyIt) {
  Town t;
  t.w.store().setInt("totaldollar", 1000);
  t.at({0, 0, -10});
  auto& a = buypoint<Simple_Buypoints>(t.w, "Simplelab_buypoint", {-1.2f, 0, 0}, 1, 50);
  auto& b = buypoint<Simple_Buypoints>(t.w, "Simplelab_buypoint", {1.2f, 0, 0}, 2, 50);
  t.w.frame();

  t.at({0, 0, 0});  // the sensor overlaps both zones
  t.w.advance(1.0);
  EXPECT_GE(a.purchaseAmount, 39);
  EXPECT_LE(a.purchaseAmount, 41);
  EXPECT_EQ(b.purchaseAmount, a.purchaseAmount);
  EXPECT_EQ(wallet(t.w), 1000 - (50 - a.purchaseAmount) - (50 - b.purchaseAmount));

  t.at({2.0f, 0, 0});  // off a, still on b
  t.physicsStep();
  int32_t aLeft = a.purchaseAmount, bLeft = b.purchaseAmount;
  t.w.advance(1.0);
  EXPECT_EQ(a.purchaseAmount, aLeft);
  EXPECT_LE(b.purchaseAmount, bLeft - 9);
}

TEST(BuypointZones, EveryKindStartsOnEnterAndStopsOnLeaving) {
  // The wallet is empty, so ticks run but change nothing; what is watched is the repeating call.
  struct Case {
    const char* tag;
    std::function<Component*(TestWorld&, GameObject& zone)> make;
  };
  auto single = [](auto tag) {
    using T = typename decltype(tag)::type;
    return [](TestWorld& w, GameObject& zone) -> Component* {
      w.add<WorldLabel>(w.object("Price", &zone));
      auto& b = w.add<T>(zone);
      b.sr_number = 7;
      b.purchaseAmount = b.totalpurchaeseamount = 20;
      b.fillimgcash = &w.add<FillImage>(zone);
      b.objecttounlock = &w.object("Sold");
      return &b;
    };
  };
  std::vector<Case> cases = {
      {"Simplelab_buypoint", single(std::type_identity<Simple_Buypoints>{})},
      {"Simplelab_buypoint2", single(std::type_identity<Simple_Buypoints2>{})},
      {"Simplelab_buypoints3", single(std::type_identity<Simple_Buypoints3>{})},
      {"NewWorld_buypoint", single(std::type_identity<Newworld_buypoint>{})},
      {"Disscusion_buypoint", single(std::type_identity<Disscusion_buypoints>{})},
      {"Staged_buypoint",
       [](TestWorld& w, GameObject& zone) -> Component* {
         auto& b = w.add<Buypoints>(zone);
         for (int i = 0; i < 4; ++i) b.objecttounlock.push_back(&w.object("Stage" + std::to_string(i)));
         b.sr_number = {20, 21, 22, 23};
         b.purchaseAmount = {20, 20, 20};
         b.unlockobject = 5;
         return &b;
       }},
      {"BuyPoint",  // the zone is a child of the stop
       [](TestWorld& w, GameObject& zone) -> Component* {
         GameObject& stop = w.object("Stop");
         zone.setParent(&stop);
         auto& s = w.add<BusStops>(stop);
         s.sr_number = {30, 31, 32};
         s.purchaseAmount = {20, 20};
         s.unlockobject = 6;
         s.buypoint = &zone;
         return &s;
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Town t;
    t.at({0, 0, -10});
    GameObject& zone = t.w.volume("Zone", c.tag, {0, 0, 0}, {2, 0.2f, 2});
    Component* bp = c.make(t.w, zone);
    t.w.frame();
    EXPECT_FALSE(bp->isInvoking("Spend"));
    t.at({0, 0, 0});
    t.w.advance(0.3);
    EXPECT_TRUE(bp->isInvoking("Spend"));
    t.at({0, 0, -10});
    t.physicsStep();
    EXPECT_FALSE(bp->isInvoking("Spend"));

    // A kind answers only to its own zone tag: the same zone under another kind's tag takes nothing.
    Town u;
    u.at({0, 0, -10});
    const char* other = std::string_view(c.tag) == "Simplelab_buypoint" ? "Simplelab_buypoint2" : "Simplelab_buypoint";
    GameObject& wrong = u.w.volume("Zone", other, {0, 0, 0}, {2, 0.2f, 2});
    Component* untouched = c.make(u.w, wrong);
    u.at({0, 0, 0});
    u.w.advance(0.3);
    EXPECT_FALSE(untouched->isInvoking("Spend")) << "tagged " << other;
  }
}

TEST(Presence, BusStopFlagsFollowThePlayerOnTheSpot) {
  struct Case {
    const char* tag;
    std::function<bool*(TestWorld&, GameObject& stop)> make;
  };
  std::vector<Case> cases = {
      {"Playerposatbusstop",
       [](TestWorld& w, GameObject& stop) {
         auto& s = w.add<BusStops>(stop);
         s.sr_number = {40, 41, 42};
         s.purchaseAmount = {20, 20};
         s.unlockobject = 8;
         return &s.isplayerStay;
       }},
      {"Playerbusstop2", [](TestWorld& w, GameObject& stop) { return &w.add<BusStops2>(stop).isplayerStay; }},
      {"Playerbusstop3", [](TestWorld& w, GameObject& stop) { return &w.add<BusStops3>(stop).isplayerStay; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Town t;
    t.at({0, 0, -10});
    GameObject& stop = t.w.object("Stop", nullptr, {5, 0, 0});
    t.w.volume("Spot", c.tag, {0, 0, 0}, {1, 0.2f, 1}, &stop);
    bool* flag = c.make(t.w, stop);
    t.w.frame();
    EXPECT_FALSE(*flag);
    t.at({5, 0, 0});
    t.physicsStep();  // enter
    EXPECT_FALSE(*flag);
    t.physicsStep();  // while inside
    EXPECT_TRUE(*flag);
    t.at({5, 0, -10});
    t.physicsStep();
    EXPECT_FALSE(*flag);
  }
}

TEST(Presence, CounterFlagAndTypingClearAtOnceAndReturnOnTheNextStep) {
  Town t;
  t.at({0, 0, -10});
  GameObject& desk = t.w.object("Desk", nullptr, {5, 0, 0});
  desk.tag = "Counter";
  auto& counter = t.w.add<Counter>(desk);
  t.w.volume("ServiceZone", "Table_holder", {0, 0, 2}, {2, 0.2f, 2}, &desk);
  t.w.frame();

  t.at({5, 0, 2});
  t.w.advance(0.1);
  EXPECT_TRUE(counter.isplayerStay);
  EXPECT_TRUE(t.anim.getBool("Typing"));

  // Leaving clears both in the first physics step that sees the player gone...
  t.at({5, 0, -10});
  t.physicsStep();
  EXPECT_FALSE(counter.isplayerStay);
  EXPECT_FALSE(t.anim.getBool("Typing"));
  t.w.advance(0.5);
  EXPECT_FALSE(counter.isplayerStay);

  // ...and coming back sets both again on the step after the one that sees it enter.
  t.at({5, 0, 2});
  t.physicsStep();
  EXPECT_FALSE(counter.isplayerStay);
  t.physicsStep();
  EXPECT_TRUE(counter.isplayerStay);
  EXPECT_TRUE(t.anim.getBool("Typing"));
}

TEST(CarriedStack, HoldMeansMoreThanTwoChildren) {
  Town t;
  t.w.frame();
  EXPECT_EQ(t.player.childCount(), 2);
  EXPECT_FALSE(t.pm.hold);
  GameObject& sheet = t.w.object("Sheet", &t.player);
  t.w.frame();
  EXPECT_TRUE(t.pm.hold);
  GameObject& sheet2 = t.w.object("Sheet2", &t.player);
  t.w.frame();
  EXPECT_TRUE(t.pm.hold);
  t.w.world().destroy(&sheet);
  t.w.world().destroy(&sheet2);
  t.w.frame();
  EXPECT_FALSE(t.pm.hold);
}
