// The buy points that open a bus line: what they send out at completion, and that a restart after
// the purchase sends nothing.
#include <gtest/gtest.h>

#include "busline/spawners.h"
#include "tests/buypoints/buy_fixture.h"

namespace tt::test {
namespace {

int childrenNamed(TestWorld& w, GameObject& parent, const std::string& name) {
  int n = 0;
  for (ObjectId id : parent.children()) n += w.world().get(id)->name == name;
  return n;
}

// A buy point zone with its line's spawners next to it; the spawners have no stops or seats of
// their own, so they create only what they are asked for.
template <class Kind, class BusSpawnerT, class PassengerSpawnerT>
struct LineScene {
  TestWorld& w;
  Zone<Kind> z;
  LineScene(TestWorld& world, int32_t price) : w(world) {
    GameObject& area = w.object("Line");
    z = addZone<Kind>(w, 21, price, &area);
    w.add<BusSpawnerT>(w.object("BusSpawner", &area)).customerPrefab.push_back(&w.templ("Bus"));
    w.add<PassengerSpawnerT>(w.object("PassengerSpawner", &area)).customerPrefab.push_back(&w.templ("Passenger"));
  }
  int buses() { return childrenNamed(w, *z.area, "Bus"); }
  int passengers() { return childrenNamed(w, *z.area, "Passenger"); }
  // Starts paying and runs until the completing tick has happened; returns its frame's time.
  double buy() {
    w.frame();
    z.bp->StartSpend();
    EXPECT_TRUE(w.advanceUntil([&] { return w.store().hasKey("21Unlocked"); }, 5));
    return w.time();
  }
};

using Scene2 = LineScene<Simple_Buypoints2, Busspawner2, PassengerPawner2>;

template <class Scene>
void checkBusAndTwoPassengers(bool writesLogLine) {
  TestWorld w;
  addWallet(w, 100);
  Scene s(w, 2);
  s.buy();
  EXPECT_EQ(s.buses(), 1);
  EXPECT_EQ(s.passengers(), 1);
  w.advance(0.45);
  EXPECT_EQ(s.passengers(), 1);
  EXPECT_EQ(w.log().count("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), 0);
  w.advance(0.1);
  EXPECT_EQ(s.passengers(), 2);
  EXPECT_EQ(w.log().count("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), writesLogLine ? 1 : 0);
  w.advance(2);
  EXPECT_EQ(s.buses(), 1);
  EXPECT_EQ(s.passengers(), 2);

  // The next run finds the purchase and sends nobody.
  auto run = w.restart();
  addWallet(*run, 50);
  Scene again(*run, 2);
  ObjectRef zone = again.z.obj;
  run->frame();
  EXPECT_FALSE(again.z.obj->activeSelf());
  EXPECT_TRUE(again.z.unlocks->activeSelf());
  run->advance(2);
  EXPECT_FALSE(zone);
  EXPECT_EQ(again.buses(), 0);
  EXPECT_EQ(again.passengers(), 0);
  EXPECT_EQ(wallet(*run), 50);
}

TEST(LineBuypoint, FirstAndThirdLineSendOneBusAndTwoPassengers) {
  checkBusAndTwoPassengers<LineScene<Simple_Buypoints, BusSpawner, PassengerPawner>>(false);
  checkBusAndTwoPassengers<LineScene<Simple_Buypoints3, Busspawner3, PassengerPawner3>>(true);
}

TEST(Simple_Buypoints2, SendsAPassengerPerSecondThenGoes) {
  // Routines beyond the fourth end with the zone before they send anyone.
  for (int32_t required : {6, 4}) {
    TestWorld w;
    addWallet(w, 100);
    Scene2 s(w, 1);
    s.z.bp->newpassengerrequired = required;
    ObjectRef zone = s.z.obj;
    double done = s.buy();
    EXPECT_EQ(s.buses(), 1);
    EXPECT_FALSE(s.z.visible->activeSelf());
    EXPECT_TRUE(s.z.unlocks->activeSelf());
    EXPECT_TRUE(s.z.obj->activeSelf()) << "the zone stays while passengers leave";
    for (int k = 0; k < 4; ++k) {
      w.advance(done + k + 0.05 - w.time());
      EXPECT_EQ(s.passengers(), k + 1) << required << " required, at " << k << " s";
    }
    double last = done + 3;
    EXPECT_FALSE(s.z.obj->activeSelf());
    w.advance(last + 0.6 - w.time());
    EXPECT_TRUE(zone);
    w.advance(last + 0.75 - w.time());
    EXPECT_FALSE(zone);
    w.advance(3);
    EXPECT_EQ(s.passengers(), 4);
    EXPECT_EQ(wallet(w), 100) << "a price of 1 takes nothing: the completing tick is not charged";
  }
}

TEST(Simple_Buypoints2, FewerThanFourPassengersLeaveTheZoneUntilTheNextStart) {
  TestWorld w;
  addWallet(w, 100);
  Scene2 s(w, 3);
  s.z.bp->newpassengerrequired = 2;
  s.buy();
  EXPECT_EQ(wallet(w), 98);
  w.advance(5);
  EXPECT_EQ(s.passengers(), 2);
  ASSERT_TRUE(s.z.obj->activeSelf()) << "no routine removes the zone";
  EXPECT_FALSE(s.z.visible->activeSelf());

  // Standing on it again pays into a bought zone: nothing is charged, the owed amount goes below 0.
  s.z.bp->StartSpend();
  w.advance(0.25);
  s.z.bp->StopSpend();
  EXPECT_EQ(w.store().getInt("21PurchaseAmount", 99), -2);
  EXPECT_EQ(wallet(w), 98);
  EXPECT_EQ(s.buses(), 1);
  EXPECT_EQ(s.passengers(), 2);

  auto run = w.restart();
  Scene2 again(*run, 3);
  ObjectRef zone = again.z.obj;
  run->advance(1);
  EXPECT_FALSE(zone) << "the restore removes it";
  EXPECT_EQ(again.passengers(), 0);
}

}  // namespace
}  // namespace tt::test
