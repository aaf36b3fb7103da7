// Customer spawners: one customer per active table marker at the spawner's rhythm, then stop; the
// markers each kind counts; no marker at all; releases asked for from outside.
#include <gtest/gtest.h>

#include "busline/customer_spawner.h"
#include "tests/busline/line_scene.h"

namespace tt::test {
namespace {

constexpr double kTol = 0.021;

// A counter area: `tables` active markers and one inactive marker under the area, one active marker
// elsewhere in the scene, and a spawner of kind S with a Customer template.
template <class S>
struct Area {
  TestWorld tw;
  GameObject& area = tw.object("Area");
  GameObject& elsewhere = tw.object("Elsewhere");
  GameObject& exit = tw.object("Exit", &area, {9, 0, 0});
  GameObject& spawnPos = tw.object("SpawnPos", &area, {-5, 0, 2});
  SplinePath& path = addPath(tw, "Path", {{-5, 0, 2}, {5, 0, 2}}, &area);
  GameObject& dancing = tw.object("Dancing", &area);
  GameObject& templ = customerTemplate<Customer>(tw, "Customer", nullptr, 0);
  S* spawner = nullptr;
  Creations made{tw, "Customer"};

  explicit Area(int tables) {
    for (int i = 0; i < tables; ++i) tw.add<Customertable>(tw.object("Table", &area));
    tw.add<Customertable>(tw.object("Stored", &area)).gameObject().setActive(false);
    tw.add<Customertable>(tw.object("OtherTable", &elsewhere));
    dancing.setActive(false);
    spawner = &tw.add<S>(tw.object("Spawner", &area));
    if constexpr (std::is_same_v<S, CustomersSpawner>) {
      spawner->customerPrefab = {&templ, &templ};
      spawner->dancingspawner = &dancing;
    } else {
      spawner->customerPrefab = &templ;
    }
    spawner->spawnPos = &spawnPos;
    spawner->exitTransform = &exit;
    spawner->path = &path;
  }
  void release() {
    if constexpr (std::is_same_v<S, CustomersSpawner>) spawner->ScollerCustomer();
    else spawner->SpawnCustomer();
  }
};

void expectTimes(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i] + kSceneStart, kTol) << "release " << i;
}

// CustomerSpawner counts the whole scene's active markers (3 + 1 elsewhere), every 5 s;
// CustomersSpawner only those under its parent (3), every second, and then switches on dancing.
TEST(CustomerSpawner, ReleasesOnePerActiveTableMarkerThenStops) {
  {
    Area<CustomerSpawner> a(3);
    a.tw.frame();
    EXPECT_EQ(a.spawner->tablesCount, 4);
    a.tw.advance(30);
    expectTimes(a.made.times, {1, 6, 11, 16});
    EXPECT_EQ(a.spawner->tablesCount, 0);
  }
  {
    Area<CustomersSpawner> a(3);
    a.tw.frame();
    EXPECT_EQ(a.spawner->tablesCount, 3);
    bool dancingBeforeThird = false;
    a.tw.advanceUntil(
        [&] {
          if (a.made.count() < 3) dancingBeforeThird |= a.dancing.activeSelf();
          return false;
        },
        10);
    expectTimes(a.made.times, {1, 2, 3});
    EXPECT_FALSE(dancingBeforeThird);
    EXPECT_TRUE(a.dancing.activeSelf());
  }
}

TEST(CustomerSpawner, AReleasedCustomerGetsThePathTheExitAndTheSpawnersParent) {
  Area<CustomersSpawner> a(1);
  a.tw.advance(1.5);
  auto customers = a.tw.world().findAll<Customer>(a.area);
  ASSERT_EQ(customers.size(), 1u);
  Customer& c = *customers[0];
  EXPECT_EQ(c.gameObject().parent(), &a.area);
  EXPECT_EQ(c.exitTransform.get(), &a.exit);
  EXPECT_EQ(follower(c).path.get(), &a.path);
}

TEST(CustomerSpawner, WithNoActiveTableMarkerKeepsReleasingEveryPeriod) {
  Area<CustomersSpawner> a(0);
  a.elsewhere.setActive(false);  // nor one elsewhere
  a.tw.advance(5.5);
  EXPECT_EQ(a.made.count(), 5);
  EXPECT_EQ(a.spawner->tablesCount, -5);
}

TEST(CustomerSpawner, AReleaseAskedForFromOutsideCountsAgainstTheBatch) {
  Area<CustomersSpawner> a(3);
  a.tw.advance(0.5);
  a.release();
  a.tw.advance(5);
  ASSERT_EQ(a.made.count(), 3);
  EXPECT_NEAR(a.made.times[0], 0.5, 1e-9);
  expectTimes({a.made.times[1], a.made.times[2]}, {1, 2});
  EXPECT_TRUE(a.dancing.activeSelf());
}

}  // namespace
}  // namespace tt::test
