/*
 * Exercises a work table that grows a pile of sheets, sends loose sheets sliding towards a catcher
 * and hands sheets to a player standing in its volume. The tests share one scene and drive it
 * through simulated time: they let the pile grow, move the player in or out, advance again and
 * then compare child counts, heights and addvalue. A sheet changes owner by changing parent, so
 * the child counts of the pile and the player show where it went. Assertions on exact counts
 * depend on how many seconds have passed since the scene began.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/playermanager.h"
#include "paperwork/machine.h"
#include "paperwork/table.h"
#include "tests/support/fixture.h"

namespace tt {
namespace {

using test::TestWorld;

constexpr Vec3 kAway{0, 0, 30};
constexpr Vec3 kAtTable{0, 0, 0};

// A table whose volume sits at the origin, its pile at (0, 1, 0), its loose-sheet release point
// far to the side with a "Table" catcher 3 units behind it, and a player who starts away from it.
struct TableScene {
  // Declared first, so the world exists before the constructor body builds objects in it and
  // outlives the raw pointers below.
  TestWorld t;
  Table* table;
  GameObject* pile;
  GameObject* player;
  GameObject* marker;
  int looseMade = 0;

  // The player starts with two children, Model and StackMarker, so its child count is 2 +
  // playerExtraChildren. That total, not the number of sheets, is what the limit of twenty is
  // measured against.
  explicit TableScene(int playerExtraChildren = 0) {
    GameObject& sheet = t.templ("Sheet");
    t.add<Paper>(sheet);
    GameObject& loose = t.templ("Loose");
    t.add<Tablepaper>(loose);
    t.add<RigidBody>(loose);
    auto& box = t.add<BoxCollider>(loose);
    box.setTrigger(true);
    box.setSize({0.3f, 0.05f, 0.3f});

    GameObject& tableObj = t.volume("WorkTable", "Untagged", {0, 0, 0}, {2, 2, 2});
    pile = &t.object("Pile", nullptr, {0, 1, 0});
    GameObject& release = t.object("Release", nullptr, {20, 0.5f, 0});
    t.volume("Catcher", "Table", {20, 0.5f, -3}, {2, 1, 0.5f});

    player = &t.object("Player", nullptr, kAway);
    player->tag = "Player";
    t.add<RigidBody>(*player);
    auto& pbox = t.add<BoxCollider>(*player);
    pbox.setTrigger(true);
    pbox.setSize({0.6f, 2, 0.6f});
    t.object("Model", player);
    marker = &t.object("StackMarker", player, {0, 1, 0});
    for (int i = 0; i < playerExtraChildren; ++i) t.object("Carried" + std::to_string(i), player);

    table = &t.add<Table>(tableObj);
    table->prefabcargo = &sheet;
    table->initial_paper = &loose;
    table->objectholder = pile;
    table->paperpos = &release;
    // Counts creations because a caught sheet leaves the scene and could no longer be counted
    // later. The callback captures this, so a TableScene must stay where it was constructed.
    t.world().addEventListener([this](const WorldEvent& e) {
      if (e.kind == WorldEvent::ObjectCreated && e.text == "Loose") ++looseMade;
    });
  }
  int pileSize() const { return pile->childCount(); }
  // Height above the pile's own base, which stands at y = 1.
  float sheetHeight(int i) const { return pile->child(i)->position().y - 1.0f; }
  // The first sheet comes at the start and the twentieth about 19 s later, so 21 s leaves a
  // margin.
  void fillPile() { t.advance(21); }
};

TEST(Table, PilesOneSheetASecondUpToTwentyEachTenthHigher) {
  TableScene s;
  s.t.frame();
  s.t.frame();  // the first physics step
  ASSERT_EQ(s.pileSize(), 1);
  EXPECT_LT(distance(s.pile->child(0)->position(), {0, 1, 0}), 1e-5f);
  EXPECT_EQ(s.pile->child(0)->rotation(), Quat::identity());

  ASSERT_TRUE(s.t.advanceUntil([&] { return s.pileSize() == 2; }, 1.2));
  EXPECT_NEAR(s.t.time(), 1.0, 0.06);
  EXPECT_NEAR(s.sheetHeight(1), 0.1f, 1e-5f);

  // Far longer than the 18 s the remaining sheets need, so a missing cap would show up as a larger
  // pile.
  s.t.advance(30);
  ASSERT_EQ(s.pileSize(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(s.sheetHeight(i), 0.1f * float(i), 1e-4f) << i;
  EXPECT_FLOAT_EQ(s.table->addvalue, 20.0f);
}

TEST(Table, LooseSheetsSlideIntoTheCatcherAndPauseWhileThePileIsFull) {
  TableScene s;
  s.t.frame();
  s.t.frame();
  EXPECT_EQ(s.looseMade, 1);
  s.t.advance(1.0);
  auto sheets = s.t.world().findAllInScene<Tablepaper>();
  ASSERT_FALSE(sheets.empty());
  Vec3 first = sheets.front()->gameObject().position();
  EXPECT_NEAR(first.x, 20.0f, 1e-4f);
  EXPECT_NEAR(first.z, -1.3f, 0.1f) << "slides against its forward axis at 1.3 per second";

  // Released every 0.7 s (plus at most a step of lag) until the pile is full at about 19 s.
  s.t.advance(20);
  // 19 / 0.7 gives 27 full intervals after the release at the start, so 28 sheets without lag; the
  // range allows for lag.
  EXPECT_GE(s.looseMade, 26);
  EXPECT_LE(s.looseMade, 29);
  // Each lives about 2.3 s before the catcher takes it.
  EXPECT_EQ(s.t.world().countInScene<Tablepaper>(), 0);
  int whileFull = s.looseMade;
  s.t.advance(10);
  EXPECT_EQ(s.looseMade, whileFull);
}

TEST(Table, PlayerTakesSheetsOntoTheStackUntilItHoldsTwenty) {
  TableScene s(15);  // 17 children: room for three sheets
  s.t.add<Playermanager>(*s.player);
  // Children 0 and 5 are turned beforehand so that the checks below can tell which of them a move
  // stands upright.
  s.player->child(0)->setLocalRotation(Quat::yaw(30));
  s.player->child(5)->setLocalRotation(Quat::yaw(45));
  s.fillPile();
  ASSERT_EQ(s.pileSize(), 20);
  ASSERT_FLOAT_EQ(s.table->addvalue, 20.0f);

  s.player->setPosition(kAtTable);
  s.t.advance(0.3);
  s.player->setPosition(kAway);
  s.t.frame();

  ASSERT_EQ(s.player->childCount(), 20);
  // Read right after the visit, before a refill can raise it: 20 - 3 = 17.
  EXPECT_FLOAT_EQ(s.table->addvalue, 17.0f);
  EXPECT_EQ(s.table->playerother.get(), s.player);
  for (int i = 0; i < 3; ++i) {
    // Taken sheets are appended after the 17 existing children, at local heights 1.0, 1.1 and 1.2,
    // which leaves the marker at 1.3 for the next one.
    GameObject* sheet = s.player->child(17 + i);
    ASSERT_NE(sheet->getComponent<Paper>(), nullptr);
    EXPECT_NEAR(sheet->localPosition().y, 1.0f + 0.1f * float(i), 1e-4f);
    EXPECT_EQ(sheet->localRotation(), Quat::identity());
  }
  EXPECT_NEAR(s.marker->localPosition().y, 1.3f, 1e-4f);
  EXPECT_EQ(s.player->child(5)->localRotation(), Quat::identity());
  EXPECT_NEAR(angleBetween(s.player->child(0)->localRotation(), Quat::identity()), 30.0f, 0.01f)
      << "child 0 is left alone";
  EXPECT_TRUE(s.player->getComponent<Playermanager>()->hold);

  // The freed heights are filled again, one sheet a second.
  s.t.advance(5);
  ASSERT_EQ(s.pileSize(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(s.sheetHeight(i), 0.1f * float(i), 1e-4f) << i;
}

struct TakeCase {
  const char* name;
  Paper::paperstate topState;
  int playerExtraChildren;
  int expectTaken;
};

class TableTake : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TableTake, TakesOnlyFirstStateSheetsAndOnlyWithRoom) {
  const TakeCase& c = GetParam();
  TableScene s(c.playerExtraChildren);
  s.fillPile();
  // Only the top sheet is altered. In the two cases with another state nothing is taken, so the
  // table does not look for a usable sheet further down.
  s.pile->child(19)->getComponent<Paper>()->pt = c.topState;
  GameObject* top = s.pile->child(19);
  int before = s.player->childCount();
  s.player->setPosition(kAtTable);
  s.t.advance(2);
  EXPECT_EQ(s.player->childCount() - before, c.expectTaken);
  EXPECT_EQ(top->parent(), c.expectTaken > 0 ? s.player : s.pile);
}

// With 18 extras the player has 20 children and is full; with 17 it has 19, so one sheet fits even
// though the visit lasts 2 s.
INSTANTIATE_TEST_SUITE_P(Cases, TableTake,
                         ::testing::Values(TakeCase{"NotFirstStateOnTop", Paper::second_state, 0, 0},
                                           TakeCase{"FinishedProductOnTop", Paper::third_state, 0, 0},
                                           TakeCase{"PlayerAlreadyHoldsTwenty", Paper::first_state, 18, 0},
                                           TakeCase{"RoomForOne", Paper::first_state, 17, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Table, TakingTheOnlyFreshSheetKeepsAddvalueAtZero) {
  TableScene s;
  s.player->setPosition(kAtTable);
  // Ends before the second sheet is due at 1 s, so just the first one can be taken: 2 + 1 = 3
  // children.
  s.t.advance(0.5);
  EXPECT_EQ(s.player->childCount(), 3);
  EXPECT_EQ(s.pileSize(), 0);
  EXPECT_FLOAT_EQ(s.table->addvalue, 0.0f);

  s.player->setPosition(kAway);
  s.t.advance(1.0);
  ASSERT_EQ(s.pileSize(), 1);
  EXPECT_FLOAT_EQ(s.table->addvalue, 1.0f);
  // The next sheet lies one tenth up although the pile was empty, so its height does not follow
  // from the number of sheets present.
  EXPECT_NEAR(s.sheetHeight(0), 0.1f, 1e-4f);
}

// A move scheduled while the player stood at the table runs 0.1 s later whatever has happened.
TEST(Table, ScheduledMoveChecksAgainAndFollowsThePlayerLastSeen) {
  for (bool spoilTop : {false, true}) {
    SCOPED_TRACE(spoilTop ? "top sheet changed before the move" : "player walked off");
    TableScene s;
    s.fillPile();
    s.marker->setLocalRotation(Quat::yaw(60));
    s.player->setPosition(kAtTable);
    // The player must stay until the move is pending; leaving sooner would leave nothing scheduled
    // to observe.
    ASSERT_TRUE(s.t.advanceUntil([&] { return s.table->isInvoking("Papermove"); }, 0.5));
    s.player->setPosition(kAway);
    if (spoilTop) s.pile->child(19)->getComponent<Paper>()->pt = Paper::third_state;
    s.t.advance(0.3);

    int taken = s.player->childCount() - 2;
    EXPECT_EQ(s.marker->localRotation(), Quat::identity()) << "every move stands the stack upright";
    if (spoilTop) {
      EXPECT_EQ(taken, 0);
      EXPECT_EQ(s.pileSize(), 20);
    } else {
      EXPECT_GE(taken, 1);
      // The sheet lands at the marker's height above the player's new position, not beside the
      // table where the move was scheduled.
      EXPECT_LT(distance(s.player->child(2)->position(), kAway + Vec3{0, 1, 0}), 1e-4f);
    }
  }
}

}  // namespace
}  // namespace tt
