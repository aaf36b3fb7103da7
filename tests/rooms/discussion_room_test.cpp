// Discussion room: the first wave, the sofa pairing seated customers, facings, the fill image
// and its turn, the timing of dance, payment and exit, and a whole round through the queue.
#include "rooms/discussion_room.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/rooms/room_kit.h"

using namespace tt;
using namespace tt::test;

namespace {

// Seats in a row with their customers placed on them, skipping the queue.
class Sofa {
 public:
  explicit Sofa(TestWorld& w, float eatingTime = 4) : tw(w), kit(w), eatingTime_(eatingTime) {
    sofa = &tw.add<Disscusion_Sofa>(tw.object("Sofa", &kit.root));
  }

  Disscusion_table& seat(float x, const std::string& chairTag = "Cube0") {
    return kit.table<Disscusion_table>({x, 0, 0}, chairTag);
  }

  // A customer standing on the seat at `x`; it takes that seat once started.
  Disscusion_customer& customer(float x) {
    GameObject& o = tw.object("Customer", &kit.root, {x, 0, 0});
    auto& c = kit.dress<Disscusion_customer>(o, false);
    c.eatingTime = eatingTime_;
    GameObject& f = tw.object("FillObject", &o, {0, 2, 0});
    f.setActive(false);
    c.fillimgobject = f.ref();
    c.Fillimg = &tw.add<FillImage>(f);
    return c;
  }

  // Starts the customers and sends each to the seat it stands on.
  void seatAll(std::vector<Disscusion_customer*> cs) {
    tw.frame();
    for (auto* c : cs) {
      for (Disscusion_table* t : tw.world().findAllInScene<Disscusion_table>())
        if (distance(t->gameObject().position(), c->gameObject().position()) < 0.01f) c->tables = {t};
      c->TakeTable();
    }
  }

  static int dance(Disscusion_customer& c) { return c.anim->getInteger("Dance"); }

  TestWorld& tw;
  RoomKit kit;
  Disscusion_Sofa* sofa;

 private:
  float eatingTime_;
};

TEST(DiscussionRoom, FirstWaveSendsOnePerSeatOneASecond) {
  TestWorld tw;
  RoomKit kit(tw);
  for (float x : {3.0f, 4.0f, 5.0f, 6.0f}) kit.table<Disscusion_table>({x, 0, 4});
  auto& sp = tw.add<Disscusion_spawner>(tw.object("Spawner", &kit.root));
  sp.customerPrefab = kit.customerTemplate<Disscusion_customer>(true, 4).object();
  sp.spawnPos = tw.object("Spawn", &kit.root, {0, 0, -10}).ref();
  sp.path = &kit.path({0, 0, -10}, {0, 0, 0});
  std::vector<int> counts;
  for (double t : {0.95, 1.05, 2.05, 3.05, 3.95, 4.05, 7.0}) {
    tw.advance(t - tw.time());
    counts.push_back(tw.world().countInScene<Disscusion_customer>());
  }
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 3, 4, 4}));
  EXPECT_FALSE(sp.isInvoking("Disscusion_customer"));
}

TEST(DiscussionRoom, SecondSeatedCustomerStartsBothWithinHalfASecondEachWithItsOwnDance) {
  std::set<std::pair<int, int>> dances;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    TestWorld tw(seed);
    Sofa s(tw);
    Disscusion_table& a = s.seat(2);
    Disscusion_table& b = s.seat(4);
    auto& first = s.customer(2);
    auto& second = s.customer(4);
    s.seatAll({&first});
    tw.advance(2);
    EXPECT_TRUE(a.isCustomerSit);
    EXPECT_EQ(Sofa::dance(first), 0);  // alone on the sofa: waits
    EXPECT_TRUE(first.anim->getBool("Idle"));
    EXPECT_EQ(s.sofa->counter, 1);
    s.seatAll({&second});
    ASSERT_TRUE(tw.advanceUntil([&] { return b.isCustomerSit; }, 1));
    ASSERT_TRUE(tw.advanceUntil([&] { return Sofa::dance(first) != 0; }, 0.5)) << seed;
    EXPECT_NE(Sofa::dance(second), 0);
    EXPECT_FALSE(second.anim->getBool("Idle"));
    EXPECT_TRUE(first.fillimgobject->activeSelf());
    EXPECT_EQ(s.sofa->counter, 0);
    EXPECT_TRUE(s.sofa->customerlist.empty());
    dances.insert({Sofa::dance(first), Sofa::dance(second)});
  }
  for (auto [x, y] : dances) {
    EXPECT_TRUE(x == 1 || x == 2);
    EXPECT_TRUE(y == 1 || y == 2);
  }
  EXPECT_TRUE(dances.count({1, 2}) || dances.count({2, 1}));  // drawn for each customer
}

// Three seated before a check: the first two start, the third waits for the next partner.
TEST(DiscussionRoom, AThirdCustomerBeforeTheCheckWaitsForTheNextPartner) {
  TestWorld tw;
  Sofa s(tw);
  for (float x : {2.0f, 4.0f, 6.0f, 8.0f}) s.seat(x);
  auto& c1 = s.customer(2);
  auto& c2 = s.customer(4);
  auto& c3 = s.customer(6);
  auto& c4 = s.customer(8);
  tw.frame();  // the sofa's first check comes 0.1 s after it starts
  s.seatAll({&c1, &c2, &c3});
  tw.advance(0.6);
  EXPECT_NE(Sofa::dance(c1), 0);
  EXPECT_NE(Sofa::dance(c2), 0);
  EXPECT_EQ(Sofa::dance(c3), 0);
  EXPECT_EQ(s.sofa->counter, 1);
  s.seatAll({&c4});
  tw.advance(0.6);
  EXPECT_NE(Sofa::dance(c3), 0);
  EXPECT_NE(Sofa::dance(c4), 0);
  EXPECT_EQ(s.sofa->counter, 0);
}

TEST(DiscussionRoom, ChairTagsGiveTheFacings) {
  const std::pair<const char*, float> cases[] = {{"Cube-90", 270}, {"Cube90", 90}, {"Cube0", 0}, {"Bench", 0}};
  for (auto [tag, facing] : cases) {
    TestWorld tw;
    Sofa s(tw);
    s.seat(2, tag);
    auto& c = s.customer(2);
    c.gameObject().setRotation(Quat::yaw(30));
    s.seatAll({&c});
    tw.advance(1);
    EXPECT_NEAR(heading(c.gameObject()), facing, 1e-3f) << tag;
  }
}

TEST(DiscussionRoom, FillImageObjectTurnsOnlyAtHeadings90And270) {
  const std::pair<float, bool> cases[] = {{90, true}, {270, true}, {45, false}, {180, false}};
  for (auto [yaw, turned] : cases) {
    TestWorld tw;
    Sofa s(tw);
    auto& c = s.customer(2);
    c.gameObject().setRotation(Quat::yaw(yaw));
    GameObject& f = *c.fillimgobject.get();
    f.setRotation(Quat::yaw(10));
    tw.frame();
    float expected = turned ? 180 : 10;
    EXPECT_NEAR(f.rotation().eulerDegrees().y, expected, 1e-3f) << yaw;
  }
}

TEST(DiscussionRoom, DiscussionFillsThenStopsAndPaysASecondLater) {
  TestWorld tw;
  Sofa s(tw, 4);
  Disscusion_table& a = s.seat(2);
  s.seat(4);
  auto& c1 = s.customer(2);
  auto& c2 = s.customer(4);
  s.seatAll({&c1, &c2});
  ASSERT_TRUE(tw.advanceUntil([&] { return Sofa::dance(c1) != 0; }, 1));
  double started = tw.time();
  tw.advance(2.0 / 60);  // the first count lands in the timers after this frame's update
  EXPECT_FLOAT_EQ(c1.Fillimg->fillAmount(), 0.25f);
  tw.advance(started + 2.5 - tw.time());
  EXPECT_FLOAT_EQ(c1.Fillimg->fillAmount(), 0.75f);
  tw.advance(started + 3.05 - tw.time());
  EXPECT_FLOAT_EQ(c1.Fillimg->fillAmount(), 1.0f);
  tw.advance(started + 3.95 - tw.time());
  EXPECT_NE(Sofa::dance(c1), 0);
  tw.advance(0.1);
  EXPECT_EQ(Sofa::dance(c1), 0);
  EXPECT_FALSE(c1.fillimgobject->activeSelf());
  EXPECT_EQ(s.kit.countTagged("Money"), 0);
  EXPECT_TRUE(a.isFull);
  tw.advance(0.9);
  EXPECT_EQ(s.kit.countTagged("Money"), 0);
  tw.advance(0.1);  // 1 s after the dance stopped
  ASSERT_EQ(s.kit.countTagged("Money"), 2);
  EXPECT_FALSE(a.isFull);
  EXPECT_FALSE(a.isCustomerSit);
  EXPECT_FALSE(a._Customer);
  for (GameObject* m : s.kit.tagged("Money")) EXPECT_FLOAT_EQ(m->position().y, RoomKit::kMoneyHeight);
}

// The whole round: queue on the path, receipts at the counter, seats, the sofa, payment, exit and
// one replacement each.
TEST(DiscussionRoom, CustomersQueueSitInPairsPayAndAreReplaced) {
  TestWorld tw;
  RoomKit kit(tw);
  tw.add<Disscusion_Sofa>(tw.object("Sofa", &kit.root));
  Counter& counter = kit.counter({0, 0, 0.2f});
  Disscusion_table& a = kit.table<Disscusion_table>({4, 0, 2}, "Cube90");
  Disscusion_table& b = kit.table<Disscusion_table>({4, 0, 4}, "Cube90");
  auto& sp = tw.add<Disscusion_spawner>(tw.object("Spawner", &kit.root));
  sp.customerPrefab = kit.customerTemplate<Disscusion_customer>(true, 4).object();
  sp.spawnPos = tw.object("Spawn", &kit.root, {0, 0, -10}).ref();
  sp.path = &kit.path({0, 0, -10}, {0, 0, 0});
  sp.exitTransform = kit.exit({-10, 0, 2}, {-7, 0, 2});
  tw.advance(5);
  auto cs = tw.world().findAllInScene<Disscusion_customer>();
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[1]->getComponent<SplineFollower>()->followSpeed, 0);  // queued behind the first
  counter.isplayerStay = true;
  ASSERT_TRUE(tw.advanceUntil([&] { return cs[1]->getComponent<SplineFollower>()->followSpeed == 5; }, 5));
  ASSERT_TRUE(tw.advanceUntil([&] { return a.isCustomerSit && b.isCustomerSit; }, 10));
  ASSERT_TRUE(tw.advanceUntil([&] { return Sofa::dance(*cs[0]) != 0 && Sofa::dance(*cs[1]) != 0; }, 0.6));
  ObjectRef r0 = cs[0]->object(), r1 = cs[1]->object();
  ASSERT_TRUE(tw.advanceUntil([&] { return !r0 && !r1; }, 15));
  EXPECT_EQ(kit.countTagged("Money"), 2);
  EXPECT_EQ(tw.world().countInScene<Disscusion_customer>(), 2);
  EXPECT_EQ(sp.tablesCount, -2);
}

// Ten minutes of a room with an odd number of seats, so one customer is always left waiting for
// a partner: the pairs keep coming, every customer pays once and is replaced once, receipts do
// not pile up, and nothing else is left behind.
TEST(DiscussionRoom, TenMinutesWithAnOddSeatLeaveOnlyPaymentsBehind) {
  TestWorld tw;
  RoomKit kit(tw);
  tw.add<Disscusion_Sofa>(tw.object("Sofa", &kit.root));
  Counter& counter = kit.counter({0, 0, 0.2f});
  for (float z : {2.0f, 4.0f, 6.0f}) kit.table<Disscusion_table>({4, 0, z}, "Cube90");
  auto& sp = tw.add<Disscusion_spawner>(tw.object("Spawner", &kit.root));
  sp.customerPrefab = kit.customerTemplate<Disscusion_customer>(true, 3).object();
  sp.spawnPos = tw.object("Spawn", &kit.root, {0, 0, -10}).ref();
  sp.path = &kit.path({0, 0, -10}, {0, 0, 0});
  sp.exitTransform = kit.exit({-10, 0, 2}, {-7, 0, 2});
  counter.isplayerStay = true;
  tw.advance(30);
  size_t settled = tw.world().liveObjectCount() - size_t(kit.countTagged("Money"));
  tw.advance(570);
  int paid = kit.countTagged("Money");
  EXPECT_GT(paid, 60);
  EXPECT_EQ(tw.world().countInScene<Disscusion_customer>(), 3);
  EXPECT_EQ(counter.tableholder->childCount(), 1);
  size_t now = tw.world().liveObjectCount() - size_t(paid);
  EXPECT_LE(now, settled + 3);
  EXPECT_GE(now + 3, settled);
}

}  // namespace
