// Paying by standing on a zone: the player's interactions start and stop the ticks, and the push
// of a staged completion ends the visit.
#include <gtest/gtest.h>

#include "buypoints/staged_buypoint.h"
#include "core/playermanager.h"
#include "tests/buypoints/buy_fixture.h"

namespace tt::test {
namespace {

// The capsule's centre sits at height 1, so the body stands above the floor and can meet the
// triggers of the zones. These tests call neither StartSpend nor StopSpend; the visits have to
// come from Playermanager.
GameObject& addWalkingPlayer(TestWorld& w, Vec3 at) {
  GameObject& p = addPlayer(w, at);
  auto& body = w.add<CapsuleCollider>(p);
  body.setCenter({0, 1, 0});
  w.add<Playermanager>(p);
  return p;
}

TEST(PlayerVisit, EnteringPaysAndLeavingStops) {
  TestWorld w;
  addWallet(w, 100);
  auto z = addZone<Simple_Buypoints>(w, 2, 50);
  z.obj->tag = "Simplelab_buypoint";
  z.obj->setLocalPosition({10, 0, 0});
  auto& box = w.add<BoxCollider>(*z.obj);
  box.setTrigger(true);
  box.setSize({3, 2, 3});
  GameObject& player = addWalkingPlayer(w, {0, 0, 0});
  w.advance(0.5);
  EXPECT_EQ(z.bp->purchaseAmount, 50);

  player.setPosition({10, 0, 0});
  // An owed 50 ticks every 0.1 s, so 0.55 s holds five ticks, or four when the entry is noticed a
  // little late.
  w.advance(0.55);
  int32_t paid = 50 - z.bp->purchaseAmount;
  EXPECT_GE(paid, 4);
  EXPECT_LE(paid, 5);
  player.setPosition({0, 0, 0});
  // Ten more ticks would fit into this second if the visit were still running.
  w.advance(1);
  EXPECT_EQ(50 - z.bp->purchaseAmount, paid) << "leaving stops the ticks";
  EXPECT_EQ(wallet(w), 100 - paid);
}

TEST(PlayerVisit, StagedCompletionPushesThePlayerOffTheZone) {
  TestWorld w;
  addWallet(w, 10000);
  GameObject& area = w.object("Area");
  GameObject& zone = w.volume("Zone", "Staged_buypoint", {0, 0, 0}, {2, 2, 2}, &w.object("Lab", &area));
  auto& bp = w.add<Buypoints>(zone);
  for (int i = 0; i < 4; ++i) bp.objecttounlock.push_back(&w.object("Stage", &area));
  bp.sr_number = {40, 41, 42, 43};
  // Stage 0 is paid off in three ticks, about 0.3 s. The ticks go on at the 0.1 s interval picked
  // for that visit, so stage 1's 1000 does not speed them up while the push is under way.
  bp.purchaseAmount = {3, 1000, 1000};
  bp.unlockobject = 9;
  GameObject& player = addWalkingPlayer(w, {0, 0, 0});
  w.advance(1);
  EXPECT_EQ(w.store().getInt("Currentobject9", 0), 1);
  EXPECT_NEAR(player.position().x, -3.5f, 0.01f);
  int32_t owed = bp.purchaseAmount[1];
  EXPECT_GE(owed, 999) << "at most a tick lands in stage 1 before the player is off the zone";
  w.advance(1);
  EXPECT_EQ(bp.purchaseAmount[1], owed);
  EXPECT_EQ(wallet(w), 10000 - 3 - (1000 - owed));
}

}  // namespace
}  // namespace tt::test
