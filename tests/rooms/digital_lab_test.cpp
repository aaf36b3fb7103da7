// Digital lab: the two spawner paths, choosing and facing a table, the headphone supply, the
// listening cycle with its payment, and more customers than tables.
#include "rooms/digital_lab.h"

#include <gtest/gtest.h>

#include "tests/rooms/room_kit.h"

using namespace tt;
using namespace tt::test;

namespace {

class DigitalLab : public ::testing::Test {
 protected:
  DigitalLab() : kit(tw), row(tw.object("Row", &kit.root)) {}

  void build(float eatingTime = 3) {
    templ = &kit.customerTemplate<DigitalLab_customer>(false, eatingTime);
    GameObject& own = kit.child("OwnHeadphone", templ->gameObject(), {0, 1.7f, 0});
    own.setActive(false);
    templ->headphone = own.ref();
    spawner = &tw.add<DigitalLab_Spawner>(tw.object("Spawner", &kit.root));
    spawner->customerPrefab = templ->object();
    spawner->spawnPos = tw.object("Spawn", &kit.root, {0, 0, -5}).ref();
    spawner->exitTransform = kit.exit({-10, 0, 0}, {-7, 0, 0});
  }

  // A table two levels below the row (row / desk / table), optionally with a headphone on it.
  DigitalLab_table& table(Vec3 pos, bool withHeadphone = true, float chairYaw = 0) {
    GameObject& desk = tw.object("Desk", &row);
    DigitalLab_table& t = kit.table<DigitalLab_table>(pos, "Untagged", chairYaw, &desk);
    GameObject& holder = tw.object("Holder", &t.gameObject(), {0, 1, 0});
    t.table_holder = holder.ref();
    if (withHeadphone) tw.object("Headphone", &holder).tag = "HeadPhone";
    return t;
  }

  std::vector<DigitalLab_customer*> customers() { return tw.world().findAllInScene<DigitalLab_customer>(); }

  TestWorld tw;
  RoomKit kit;
  GameObject& row;
  DigitalLab_customer* templ = nullptr;
  DigitalLab_Spawner* spawner = nullptr;
};

TEST_F(DigitalLab, FirstPathSendsOnePerTableThenOneForEachCallWithoutGoingBelowZero) {
  build(30);
  table({4, 0, 2});
  table({4, 0, 4});
  std::vector<size_t> counts;
  for (double t : {0.95, 1.05, 1.95, 2.05, 4.0}) {
    tw.advance(t - tw.time());
    counts.push_back(customers().size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 1, 2, 2}));
  EXPECT_FALSE(spawner->isInvoking("DigitalLab_customer"));
  spawner->DigitalLab_customer();
  EXPECT_EQ(customers().size(), 3u);
  EXPECT_EQ(spawner->tablesCount, 0);
}

TEST_F(DigitalLab, SecondPathLogsTheCountAndStopsWhenItIsUsedUp) {
  build(30);
  table({4, 0, 2});
  table({4, 0, 4});
  table({4, 0, 6});
  tw.frame();
  ASSERT_EQ(spawner->tablesCount, 3);
  spawner->Digitallab_Customer();
  EXPECT_EQ(tw.log().lines().back(), "STRTTTTTTTT:3");
  EXPECT_EQ(spawner->tablesCount, 2);
  tw.advance(4);  // the first path sends the other two
  ASSERT_EQ(spawner->tablesCount, 0);
  ASSERT_EQ(customers().size(), 3u);
  // Started with nothing left, the second path sends one customer and stops.
  spawner->Digitallab_secondspawner();
  tw.advance(4);
  EXPECT_EQ(customers().size(), 4u);
  EXPECT_EQ(tw.log().lines().back(), "STRTTTTTTTT:0");
  EXPECT_FALSE(spawner->isInvoking("Digitallab_Customer"));
}

TEST_F(DigitalLab, ChairAngleGivesTheFacing) {
  const std::pair<float, float> cases[] = {{270, 270}, {0, 0}, {90, 90}, {180, 180}, {45, 0}};
  for (auto [chair, facing] : cases) {
    TestWorld w;
    RoomKit k(w);
    GameObject& r = w.object("Row", &k.root);
    DigitalLab_table& t = k.table<DigitalLab_table>({3, 0, 0}, "Untagged", chair, &w.object("Desk", &r));
    GameObject& o = w.object("Customer", &k.root, {3, 0, 0});
    o.setRotation(Quat::yaw(10));
    auto& c = k.dress<DigitalLab_customer>(o, false);
    c.eatingTime = 30;
    ASSERT_TRUE(w.advanceUntil([&] { return t.isCustomerSit; }, 1)) << chair;
    EXPECT_FALSE(c.anim->getBool("isWalking"));
    EXPECT_EQ(o.parent(), &r);  // placed under the table's grandparent
    w.advance(1.3);             // the longest turn, 170 degrees, takes 1.13 s
    EXPECT_NEAR(heading(o) == 360 ? 0 : heading(o), facing, 1e-3f) << chair;
  }
}

TEST_F(DigitalLab, SupplyLaysARowOfHeadphonesEveryHalfSecondUpToEight) {
  GameObject& holder = tw.object("SupplyHolder", nullptr, {5, 1, 2});
  GameObject& hp = tw.templ("Headphone");
  hp.tag = "HeadPhone";
  auto& supply = tw.add<DigitalLab_counter>(tw.object("Supply"));
  supply.table_holder = holder.ref();
  supply.headphone = hp.ref();
  std::vector<float> xs;
  tw.advance(0.05);
  EXPECT_EQ(holder.childCount(), 0);
  for (int i = 1; i <= 3; ++i) {
    tw.advance(0.5);
    ASSERT_EQ(holder.childCount(), i);
    xs.push_back(holder.child(i - 1)->position().x);
  }
  EXPECT_EQ(xs, (std::vector<float>{5.0f, 4.5f, 4.0f}));
  Vec3 e = holder.child(0)->rotation().eulerDegrees();
  EXPECT_NEAR(e.x, 90, 1e-3f);
  EXPECT_NEAR(e.y, 0, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);
  tw.advance(5);
  EXPECT_EQ(kit.countTagged("HeadPhone"), 8);
  EXPECT_EQ(supply.headphones, 8);
  EXPECT_EQ(supply.counter, 8);
  // A hidden headphone no longer counts: the row grows by one more.
  holder.child(2)->setActive(false);
  tw.advance(0.5);
  EXPECT_EQ(holder.childCount(), 9);
  EXPECT_FLOAT_EQ(holder.child(8)->position().x, 1.0f);
  EXPECT_EQ(supply.increaseX, 9);
}

TEST_F(DigitalLab, CustomerListensPaysAndIsReplaced) {
  build(3);
  DigitalLab_table& t = table({4, 0, 2});
  GameObject& onTable = *t.table_holder->child(0);
  ASSERT_TRUE(tw.advanceUntil([&] { return t.isCustomerSit; }, 5));
  DigitalLab_customer& c = *customers()[0];
  ObjectRef first = c.object();
  EXPECT_EQ(c.gameObject().parent(), &row);
  EXPECT_EQ(c.gameObject().localScale(), (Vec3{1, 1, 1}));
  tw.advance(0.95);
  EXPECT_TRUE(onTable.activeSelf());
  tw.advance(0.1);  // the first check, 1 s after sitting down, finds the headphone
  EXPECT_FALSE(onTable.activeSelf());
  EXPECT_TRUE(c.headphone->activeSelf());
  EXPECT_TRUE(c.anim->getBool("isEating"));
  tw.advance(3);
  EXPECT_TRUE(onTable.activeSelf());
  EXPECT_FALSE(c.headphone->activeSelf());
  EXPECT_FALSE(c.anim->getBool("isEating"));
  EXPECT_TRUE(c.anim->getBool("isWalking"));
  EXPECT_EQ(kit.countTagged("Money"), 0);
  tw.advance(1);  // the payment comes 1 s after the headphone goes back
  ASSERT_EQ(kit.countTagged("Money"), 1);
  GameObject* money = kit.tagged("Money")[0];
  EXPECT_NEAR(money->position().x, 4, 0.05f);
  EXPECT_NEAR(money->position().z, 2, 0.05f);
  EXPECT_FLOAT_EQ(money->position().y, RoomKit::kMoneyHeight);
  EXPECT_FALSE(t.isFull);
  EXPECT_FALSE(t._Customer);
  ASSERT_TRUE(tw.advanceUntil([&] { return !first; }, 10));
  EXPECT_EQ(customers().size(), 1u);
  EXPECT_EQ(spawner->tablesCount, 0);
}

TEST_F(DigitalLab, TableWithoutAHeadphoneKeepsItsCustomerWaiting) {
  build(3);
  DigitalLab_table& t = table({4, 0, 2}, false);
  ASSERT_TRUE(tw.advanceUntil([&] { return t.isCustomerSit; }, 5));
  tw.advance(5);
  EXPECT_FALSE(t.headphone);
  EXPECT_TRUE(customers()[0]->isInvoking("Disscusion"));
  tw.object("Late", t.table_holder.get());  // a headphone arrives
  tw.advance(1.05);
  EXPECT_TRUE(t.headphone);
  EXPECT_TRUE(customers()[0]->anim->getBool("isEating"));
}

// A paid stage sends one more customer than the lab has tables: it waits where it appeared and
// takes the table once it is free.
TEST_F(DigitalLab, ExtraCustomerWaitsForAFreeTable) {
  build(2);
  DigitalLab_table& t = table({4, 0, 2});
  tw.advance(1.5);
  spawner->DigitalLab_customer();
  auto cs = customers();
  ASSERT_EQ(cs.size(), 2u);
  DigitalLab_customer& extra = *cs[1];
  tw.advance(3);
  EXPECT_NE(t._Customer.get(), &extra);
  EXPECT_TRUE(extra.isInvoking("TakeTable"));
  ASSERT_TRUE(tw.advanceUntil([&] { return t._Customer.get() == &extra; }, 15));
  ASSERT_TRUE(tw.advanceUntil([&] { return kit.countTagged("Money") == 2; }, 10));
  EXPECT_EQ(customers().size(), 2u);
}

// With every lab table still locked, the first path sends its one customer (the count is
// already 0) and stops; that customer waits and takes the first table to be unlocked.
TEST_F(DigitalLab, ACustomerOfALockedLabTakesTheFirstTableUnlocked) {
  build(2);
  DigitalLab_table& t = table({4, 0, 2});
  t.gameObject().setActive(false);
  tw.advance(1.05);
  ASSERT_EQ(customers().size(), 1u);
  EXPECT_FALSE(spawner->isInvoking("DigitalLab_customer"));
  EXPECT_EQ(spawner->tablesCount, 0);
  tw.advance(3);
  EXPECT_EQ(customers().size(), 1u);
  t.gameObject().setActive(true);
  ASSERT_TRUE(tw.advanceUntil([&] { return t.isCustomerSit; }, 5));
  EXPECT_EQ(t._Customer.get(), customers()[0]);
}

// Ten minutes of a busy lab fed by a supply: every customer pays once and is replaced once,
// and the only things that pile up are the payments and the supply's eight headphones.
TEST_F(DigitalLab, TenMinutesOfListeningLeaveOnlyPaymentsBehind) {
  build(3);
  table({4, 0, 2}, false);
  table({4, 0, 4}, false, 90);
  table({4, 0, 6}, false, 270);
  GameObject& hp = tw.templ("Headphone");
  hp.tag = "HeadPhone";
  auto& supply = tw.add<DigitalLab_counter>(tw.object("Supply", &kit.root));
  supply.headphone = hp.ref();
  // The supply fills the first table's holder; the other two get one headphone each by hand.
  auto tables = tw.world().findAllInScene<DigitalLab_table>();
  supply.table_holder = tables[0]->table_holder;
  tw.object("Headphone", tables[1]->table_holder.get()).tag = "HeadPhone";
  tw.object("Headphone", tables[2]->table_holder.get()).tag = "HeadPhone";
  tw.advance(30);
  size_t settled = tw.world().liveObjectCount() - size_t(kit.countTagged("Money"));
  tw.advance(570);
  int paid = kit.countTagged("Money");
  EXPECT_GT(paid, 100);
  EXPECT_EQ(customers().size(), 3u);
  // Eight shown at most, two of them laid by hand; the ones lying hidden while they are worn are
  // topped up, one for each of the three tables.
  EXPECT_LE(supply.counter, 9);
  size_t now = tw.world().liveObjectCount() - size_t(paid);
  EXPECT_LE(now, settled + 3);
  EXPECT_GE(now + 3, settled);
}

}  // namespace
