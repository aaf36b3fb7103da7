// Game room: the first wave, the queue at the counter, playing at a table (fill image, screen,
// facing), paying, leaving and replacement, and the cases the room must survive.
#include "rooms/game_room.h"

#include <gtest/gtest.h>

#include "tests/rooms/room_kit.h"

using namespace tt;
using namespace tt::test;

namespace {

// A room with a counter at the end of a path from the spawn point, tables to the right, and the
// exit to the left.
class GameRoom : public ::testing::Test {
 protected:
  explicit GameRoom(uint64_t seed = 1) : tw(seed), kit(tw) {}

  void build(float eatingTime = 5) {
    counter = &kit.counter({0, 0, 0.2f});
    templ = &kit.customerTemplate<customerRoom2>(true, eatingTime);
    GameObject& s = tw.object("Spawner", &kit.root);
    spawner = &tw.add<CustomersSpawner2>(s);
    spawner->customerPrefab = {templ->object()};
    spawner->spawnPos = tw.object("Spawn", &kit.root, {0, 0, -10}).ref();
    spawner->path = &kit.path({0, 0, -10}, {0, 0, 0});
    spawner->exitTransform = kit.exit({-10, 0, 2}, {-7, 0, 2});
  }

  Customertable2& table(Vec3 pos, const std::string& game = "CarGame", const std::string& chair = "Cube90") {
    Customertable2& t = kit.table<Customertable2>(pos, chair);
    t.gameObject().tag = game;
    t.fillimg = &tw.add<FillImage>(tw.object("Fill", &t.gameObject()));
    return t;
  }

  std::vector<customerRoom2*> customers() { return tw.world().findAllInScene<customerRoom2>(); }
  bool seated(Customertable2& t) { return t.isCustomerSit; }

  TestWorld tw;
  RoomKit kit;
  Counter* counter = nullptr;
  customerRoom2* templ = nullptr;
  CustomersSpawner2* spawner = nullptr;
};

TEST_F(GameRoom, FirstWaveSendsOneCustomerPerActiveTableOneASecond) {
  build();
  table({4, 0, 2});
  table({4, 0, 4});
  table({4, 0, 6});
  table({4, 0, 8}).gameObject().setActive(false);  // still behind its buy point
  std::vector<size_t> counts;
  for (double t : {0.95, 1.05, 1.95, 2.05, 2.95, 3.05, 6.0}) {
    tw.advance(t - tw.time());
    counts.push_back(customers().size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(spawner->tablesCount, 0);
  EXPECT_FALSE(spawner->isInvoking("Customer"));
}

TEST_F(GameRoom, RoomWithoutActiveTableSendsNoWaveButStillServesCalls) {
  build();
  table({4, 0, 2}).gameObject().setActive(false);
  tw.advance(3);
  EXPECT_EQ(customers().size(), 0u);
  EXPECT_FALSE(spawner->isInvoking("Customer"));
  spawner->Customer();
  EXPECT_EQ(customers().size(), 1u);
  EXPECT_EQ(spawner->tablesCount, -1);
}

TEST_F(GameRoom, QueueWaitsBehindTheCustomerAheadAndEachTakesOneReceipt) {
  build();
  table({4, 0, 2});
  table({4, 0, 4});
  tw.advance(6);  // both arrived; the player is not at the counter
  auto cs = customers();
  ASSERT_EQ(cs.size(), 2u);
  customerRoom2& first = *cs[0];
  customerRoom2& second = *cs[1];
  EXPECT_TRUE(first.counterother);
  EXPECT_FALSE(second.counterother);
  EXPECT_LT(second.gameObject().position().z, first.gameObject().position().z - 1);
  EXPECT_EQ(second.getComponent<SplineFollower>()->followSpeed, 0);
  EXPECT_TRUE(second.anim->getBool("Idle"));
  EXPECT_FALSE(first.agentwait);  // no receipt without the player
  GameObject& holder = *counter->tableholder.get();
  EXPECT_EQ(holder.childCount(), 1);

  counter->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return first.agentwait; }, 1.6));
  EXPECT_FALSE(first.anim->getBool("Idle"));
  EXPECT_EQ(first.gameObject().childCount(), 2);  // hands and back volume: the receipt is gone
  // The customer behind moves on 1.5 s after the one ahead has left it.
  ASSERT_TRUE(tw.advanceUntil([&] { return second.getComponent<SplineFollower>()->followSpeed == 6; }, 4));
  EXPECT_FALSE(second.anim->getBool("Idle"));
  ASSERT_TRUE(tw.advanceUntil([&] { return second.agentwait; }, 6));
  EXPECT_EQ(holder.childCount(), 1);  // one printed and one taken per customer
  EXPECT_NE(first.gameObject().position().x, 0);
}

TEST_F(GameRoom, PlayFillsTheImageThenPaysLeavesAndIsReplaced) {
  build(5);
  Customertable2& t = table({4, 0, 3}, "HitGame", "Cube90");
  counter->isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return seated(t); }, 10));
  customerRoom2& c = *customers()[0];
  EXPECT_TRUE(c.anim->getBool("Hit"));
  EXPECT_EQ(t._Customer.get(), &c);
  ObjectRef first = c.object();
  std::vector<float> fills;
  for (int k = 0; k < 5; ++k) {
    tw.advance(k == 0 ? 0.5 : 1.0);
    fills.push_back(t.fillimg->fillAmount());
  }
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(fills[k], 0.2f * float(k + 1), 1e-5f) << k;
  EXPECT_EQ(kit.countTagged("Money"), 0);

  tw.advance(0.55);  // 5 s after sitting down the customer gets up
  ASSERT_EQ(kit.countTagged("Money"), 1);
  GameObject* money = kit.tagged("Money")[0];
  EXPECT_FALSE(c.anim->getBool("Hit"));
  EXPECT_TRUE(c.anim->getBool("isWalking"));
  EXPECT_NEAR(money->position().x, 4, 0.05f);
  EXPECT_NEAR(money->position().z, 3, 0.05f);
  EXPECT_FLOAT_EQ(money->position().y, RoomKit::kMoneyHeight);
  EXPECT_FALSE(t.isFull);
  EXPECT_FALSE(t.isCustomerSit);
  EXPECT_FALSE(t._Customer);
  EXPECT_EQ(t.orderedFoodName, "None");
  tw.advance(0.2);
  EXPECT_EQ(t.fillimg->fillAmount(), 0);

  ASSERT_TRUE(tw.advanceUntil([&] { return !first; }, 10));
  EXPECT_EQ(tw.log().count("Count"), 1);
  ASSERT_EQ(customers().size(), 1u);  // exactly one replacement
  EXPECT_EQ(kit.countTagged("Money"), 1);
  // The replacement plays at the freed table in turn.
  EXPECT_TRUE(tw.advanceUntil([&] { return seated(t); }, 15));
}

TEST_F(GameRoom, ALateTableIsChosenOnlyByCustomersCreatedAfterIt) {
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    TestWorld w(seed);
    RoomKit k(w);
    Counter& ctr = k.counter({0, 0, 0.2f});
    auto& tpl = k.customerTemplate<customerRoom2>(true, 30);
    auto& sp = w.add<CustomersSpawner2>(w.object("Spawner", &k.root));
    sp.customerPrefab = {tpl.object()};
    sp.spawnPos = w.object("Spawn", &k.root, {0, 0, -10}).ref();
    sp.path = &k.path({0, 0, -10}, {0, 0, 0});
    sp.exitTransform = k.exit({-10, 0, 2}, {-7, 0, 2});
    Customertable2& a = k.table<Customertable2>({4, 0, 2}, "Cube0");
    Customertable2& late = k.table<Customertable2>({4, 0, 6}, "Cube0");
    late.gameObject().setActive(false);
    ctr.isplayerStay = true;
    w.advance(1.5);  // the first customer exists and has collected its tables
    late.gameObject().setActive(true);
    sp.Customer();
    EXPECT_EQ(sp.tablesCount, -1);
    ASSERT_TRUE(w.advanceUntil([&] { return a.isCustomerSit && late.isCustomerSit; }, 20)) << seed;
    auto cs = w.world().findAllInScene<customerRoom2>();
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_EQ(a._Customer.get(), cs[0]) << seed;
    EXPECT_EQ(late._Customer.get(), cs[1]) << seed;
  }
}

TEST_F(GameRoom, ChairTagGivesTheFacingAndTableTagTheGame) {
  struct Case {
    const char* game;
    const char* chair;
    const char* boolSet;
    bool value;
    float facing;  // heading reached, 0..360
  };
  const Case cases[] = {
      {"CarGame", "Cube-90", "Playing", true, 270}, {"DancingGame", "Cube90", "Dancing", true, 90},
      {"HitGame", "Cube0", "Hit", true, 359},       {"TableGame", "Sofa", "TableGame", true, 0},
      {"Lounge", "Cube90", "isWalking", false, 90},
  };
  for (const Case& cs : cases) {
    TestWorld w;
    RoomKit k(w);
    Customertable2& t = k.table<Customertable2>({3, 0, 0}, cs.chair);
    t.gameObject().tag = cs.game;
    GameObject& o = w.object("Customer", &k.root, {3, 0, 0});
    auto& c = k.dress<customerRoom2>(o, false);
    c.eatingTime = 30;
    c.anim->setBool("isWalking", true);
    w.frame();
    c.TakeTable();
    ASSERT_TRUE(w.advanceUntil([&] { return t.isCustomerSit; }, 1)) << cs.game;
    EXPECT_EQ(c.anim->getBool(cs.boolSet), cs.value) << cs.game;
    if (cs.facing == 270 || cs.facing == 90) {
      w.advance(0.3);  // half of the 90 degree turn at 150 degrees per second
      EXPECT_NEAR(heading(o), cs.facing == 270 ? 315 : 45, 2.6f) << cs.chair;
    }
    w.advance(0.4);
    EXPECT_NEAR(heading(o), cs.facing, 1e-3f) << cs.chair;
  }
}

TEST_F(GameRoom, ScreenShowsThePicturesAndEndsOnPictureTwoAfterAnEarlyExit) {
  struct Case {
    float eatingTime;
    std::vector<int> shown;  // at 0.1, 2.1, 3.1, 4.1 and 6 s after sitting down; -1: none
  };
  const Case cases[] = {{3, {0, 1, -1, 2, 2}}, {5, {0, 1, 1, 2, -1}}};
  for (const Case& cs : cases) {
    TestWorld w;
    RoomKit k(w);
    Customertable2& t = k.table<Customertable2>({3, 0, 0}, "Cube0");
    auto& screen = w.add<SpriteChange>(t.gameObject());
    for (int i = 0; i < 3; ++i) {
      GameObject& pic = w.object("Picture", &t.gameObject());
      pic.setActive(false);
      screen.gamingsprite.push_back(pic.ref());
    }
    auto shown = [&] {
      int s = -1, n = 0;
      for (int i = 0; i < 3; ++i)
        if (screen.gamingsprite[i]->activeSelf()) {
          s = i;
          ++n;
        }
      return n > 1 ? 99 : s;
    };
    GameObject& o = w.object("Customer", &k.root, {3, 0, 0});
    k.dress<customerRoom2>(o, false).eatingTime = cs.eatingTime;
    w.frame();
    o.getComponent<customerRoom2>()->TakeTable();
    ASSERT_TRUE(w.advanceUntil([&] { return t.isCustomerSit; }, 1));
    double sat = w.time();
    std::vector<int> seen;
    for (double at : {0.1, 2.1, 3.1, 4.1, 6.0}) {
      w.advance(sat + at - w.time());
      seen.push_back(shown());
    }
    EXPECT_EQ(seen, cs.shown) << cs.eatingTime;
  }
}

// More customers than tables (a buy point sent one extra): the extra one waits at the counter
// without a receipt until a table frees up, and nobody is lost.
TEST_F(GameRoom, WithEveryTableReservedTheNextCustomerWaitsAtTheCounter) {
  build(3);
  Customertable2& t = table({4, 0, 3});
  counter->isplayerStay = true;
  tw.advance(1.1);
  spawner->Customer();
  ASSERT_TRUE(tw.advanceUntil([&] { return seated(t); }, 10));
  auto cs = customers();
  ASSERT_EQ(cs.size(), 2u);
  customerRoom2& waiting = *cs[1];
  ASSERT_TRUE(tw.advanceUntil([&] { return bool(waiting.counterother); }, 10));
  tw.advance(1.5);
  EXPECT_FALSE(waiting.agentwait);
  EXPECT_TRUE(waiting.waitingForTable());
  EXPECT_TRUE(waiting.anim->getBool("Idle"));
  EXPECT_TRUE(waiting.isInvoking("Reciptrecieve"));
  // When the first gets up, the one waiting takes the table.
  ASSERT_TRUE(tw.advanceUntil([&] { return t._Customer.get() == &waiting; }, 15));
  EXPECT_FALSE(waiting.waitingForTable());
  EXPECT_GE(kit.countTagged("Money"), 1);
  ASSERT_TRUE(tw.advanceUntil([&] { return kit.countTagged("Money") == 2; }, 10));
  EXPECT_EQ(customers().size(), 2u);
}

// A customer waiting at the counter because every table of its list is reserved takes a table
// unlocked in the meantime rather than waiting for a busy one.
TEST_F(GameRoom, ACustomerWaitingForATableTakesOneUnlockedMeanwhile) {
  build(30);
  Customertable2& busy = table({4, 0, 3});
  Customertable2& late = table({4, 0, 6});
  late.gameObject().setActive(false);
  counter->isplayerStay = true;
  tw.advance(1.1);
  spawner->Customer();  // one more than the room has tables
  ASSERT_TRUE(tw.advanceUntil([&] { return seated(busy); }, 10));
  customerRoom2& waiting = *customers()[1];
  ASSERT_TRUE(tw.advanceUntil([&] { return bool(waiting.counterother); }, 10));
  tw.advance(2);
  EXPECT_FALSE(waiting.agentwait);
  late.gameObject().setActive(true);
  ASSERT_TRUE(tw.advanceUntil([&] { return seated(late); }, 10));
  EXPECT_EQ(late._Customer.get(), &waiting);
  EXPECT_EQ(busy._Customer.get(), customers()[0]);
}

// Ten minutes of a busy room: every customer pays once and is replaced once, receipts do not
// pile up, and nothing else is left behind.
TEST_F(GameRoom, TenMinutesOfPlayLeaveOnlyPaymentsBehind) {
  build(3);
  table({4, 0, 2}, "CarGame", "Cube90");
  table({4, 0, 4}, "DancingGame", "Cube-90");
  table({4, 0, 6}, "HitGame", "Cube0");
  counter->isplayerStay = true;
  tw.advance(30);
  size_t settled = tw.world().liveObjectCount() - size_t(kit.countTagged("Money"));
  tw.advance(570);
  int paid = kit.countTagged("Money");
  EXPECT_GT(paid, 100);
  EXPECT_EQ(customers().size(), 3u);
  EXPECT_EQ(counter->tableholder->childCount(), 1);
  // Each exit logs once; a customer still walking out has paid and not yet reached it.
  int exits = tw.log().count("Count");
  EXPECT_LE(exits, paid);
  EXPECT_GE(exits, paid - 3);
  size_t now = tw.world().liveObjectCount() - size_t(paid);
  EXPECT_LE(now, settled + 3);
  EXPECT_GE(now + 3, settled);
}

TEST_F(GameRoom, FoodReachingATableMarksItDelivered) {
  Customertable2& t = kit.table<Customertable2>({3, 0, 0});
  auto& v = tw.add<BoxCollider>(t.gameObject());
  v.setTrigger(true);
  GameObject& food = tw.object("Plate", nullptr, {3, 0, 5});
  food.tag = "Food";
  tw.add<BoxCollider>(food).setSize({0.3f, 0.3f, 0.3f});
  tw.add<RigidBody>(food);
  tw.advance(0.1);
  EXPECT_FALSE(t.isFoodDelivered);
  food.setPosition({3, 0, 0});
  tw.advance(0.1);
  EXPECT_TRUE(t.isFoodDelivered);
}

}  // namespace
