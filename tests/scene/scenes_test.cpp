// The scene files under scenes/: each loads without an error and runs on its own, and in the town
// every buy point can be bought and what it sold is back from the first frame after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/customer.h"
#include "buypoints/buypoint.h"
#include "buypoints/staged_buypoint.h"
#include "core/gamemanager.h"
#include "host/store.h"
#include "rooms/digital_lab.h"
#include "scene/loader.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

std::string scenePath(const std::string& file) { return std::string(TT_SOURCE_DIR) + "/scenes/" + file; }

void load(TestWorld& tw, const std::string& file) {
  SceneLoadResult r = loadSceneFile(tw.world(), scenePath(file));
  std::string all;
  for (const auto& e : r.errors) all += e.text() + "\n";
  ASSERT_TRUE(r.ok()) << all;
}

// Every object, active or not, parents first.
void forEach(World& w, const std::function<void(GameObject&)>& fn) {
  std::function<void(ObjectId)> visit = [&](ObjectId id) {
    GameObject* o = w.get(id);
    if (!o) return;
    fn(*o);
    for (ObjectId c : o->children()) visit(c);
  };
  for (ObjectId id : w.roots()) visit(id);
}

int liveObjects(World& w) {
  int n = 0;
  w.forEachActiveInScene([&](GameObject&) { return ++n, true; });
  return n;
}

// The only lines the game itself writes to the log.
bool gameLogLine(const std::string& line) {
  return line == "Count" || line == std::string(36, 'A') || line.rfind("STRTTTTTTTT:", 0) == 0;
}

class EveryScene : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryScene, LoadsAndRunsThreeMinutesUnattended) {
  TestWorld tw;
  load(tw, GetParam());
  if (HasFatalFailure()) return;
  int most = 0;
  for (int second = 0; second < 180; ++second) {
    tw.advance(1);
    ASSERT_GE(tw.store().getInt(kWalletKey, 0), 0);
    most = std::max(most, liveObjects(tw.world()));
  }
  for (const std::string& line : tw.log().lines()) EXPECT_TRUE(gameLogLine(line)) << "log: " << line;
  // Nobody serves, so queues fill and stay: nothing keeps being made without bound.
  EXPECT_LT(most, 1000);
}

std::vector<std::string> sceneFiles() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(TT_SOURCE_DIR) + "/scenes"))
    if (e.path().extension() == ".json") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

INSTANTIATE_TEST_SUITE_P(Scenes, EveryScene, ::testing::ValuesIn(sceneFiles()),
                         [](const auto& info) { return info.param.substr(0, info.param.find('.')); });

TEST(Town, FirstBatchesArriveWhereTheyBelong) {
  TestWorld tw;
  load(tw, "town.json");
  if (HasFatalFailure()) return;
  tw.advance(20);
  // Line 1 opens with one stop: one parked bus, two seats, a passenger per seat.
  auto buses = tw.world().findAllInScene<Bus>();
  ASSERT_EQ(buses.size(), 1u);
  EXPECT_FALSE(buses[0]->move) << "parked at its stop";
  EXPECT_EQ(buses[0]->passengersseats, 2);
  EXPECT_EQ(buses[0]->reservedStop(), tw.world().findPath("/Town/Line1/Stop0")->getComponent<BusStops>());
  EXPECT_EQ(tw.world().countInScene<Customer>(), 2);
  EXPECT_TRUE(tw.world().findPath("/Town/Line1/Stop0/BuyPoint")->activeInHierarchy())
      << "a standing bus shows its stop's upgrade buy point";
  EXPECT_FALSE(tw.world().findPath("/Town/Line1/Stop1")->activeInHierarchy()) << "the second stop is for sale";
  EXPECT_FALSE(tw.world().findPath("/Town/Line2")->activeInHierarchy()) << "line 2 is for sale";
}

// A buy point the town sells, seen through its component wherever it sits.
struct Sale {
  std::string what;
  std::function<bool(const Store&)> sold;
  std::vector<ObjectRef> shows;  // active once sold
  ObjectRef zone;
};

std::vector<Sale> sales(World& w) {
  std::vector<Sale> out;
  auto single = [&](GameObject& o, auto* b) {
    if (!b) return;
    std::string key = numberKey(b->sr_number, "Unlocked");
    out.push_back({w.pathOf(o), [key](const Store& s) { return s.hasKey(key); }, {b->objecttounlock}, o.ref()});
  };
  forEach(w, [&](GameObject& o) {
    single(o, o.getComponent<Simple_Buypoints>());
    single(o, o.getComponent<Simple_Buypoints2>());
    single(o, o.getComponent<Simple_Buypoints3>());
    single(o, o.getComponent<Newworld_buypoint>());
    single(o, o.getComponent<Disscusion_buypoints>());
    if (auto* b = o.getComponent<Buypoints>()) {
      std::string key = prefixKey("Currentobject", b->unlockobject);
      out.push_back({w.pathOf(o),
                     [key](const Store& s) { return s.getInt(key, 0) == Buypoints::kFinalStage; },
                     {b->objecttounlock.back()},
                     o.ref()});
    }
    if (auto* b = o.getComponent<BusStops>()) {
      std::string key = prefixKey("Currentobject", b->unlockobject);
      out.push_back(
          {w.pathOf(o), [key](const Store& s) { return s.getInt(key, 0) == BusStops::kFinalStage; }, {}, b->buypoint});
    }
  });
  return out;
}

TEST(Town, EveryBuyPointSellsAndARestartKeepsWhatWasBought) {
  TestWorld tw;
  load(tw, "town.json");
  if (HasFatalFailure()) return;
  std::vector<Sale> all = sales(tw.world());
  ASSERT_EQ(all.size(), 15u) << "eleven single buy points, the lab's staged one and three line-1 stops";
  tw.store().setInt(kWalletKey, 1000000);
  GameObject* player = tw.world().findPath("/Town/Player");
  tw.advance(5);  // the line's first buses take their stops before anything is bought

  // Stand on each zone still selling, stepping off in between so every visit starts paying anew.
  const Vec3 away{0, 0, -8};
  for (int visit = 0; visit < 200; ++visit) {
    const Sale* next = nullptr;
    for (const Sale& s : all) {
      GameObject* z = s.zone.get();
      if (!s.sold(tw.store()) && z && z->activeInHierarchy()) {
        next = &s;
        break;
      }
    }
    if (!next) break;
    player->setPosition(away);
    tw.advance(0.1);
    player->setPosition(next->zone->position());
    tw.advance(1.5);
  }
  for (const Sale& s : all) {
    EXPECT_TRUE(s.sold(tw.store())) << s.what;
    for (const ObjectRef& o : s.shows) EXPECT_TRUE(o && o->activeInHierarchy()) << s.what << " shows what it sold";
  }
  tw.advance(5);

  // The next run: everything bought is there from the first frame, without buying it again.
  auto next = tw.restart();
  load(*next, "town.json");
  if (HasFatalFailure()) return;
  std::vector<Sale> again = sales(next->world());
  next->frame();
  for (const Sale& s : again)
    for (const ObjectRef& o : s.shows) EXPECT_TRUE(o && o->activeInHierarchy()) << s.what << " after a restart";
  next->advance(6);
  // Bought stops were shown before the spawners counted them: one bus per stop, four seats each.
  auto buses = next->world().findAllInScene<Bus>();
  std::set<BusStops*> stops;
  for (Bus* b : buses) {
    stops.insert(b->reservedStop());
    EXPECT_EQ(b->passengersseats, 4);
  }
  EXPECT_EQ(stops.size(), 3u);
  EXPECT_EQ(next->world().countInScene<Bus2>(), 2);
  EXPECT_EQ(next->world().countInScene<Bus3>(), 2);
}

TEST(Rooms, LabStageChangesNeverSeatTwoCustomersInOnePlace) {
  TestWorld tw;
  load(tw, "rooms.json");
  if (HasFatalFailure()) return;
  std::vector<DigitalLab_table*> tables;  // of every stage, shown or not
  forEach(tw.world(), [&](GameObject& o) {
    if (auto* t = o.getComponent<DigitalLab_table>()) tables.push_back(t);
  });
  ASSERT_EQ(tables.size(), 14u);
  std::set<const GameObject*> everSeated;
  auto seatedApart = [&] {
    std::vector<const GameObject*> seated;
    for (DigitalLab_table* t : tables)
      if (t->isCustomerSit && t->_Customer) seated.push_back(&t->_Customer->gameObject());
    for (size_t i = 0; i < seated.size(); ++i) {
      everSeated.insert(seated[i]);
      for (size_t j = i + 1; j < seated.size(); ++j)
        if ((seated[i]->position() - seated[j]->position()).length() < 0.5f) return false;
    }
    return true;
  };
  auto seatedCount = [&] {
    int n = 0;
    for (DigitalLab_table* t : tables) n += t->isCustomerSit;
    return n;
  };
  // The first wave sits at the first row; then every stage is bought at once, so the customers it
  // sends choose their chairs while the first wave still sits.
  ASSERT_TRUE(tw.advanceUntil([&] { return seatedCount() == 2; }, 20));
  tw.store().setInt(kWalletKey, 100000);
  GameObject* player = tw.world().findPath("/Town/Player");
  ObjectRef zone = tw.world().findPath("/Town/DigitalLab/Expansion/StageBuyPoint")->ref();  // gone at stage 3
  for (int visit = 0; visit < 10 && zone.get(); ++visit) {
    player->setPosition({0, 0, -8});
    tw.advance(0.05);
    player->setPosition(zone->position());
    tw.advance(0.3);
  }
  for (int frame = 0; frame < 60 * 30; ++frame) {
    tw.frame();
    ASSERT_TRUE(seatedApart()) << "two customers on one chair at " << tw.time() << " s";
  }
  EXPECT_EQ(tw.store().getInt(prefixKey("Currentobject", 10), 0), Buypoints::kFinalStage);
  EXPECT_TRUE(tw.world().findPath("/Town/DigitalLab/Stages/Stage3")->activeInHierarchy());
  EXPECT_GE(everSeated.size(), 5u) << "customers sat at the old row and the new one";
}

}  // namespace
}  // namespace tt
