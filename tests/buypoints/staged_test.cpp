// The staged buy point and the bus stop: the shared tick interval rule, stage completion, and
// restoring a stage after a restart.
#include <gtest/gtest.h>

#include <cmath>

#include "busline/bus.h"
#include "busline/bus_stop.h"
#include "busline/spawners.h"
#include "buypoints/staged_buypoint.h"
#include "host/tween.h"
#include "rooms/digital_lab.h"
#include "tests/buypoints/buy_fixture.h"

namespace tt::test {
namespace {

int childrenNamed(TestWorld& w, GameObject& parent, const std::string& name) {
  int n = 0;
  for (ObjectId id : parent.children()) n += w.world().get(id)->name == name;
  return n;
}

// Building > Lab > Zone (Buypoints); the stage objects and the lab's spawner under Building.
struct LabScene {
  TestWorld& w;
  GameObject* building;
  GameObject* zone;
  Buypoints* bp;
  std::vector<GameObject*> stages;
  GameObject* player;

  // Price i is stored under serial i. The fourth serial has no price, as counter 3 means that the
  // three stages are bought.
  LabScene(TestWorld& world, std::vector<int32_t> prices, std::vector<int32_t> serials = {10, 11, 12, 13}) : w(world) {
    player = &addPlayer(w);
    // The tests start the ticks by calling StartSpend, so the player need not stand on the zone:
    // it waits at the origin, 20 units away.
    building = &w.object("Building", nullptr, {20, 0, 0});
    GameObject& lab = w.object("Lab", building);
    zone = &w.object("Zone", &lab);
    bp = &w.add<Buypoints>(*zone);
    for (int i = 0; i < 4; ++i) {
      GameObject& o = w.object("Stage" + std::to_string(i), building);
      o.setActive(i == 0);
      // Objects 1 and 2 appear with a punch that ends by enabling their collider, so it starts
      // disabled. Objects 0 and 3 get none, and a punch end that looks at object 3 finds no
      // collider there.
      if (i == 1 || i == 2) w.add<BoxCollider>(o).setEnabled(false);
      stages.push_back(&o);
      bp->objecttounlock.push_back(&o);
    }
    bp->sr_number = serials;
    bp->purchaseAmount = prices;
    bp->unlockobject = 4;
    GameObject& spawnerObj = w.object("LabSpawner", building);
    auto& spawner = w.add<DigitalLab_Spawner>(spawnerObj);
    spawner.customerPrefab = &w.templ("LabGuest");
    spawner.spawnPos = &w.object("LabDoor", building);
  }
  // Reads the counter from the store, as a restart would; its key ends in the number given as
  // unlockobject.
  int32_t stage() { return w.store().getInt("Currentobject4", 0); }
  int guests() { return childrenNamed(w, *building, "LabGuest"); }
  std::vector<bool> shown() {
    std::vector<bool> s;
    for (GameObject* o : stages) s.push_back(o->activeSelf());
    return s;
  }
  // Valid for stages 1 and 2; the other objects carry no collider to ask.
  bool collider(int i) { return stages[size_t(i)]->getComponent<BoxCollider>()->enabled(); }
};

// Town > Line > Stop (BusStops) with its buy point child and, if asked, a parked bus; the line's
// passenger spawner under Town.
struct StopScene {
  TestWorld& w;
  GameObject* town;
  GameObject* stopObj;
  BusStops* stop;
  GameObject* buypoint;
  GameObject* bus = nullptr;
  GameObject* player;

  // Two prices but three serials: the flag of the third matters when a stop starts fully upgraded.
  StopScene(TestWorld& world, std::vector<int32_t> prices, bool withBus, std::vector<int32_t> serials = {30, 31, 32})
      : w(world) {
    player = &addPlayer(w);
    town = &w.object("Town");
    GameObject& line = w.object("Line", town, {0, 0, 30});
    stopObj = &w.object("Stop", &line);
    stop = &w.add<BusStops>(*stopObj);
    buypoint = &w.volume("BuyPoint", "BuyPoint", {0, 0, 3}, {2, 1, 2}, stopObj);
    stop->buypoint = buypoint;
    stop->sr_number = serials;
    stop->purchaseAmount = prices;
    stop->unlockobject = 6;
    for (int i = 0; i < 4; ++i) stop->targetpoints.push_back(&w.object("Point", stopObj));
    if (withBus) {
      bus = &w.object("Bus", &line);
      w.add<Bus>(*bus);
    }
    // The spawner sits beside the line, so the stop has to reach it through Town, two levels up,
    // and its passengers are counted there.
    auto& pawner = w.add<PassengerPawner>(w.object("PassengerSpawner", town));
    pawner.customerPrefab.push_back(&w.templ("Passenger"));
  }
  int32_t stage() { return w.store().getInt("Currentobject6", 0); }
  int passengers() { return childrenNamed(w, *town, "Passenger"); }
};

// Runs the same steps on both classes: a scene has either bp or stop set, and the one that is not
// null supplies the prices and the component to call. An owed 101 gives 0.0333 / 0.0005 = 66 whole
// ticks, 501 gives 0.0167 / 0.0001 = 166.
template <class Scene>
void checkIntervals(const char* what) {
  struct Case {
    int32_t owed;
    int frames;
    int32_t ticks;
  };
  // 0.1 s over 40 frames, 0.0005 s over 2 frames, 0.0001 s over 1 frame.
  for (Case c : {Case{100, 40, 6}, Case{101, 2, 66}, Case{501, 1, 166}}) {
    TestWorld w;
    addWallet(w, 100000);
    Scene s(w, {c.owed, 1000, 1000}, false);
    auto& owed = s.bp ? s.bp->purchaseAmount : s.stop->purchaseAmount;
    // The cast gives both branches of the conditional a common type; StartSpend is then reached by
    // its name.
    auto* self = s.bp ? static_cast<Component*>(s.bp) : s.stop;
    w.frame();
    self->callMethod("StartSpend");
    for (int i = 0; i < c.frames; ++i) w.frame();
    EXPECT_EQ(owed[0], c.owed - c.ticks) << what << ", owed " << c.owed;
    EXPECT_EQ(wallet(w), 100000 - c.ticks) << what;
  }
}

// The two scenes in the shape checkIntervals wants.
struct LabForIntervals : LabScene {
  // Null marks this scene as the Buypoints one for the shared checks.
  BusStops* stop = nullptr;
  // The bus flag means nothing to a lab and is dropped.
  LabForIntervals(TestWorld& w, std::vector<int32_t> p, bool) : LabScene(w, p) {}
};
struct StopForIntervals : StopScene {
  Buypoints* bp = nullptr;
  // A stop sells two upgrades, so the third price is left out.
  StopForIntervals(TestWorld& w, std::vector<int32_t> p, bool) : StopScene(w, {p[0], p[1]}, false) {}
};

TEST(Staged, TickIntervalForOwed100And101And501) {
  checkIntervals<LabForIntervals>("Buypoints");
  checkIntervals<StopForIntervals>("BusStops");
}

// At 0.0001 s about 166 ticks run in one frame while the mirror still shows the wallet of 10.
template <class Scene>
void checkPaysOnlyWhatTheWalletHolds(const char* what) {
  TestWorld w;
  addWallet(w, 10);
  Scene s(w, {600, 1000, 1000}, false);
  auto& owed = s.bp ? s.bp->purchaseAmount : s.stop->purchaseAmount;
  auto* self = s.bp ? static_cast<Component*>(s.bp) : s.stop;
  int32_t serial = s.bp ? s.bp->sr_number[0] : s.stop->sr_number[0];
  w.frame();
  self->callMethod("StartSpend");
  // At 0.0001 s a second holds about 10000 ticks, far more than the 600 owed, so it is the wallet
  // alone that stops the price at 590.
  w.advance(1);
  EXPECT_EQ(owed[0], 590) << what;
  EXPECT_EQ(w.store().getInt(std::to_string(serial) + "PurchaseAmount", -1), 590) << what;
  EXPECT_EQ(wallet(w), 0) << what;
}

TEST(Staged, EmptyStoredWalletChangesNothingWhileTheMirrorLags) {
  checkPaysOnlyWhatTheWalletHolds<LabForIntervals>("Buypoints");
  checkPaysOnlyWhatTheWalletHolds<StopForIntervals>("BusStops");
}

TEST(Staged, LoweredIntervalStaysForLaterVisits) {
  TestWorld w;
  addWallet(w, 100000);
  LabScene s(w, {101, 1000, 1000});
  w.frame();
  s.bp->StartSpend();
  // Two frames hold 66 ticks of 0.0005 s: 101 - 66 = 35.
  w.advance(2.0 / 60);
  s.bp->StopSpend();
  ASSERT_EQ(s.bp->purchaseAmount[0], 35);
  // An owed 35 would pick 0.1 s on a fresh buy point, and one frame would then hold no tick at
  // all.
  s.bp->StartSpend();
  w.frame();
  EXPECT_EQ(s.bp->purchaseAmount[0], 2) << "33 ticks in one frame at 0.0005 s";
}

TEST(Buypoints, CompletingStageZero) {
  TestWorld w;
  addWallet(w, 100);
  LabScene s(w, {3, 50, 20});
  s.bp->animDuration = 0.5f;
  w.frame();
  s.bp->StartSpend();
  // The third tick completes the stage at about 0.3 s. The wait ends there, so the checks that
  // follow see the punch still running.
  ASSERT_TRUE(w.advanceUntil([&] { return s.stage() == 1; }, 1));
  EXPECT_NEAR(s.player->position().x, -3.5f, 0.01f);
  EXPECT_EQ(s.shown(), (std::vector<bool>{false, true, false, false}));
  EXPECT_GT(w.world().tweens().activeCount(*s.stages[1]), 0);
  EXPECT_EQ(w.store().getString("10Unlocked"), "True");
  // Completion stores the full price of the next stage at once, before a tick has been paid into
  // it.
  EXPECT_EQ(w.store().getInt("11PurchaseAmount", -1), 50);
  EXPECT_EQ(wallet(w), 97) << "the completing tick is charged too";
  EXPECT_EQ(s.guests(), 1);
  EXPECT_FALSE(s.collider(1));

  // The ticks go on into stage 1 until someone stops them.
  w.advance(0.25);
  // 0.25 s at the unchanged 0.1 s interval adds two ticks: 50 - 2 = 48.
  EXPECT_EQ(s.bp->purchaseAmount[1], 48);
  EXPECT_EQ(w.store().getInt("11PurchaseAmount", -1), 48);
  // This makes 0.55 s since completion, just past the punch of 0.5 s.
  w.advance(0.3);
  EXPECT_TRUE(s.collider(1)) << "the punch ends by enabling the stage's collider";
  EXPECT_EQ(s.stages[1]->localScale(), (Vec3{1, 1, 1}));
  s.bp->StopSpend();
  EXPECT_EQ(s.guests(), 1);
}

TEST(Buypoints, CompletingStageTwoRemovesTheZone) {
  TestWorld first;
  first.store().setInt("Currentobject4", 2);
  // With 1 owed in the last stage, the first tick finishes the whole purchase, so 0.15 s is
  // enough.
  first.store().setInt("12PurchaseAmount", 1);
  auto run = first.restart();
  addWallet(*run, 100);
  LabScene s(*run, {3, 50, 20});
  ObjectRef zone = s.zone;
  run->frame();
  EXPECT_EQ(s.shown(), (std::vector<bool>{false, false, true, false})) << "the stage reached shows at start";
  s.bp->StartSpend();
  run->advance(0.15);
  EXPECT_EQ(s.stage(), 3);
  EXPECT_FALSE(zone);
  EXPECT_EQ(s.shown(), (std::vector<bool>{false, false, false, true}));
  // The last object appears without a punch, unlike the two before it.
  EXPECT_EQ(run->world().tweens().activeCount(*s.stages[3]), 0);
  EXPECT_EQ(s.guests(), 1);
  EXPECT_EQ(wallet(*run), 99);
  run->advance(1);
  EXPECT_EQ(wallet(*run), 99);
}

TEST(Buypoints, RestartInStageOneResumesAndShowsIt) {
  // Whether or not the stages share a serial number, the stage bought before shows at start.
  for (auto serials : {std::vector<int32_t>{10, 11, 12, 13}, std::vector<int32_t>{10, 10, 12, 13}}) {
    TestWorld first;
    first.store().setInt("Currentobject4", 1);
    first.store().setString("10Unlocked", "True");
    // With serials 10 and 10, this key and the flag above share their number. The flag then tells
    // of stage 0 and must not make stage 1 count as bought: it still shows, and still takes
    // payment.
    first.store().setInt(std::to_string(serials[1]) + "PurchaseAmount", 40);
    auto run = first.restart();
    addWallet(*run, 100);
    LabScene s(*run, {3, 50, 20}, serials);
    run->frame();
    EXPECT_EQ(s.shown(), (std::vector<bool>{false, true, false, false})) << serials[1];
    EXPECT_EQ(s.bp->purchaseAmount[1], 40);
    s.bp->StartSpend();
    run->advance(0.15);
    EXPECT_EQ(run->store().getInt(std::to_string(serials[1]) + "PurchaseAmount", -1), 39);
    EXPECT_EQ(wallet(*run), 99);
  }
}

TEST(Buypoints, StagesPaidFasterThanThePunchEndSafely) {
  // Three stages of 1 finish within one punch; the completions then read counter 3, whose object
  // has no collider, after the zone is gone.
  TestWorld w;
  addWallet(w, 100);
  LabScene s(w, {1, 1, 1});
  ObjectRef zone = s.zone;
  w.frame();
  s.bp->StartSpend();
  // The stages finish at about 0.1, 0.2 and 0.3 s; the second that follows lets the remaining
  // punches run out.
  w.advance(0.35);
  EXPECT_EQ(s.stage(), 3);
  EXPECT_FALSE(zone);
  w.advance(1);
  EXPECT_EQ(s.shown(), (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(wallet(w), 97);
  // One guest for each completion, the last one included, although that one also removes the zone.
  EXPECT_EQ(s.guests(), 3);
}

TEST(BusStops, CompletingUpgradeZero) {
  TestWorld w;
  addWallet(w, 40);
  StopScene s(w, {1, 30}, true);
  w.frame();
  // The scene builds the bus under the line; by the end of the first frame it has been moved under
  // the stop.
  ASSERT_TRUE(s.bus->parent() == s.stopObj) << "the bus parks under its stop";
  s.stop->StartSpend();
  ASSERT_TRUE(w.advanceUntil([&] { return s.stage() == 1; }, 1));
  EXPECT_EQ(wallet(w), 39);
  EXPECT_NEAR(s.player->position().x, -3.5f, 0.01f);
  EXPECT_EQ(w.store().getString("30Unlocked"), "True");
  EXPECT_EQ(w.store().getInt("31PurchaseAmount", -1), 30);
  // Unlike Buypoints, a stop ends its ticks at completion, so upgrade 1 needs a new StartSpend.
  // The buy point stays visible for it.
  EXPECT_FALSE(s.stop->isInvoking("Spend"));
  EXPECT_TRUE(s.buypoint->activeSelf());

  // The bus punches by (4, 2, 4): its scale swings twice as far in x and z as in y.
  w.advance(0.1);
  Vec3 d = s.bus->localScale() - Vec3{1, 1, 1};
  // Near a zero crossing of the swing the ratios would mean nothing, so the test first makes sure
  // that y has moved.
  ASSERT_GT(std::fabs(d.y), 0.01f);
  EXPECT_NEAR(d.x / d.y, 2.0f, 1e-3f);
  EXPECT_NEAR(d.z / d.y, 2.0f, 1e-3f);

  EXPECT_EQ(s.passengers(), 0);
  // The checks lie 0.9 s and 1.05 s after completion, around the 1 s after which the passenger is
  // sent; two more seconds show that no second one follows.
  w.advance(0.8);
  EXPECT_EQ(s.passengers(), 0);
  w.advance(0.15);
  EXPECT_EQ(s.passengers(), 1);
  w.advance(2);
  EXPECT_EQ(s.passengers(), 1);
  EXPECT_EQ(s.bus->localScale(), (Vec3{1, 1, 1}));
}

TEST(BusStops, CompletingUpgradeOneHidesTheBuyPoint) {
  TestWorld first;
  first.store().setInt("Currentobject6", 1);
  first.store().setInt("31PurchaseAmount", 1);
  auto run = first.restart();
  addWallet(*run, 40);
  StopScene s(*run, {1, 30}, false);  // no bus: the upgrade goes through without a punch
  run->frame();
  s.stop->StartSpend();
  ASSERT_TRUE(run->advanceUntil([&] { return s.stage() == 2; }, 1));
  // After upgrade 1 there is nothing left to sell, so the buy point is hidden by the completion
  // itself.
  EXPECT_FALSE(s.buypoint->activeSelf());
  EXPECT_EQ(wallet(*run), 39);
  // Just past the passenger's delay of 1 s, which runs without a bus too.
  run->advance(1.1);
  EXPECT_EQ(s.passengers(), 1);
}

TEST(BusStops, ParkedBusShowsTheBuyPointUntilTheFirstBoardingBelowTheLastStage) {
  for (int32_t stage : {0, 1, 2}) {
    TestWorld w;
    w.store().setInt("Currentobject6", stage);
    addWallet(w, 40);
    StopScene s(w, {10, 30}, false);
    // Hidden by hand, so that seeing it active later is the effect of the parked bus.
    s.buypoint->setActive(false);
    w.volume("Destination", "Destination", {0, 0, 0}, {2, 2, 2}, s.stopObj);
    // The bus comes in from 6 units away and parks on the stop's spot.
    GameObject& busObj = w.object("Bus", s.stopObj->parent(), {-6, 0, 0});
    w.add<RigidBody>(busObj);
    w.add<BoxCollider>(busObj);
    Bus& bus = w.add<Bus>(busObj);
    bus.speed = 5;

    w.frame();
    EXPECT_FALSE(s.buypoint->activeSelf()) << "stage " << stage << ": not before the bus is there";
    bool arrived = w.advanceUntil([&] { return !bus.move; }, 3);
    ASSERT_TRUE(arrived) << "stage " << stage;
    w.advance(0.2);
    // Stages 0 and 1 still have an upgrade to offer; at stage 2 the parked bus leaves the buy
    // point hidden. The seats follow the stage too: 2, 3 and 4.
    EXPECT_EQ(s.buypoint->activeSelf(), stage <= 1) << "stage " << stage << ", parked";
    EXPECT_EQ(bus.passengersseats, stage + 2);

    // The count is raised directly, with no passenger walking in. One is enough to hide the buy
    // point, although the bus has at least two seats.
    bus.counter = 1;  // the first passenger boards
    w.frame();
    EXPECT_FALSE(s.buypoint->activeSelf()) << "stage " << stage << ", carrying a passenger";
  }
}

TEST(BusStops, RestartResumesOrFinishesUpgrades) {
  {
    TestWorld first;
    first.store().setInt("Currentobject6", 1);
    // The stored 25 replaces the scene's 30 for upgrade 1, and one tick brings it to 24.
    first.store().setInt("31PurchaseAmount", 25);
    auto run = first.restart();
    addWallet(*run, 40);
    StopScene s(*run, {10, 30}, false);
    run->frame();
    EXPECT_TRUE(s.buypoint->activeSelf());
    s.stop->StartSpend();
    run->advance(0.15);
    EXPECT_EQ(run->store().getInt("31PurchaseAmount", -1), 24);
    EXPECT_EQ(wallet(*run), 39);
  }
  {
    // Fully upgraded, without the flag of the third serial: the buy point keeps its scene state,
    // and a visit pays nothing.
    TestWorld first;
    first.store().setInt("Currentobject6", 2);
    first.store().setString("31Unlocked", "True");
    auto run = first.restart();
    addWallet(*run, 40);
    StopScene s(*run, {10, 30}, false);
    run->frame();
    EXPECT_TRUE(s.buypoint->activeSelf()) << "no bus has hidden it yet";
    s.stop->StartSpend();
    // Long enough for ten ticks at 0.1 s, had the stop anything left to sell.
    run->advance(1);
    EXPECT_EQ(wallet(*run), 40);
    EXPECT_EQ(s.stage(), 2);
    EXPECT_EQ(s.passengers(), 0);
  }
}

TEST(BusStops, RestartAtTheLastStageHidesTheBuyPointByTheFlagOrByTheBus) {
  struct Case {
    std::vector<int32_t> serials;
    bool withBus;
    bool hiddenAtStart;
    bool hiddenAfterUpgrade;
  };
  // Serial 2 equal to serial 1 finds the flag of upgrade 1; otherwise the bus's first Upgrade,
  // 0.1 s after it starts, hides it.
  for (Case c : {Case{{30, 31, 31}, false, true, true}, Case{{30, 31, 32}, true, false, true},
                 Case{{30, 31, 32}, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "serial 2 = " << c.serials[2] << ", bus " << c.withBus);
    TestWorld first;
    first.store().setInt("Currentobject6", 2);
    first.store().setString("30Unlocked", "True");
    first.store().setString("31Unlocked", "True");
    auto run = first.restart();
    addWallet(*run, 40);
    StopScene s(*run, {10, 30}, c.withBus, c.serials);
    // The first frame shows whether the flag hides the buy point at start. Counted with it, the
    // second check comes at about 0.167 s, after the bus's Upgrade. The last case has neither flag
    // nor bus and keeps the buy point visible.
    run->frame();
    EXPECT_EQ(!s.buypoint->activeSelf(), c.hiddenAtStart);
    run->advance(0.15);
    EXPECT_EQ(!s.buypoint->activeSelf(), c.hiddenAfterUpgrade);
  }
}

// A counter outside 0..2 in the save reads as the nearest stage: below 0 the stop sells upgrade 0
// again and its completion stores a sound counter; above 2 it is fully upgraded.
TEST(BusStops, AStoredCounterOutsideTheRangeReadsAsTheNearestStage) {
  {
    TestWorld first;
    first.store().setInt("Currentobject6", -1);
    // Serial 30 belongs to upgrade 0, so this amount is picked up just when the stored -1 is taken
    // as stage 0.
    first.store().setInt("30PurchaseAmount", 2);
    auto run = first.restart();
    addWallet(*run, 40);
    StopScene s(*run, {10, 30}, false);
    run->frame();
    EXPECT_EQ(s.stop->stage(), 0);
    EXPECT_EQ(s.stop->purchaseAmount[0], 2) << "the stored owed amount of upgrade 0";
    s.stop->StartSpend();
    // Two ticks finish the upgrade. The completion counts on from the corrected stage 0 and stores
    // 1; counting from the stored -1 would give 0 and sell upgrade 0 once more.
    ASSERT_TRUE(run->advanceUntil([&] { return s.stage() == 1; }, 1));
    EXPECT_EQ(wallet(*run), 38);
    EXPECT_EQ(run->store().getInt("31PurchaseAmount", -1), 30);
  }
  {
    TestWorld first;
    first.store().setInt("Currentobject6", 5);
    auto run = first.restart();
    addWallet(*run, 40);
    StopScene s(*run, {10, 30}, false);
    run->frame();
    // The stop works with the value in range while the store keeps 5: loading does not write the
    // counter back, and with nothing to buy there is no completion that would.
    EXPECT_EQ(s.stop->stage(), 2);
    s.stop->StartSpend();
    run->advance(1);
    EXPECT_EQ(wallet(*run), 40) << "nothing left to buy";
    EXPECT_EQ(s.stage(), 5) << "the save is left as it was";
  }
}

}  // namespace
}  // namespace tt::test
