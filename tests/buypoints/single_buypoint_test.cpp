// Single-object buy points: tick interval, wallet guard, restore, shared serial numbers, and what
// each kind does when it is paid off.
#include <gtest/gtest.h>

#include <string>

#include "core/startup.h"
#include "host/tween.h"
#include "rooms/game_room.h"
#include "tests/buypoints/buy_fixture.h"

namespace tt::test {
namespace {

// The first tick comes one interval after StartSpend, not at once: 0.667 s at 0.1 s gives ticks at
// 0.1 to 0.6, which is six, and 0.117 s at 0.005 s gives 23. The cases sit on both sides of the
// limit: 100 is still slow, 101 is fast.
TEST(SingleBuypoint, TickIntervalFollowsOwedAmountAndStaysLowOnLaterVisits) {
  struct Case {
    int32_t owed;
    int frames;
    int32_t ticks;
  };
  // 100 ticks every 0.1 s, 101 every 0.005 s (40 frames = 0.667 s, 7 frames = 0.117 s).
  for (Case c : {Case{100, 40, 6}, Case{101, 7, 23}}) {
    // A lowered interval outlives a visit, so each case needs a buy point of its own.
    TestWorld w;
    addWallet(w, 10000);
    auto z = addZone<Simple_Buypoints>(w, 1, c.owed);
    w.frame();
    z.bp->StartSpend();
    for (int i = 0; i < c.frames; ++i) w.frame();
    EXPECT_EQ(z.bp->purchaseAmount, c.owed - c.ticks) << "owed " << c.owed;
    EXPECT_EQ(wallet(w), 10000 - c.ticks);
  }

  // Once lowered, a later visit below 100 still ticks every 0.005 s.
  TestWorld w;
  addWallet(w, 10000);
  auto z = addZone<Simple_Buypoints>(w, 1, 101);
  w.frame();
  z.bp->StartSpend();
  for (int i = 0; i < 7; ++i) w.frame();
  z.bp->StopSpend();
  ASSERT_EQ(z.bp->purchaseAmount, 78);
  w.advance(1);
  EXPECT_EQ(z.bp->purchaseAmount, 78) << "no tick between visits";
  z.bp->StartSpend();
  for (int i = 0; i < 7; ++i) w.frame();
  // The same seven frames take another 23 from 78. At 0.1 s they would hold a single tick and
  // leave 77.
  EXPECT_EQ(z.bp->purchaseAmount, 55);
  EXPECT_EQ(w.store().getInt("1PurchaseAmount", -1), 55);
  // Owed and paid are stored under separate keys and add up to the price: 55 + 46 = 101.
  EXPECT_EQ(w.store().getFloat("1Spendamount", -1), 46.0f);
  EXPECT_EQ(z.label->text, "55");
}

TEST(SingleBuypoint, EmptyMirrorChangesNothing) {
  // Without a Gamemanager there is no mirror to read at all, which has to act like an empty one:
  // the ticks may neither write a key nor change the label.
  for (bool withGamemanager : {true, false}) {
    TestWorld w;
    if (withGamemanager) addWallet(w, 0);
    auto z = addZone<Simple_Buypoints>(w, 4, 30);
    w.frame();
    z.bp->StartSpend();
    w.advance(2);
    EXPECT_EQ(z.bp->purchaseAmount, 30);
    EXPECT_EQ(z.label->text, "30");
    EXPECT_FALSE(w.store().hasKey("4PurchaseAmount"));
    EXPECT_FALSE(w.store().hasKey("4Spendamount"));
    EXPECT_EQ(wallet(w), 0);
  }
}

TEST(SingleBuypoint, TicksBetweenMirrorRefreshesNeverOverdrawTheWallet) {
  // Two fast zones drain a wallet of 3 within one frame; the mirror still shows 3 until the next
  // frame, and the ticks after the third find the stored wallet empty and change nothing.
  TestWorld w;
  addWallet(w, 3);
  // An owed 500 ticks every 0.005 s, about three times a frame, so the two zones together want
  // about six from the 3 in the store.
  auto a = addZone<Simple_Buypoints>(w, 1, 500);
  auto b = addZone<Simple_Buypoints>(w, 2, 500);
  w.frame();
  a.bp->StartSpend();
  b.bp->StartSpend();
  w.advance(1);
  // Which zone gets how much depends on the order of the ticks, so the test checks the sum of
  // both.
  int32_t ticks = (500 - a.bp->purchaseAmount) + (500 - b.bp->purchaseAmount);
  EXPECT_EQ(ticks, 3) << "the prices fall by exactly what was paid";
  EXPECT_EQ(wallet(w), 0);
}

TEST(SingleBuypoint, RestartRestoresOwedAndPaidAmounts) {
  TestWorld first;
  // The stored pair adds up to the price of 100 given to addZone below: 37 owed and 63 paid.
  first.store().setInt("7PurchaseAmount", 37);
  first.store().setFloat("7Spendamount", 63);
  auto run = first.restart();
  addWallet(*run, 50);
  auto z = addZone<Simple_Buypoints>(*run, 7, 100);
  z.label->text = "scene";
  run->frame();
  EXPECT_EQ(z.label->text, "37");
  // The fill is the paid part of totalpurchaeseamount, 63 / 100; the single tick below moves it to
  // 64 / 100.
  EXPECT_FLOAT_EQ(z.fill->fillAmount(), 0.63f);
  EXPECT_EQ(z.bp->purchaseAmount, 37);

  z.bp->StartSpend();
  run->advance(0.15);  // one tick
  EXPECT_EQ(run->store().getInt("7PurchaseAmount", -1), 36);
  EXPECT_EQ(run->store().getFloat("7Spendamount", -1), 64.0f);
  EXPECT_EQ(z.label->text, "36");
  EXPECT_FLOAT_EQ(z.fill->fillAmount(), 0.64f);
  EXPECT_EQ(wallet(*run), 49);
}

// Store keys start with sr_number, so two zones with serial 9 read and write the same entries.
// Three runs follow that: a part payment by one zone, a restore seen by both, and a purchase
// through one of them that removes both at the next start.
TEST(SingleBuypoint, SharedSerialNumberSharesProgress) {
  TestWorld w;
  addWallet(w, 100);
  auto a = addZone<Newworld_buypoint>(w, 9, 10);
  w.frame();
  a.bp->StartSpend();
  w.advance(0.45);  // four ticks
  a.bp->StopSpend();
  ASSERT_EQ(a.bp->purchaseAmount, 6);

  auto second = w.restart();
  addWallet(*second, 100);
  auto a2 = addZone<Newworld_buypoint>(*second, 9, 10);
  auto b2 = addZone<Newworld_buypoint>(*second, 9, 10);
  second->frame();
  EXPECT_EQ(a2.label->text, "6");
  EXPECT_EQ(b2.label->text, "6");
  // Four of ten are paid, though b2 itself has taken no tick.
  EXPECT_FLOAT_EQ(b2.fill->fillAmount(), 0.4f);
  a2.bp->StartSpend();
  second->advance(1);
  ASSERT_EQ(second->store().getString("9Unlocked"), "True");
  EXPECT_TRUE(a2.unlocks->activeSelf());

  auto third = second->restart();
  auto a3 = addZone<Newworld_buypoint>(*third, 9, 10);
  auto b3 = addZone<Newworld_buypoint>(*third, 9, 10);
  // Taken before the first frame, because Newworld_buypoint zones are already gone after it. The
  // unlocked objects hang under the area and not under the zone, so they can still be read.
  ObjectRef za = a3.obj, zb = b3.obj;
  third->frame();
  EXPECT_FALSE(za) << "both zones are removed at start";
  EXPECT_FALSE(zb);
  EXPECT_TRUE(a3.unlocks->activeSelf());
  EXPECT_TRUE(b3.unlocks->activeSelf());
}

// What every kind does on the way to and at completion, price 5 from a wallet of 100.
template <class T>
struct KindExpect;
// The label still reads 1 when the flag is stored: this kind charges the completing tick but does
// not redraw the label before that write.
template <>
struct KindExpect<Simple_Buypoints> {
  static constexpr int charged = 5;
  static constexpr const char* label = "1";
};
// Here the completing tick is free, so a price of 5 costs 4.
template <>
struct KindExpect<Simple_Buypoints2> {
  static constexpr int charged = 4;
  static constexpr const char* label = "1";
};
template <>
struct KindExpect<Simple_Buypoints3> {
  static constexpr int charged = 4;
  static constexpr const char* label = "1";
};
// This kind brings the label down to 0 before it stores the flag.
template <>
struct KindExpect<Newworld_buypoint> {
  static constexpr int charged = 5;
  static constexpr const char* label = "0";
};
template <>
struct KindExpect<Disscusion_buypoints> {
  static constexpr int charged = 5;
  static constexpr const char* label = "0";
};

// The fixture holds nothing and just carries the type. KindExpect has no general definition, so a
// kind added to Kinds without its own specialization does not compile.
template <class T>
class EveryKind : public ::testing::Test {};
using Kinds =
    ::testing::Types<Simple_Buypoints, Simple_Buypoints2, Simple_Buypoints3, Newworld_buypoint, Disscusion_buypoints>;
TYPED_TEST_SUITE(EveryKind, Kinds);

TYPED_TEST(EveryKind, CompletingTickChargesStoresAndUnlocks) {
  TestWorld w;
  addWallet(w, 100);
  auto z = addZone<TypeParam>(w, 3, 5);
  std::string labelAtCompletion = "none";
  // The label is caught at the write of the flag because it hangs under the zone, which is
  // destroyed soon afterwards.
  w.store().onWrite = [&](std::string_view key, const StoreValue&) {
    if (key == "3Unlocked") labelAtCompletion = z.label->text;
  };
  ObjectRef zone = z.obj;
  w.frame();
  z.bp->StartSpend();
  w.advance(0.45);  // four ticks of 0.1 s
  EXPECT_EQ(z.label->text, "1");
  EXPECT_FALSE(z.unlocks->activeSelf());

  w.advance(0.1);  // the fifth
  EXPECT_EQ(labelAtCompletion, KindExpect<TypeParam>::label);
  EXPECT_EQ(wallet(w), 100 - KindExpect<TypeParam>::charged);
  EXPECT_EQ(w.store().getInt("3PurchaseAmount", -1), 0);
  // The paid amount reaches the full price even for the kinds that take 4 from the wallet: it
  // counts ticks, not dollars charged.
  EXPECT_EQ(w.store().getFloat("3Spendamount", -1), 5.0f);
  EXPECT_EQ(w.store().getString("3Unlocked"), "True");
  EXPECT_TRUE(z.unlocks->activeSelf());

  // Long enough for the slow removals: Simple_Buypoints2 goes 3.7 s after completion,
  // Simple_Buypoints after 0.7 s.
  w.advance(4);
  EXPECT_FALSE(zone) << "the zone is gone";
  EXPECT_EQ(wallet(w), 100 - KindExpect<TypeParam>::charged) << "no tick after completion";
}

TYPED_TEST(EveryKind, EmptyStoredWalletChangesNothingWhileTheMirrorLags) {
  // A fast zone runs about three ticks a frame; the mirror shows 2 for the whole first frame.
  TestWorld w;
  addWallet(w, 2);
  auto z = addZone<TypeParam>(w, 3, 300);
  w.frame();
  z.bp->StartSpend();
  w.advance(1);
  // Ticks at 0.005, 0.010 and 0.015 s fall into the first frame of 0.0167 s. The first two empty
  // the wallet; the third still sees 2 in the mirror and has to leave price, store and label
  // alone.
  EXPECT_EQ(z.bp->purchaseAmount, 298);
  EXPECT_EQ(w.store().getInt("3PurchaseAmount", -1), 298);
  EXPECT_EQ(w.store().getFloat("3Spendamount", -1), 2.0f);
  EXPECT_EQ(z.label->text, "298");
  EXPECT_EQ(wallet(w), 0);
}

TEST(Simple_Buypoints, HidesAtOnceAndIsRemovedAfterSevenTenths) {
  TestWorld w;
  addWallet(w, 100);
  auto z = addZone<Simple_Buypoints>(w, 3, 1);
  ObjectRef zone = z.obj;
  w.frame();
  z.bp->StartSpend();
  // A price of 1 makes the first tick the completing one.
  ASSERT_TRUE(w.advanceUntil([&] { return w.store().hasKey("3Unlocked"); }, 1));
  EXPECT_FALSE(z.obj->activeSelf());
  EXPECT_FALSE(z.bp->isInvoking("Spend"));
  // The checks at 0.65 s and 0.75 s after completion bracket the 0.7 s delay; the ObjectRef turns
  // false once the object is destroyed.
  w.advance(0.65);
  EXPECT_TRUE(zone);
  w.advance(0.1);
  EXPECT_FALSE(zone);
}

TEST(Simple_Buypoints, RestartAfterPurchaseRemovesZoneWithoutSpending) {
  TestWorld first;
  first.store().setString("5Unlocked", "True");
  first.store().setInt("5PurchaseAmount", 0);
  auto run = first.restart();
  addWallet(*run, 100);
  auto z = addZone<Simple_Buypoints>(*run, 5, 20);
  ObjectRef zone = z.obj;
  run->frame();
  EXPECT_FALSE(z.obj->activeSelf());
  EXPECT_TRUE(z.unlocks->activeSelf());
  EXPECT_EQ(z.label->text, "") << "an owed amount of 0 is not shown";
  // Counted with the first frame, the two checks come at about 0.62 s and 0.77 s, on both sides of
  // 0.7 s.
  run->advance(0.6);
  EXPECT_TRUE(zone);
  run->advance(0.15);
  EXPECT_FALSE(zone);
  EXPECT_EQ(wallet(*run), 100);
}

TEST(Newworld_buypoint, FastTicksStopWithTheZone) {
  // Ticks every 0.005 s run several per frame; the completing one ends them all.
  TestWorld w;
  addWallet(w, 1000);
  auto z = addZone<Newworld_buypoint>(w, 8, 303);
  ObjectRef zone = z.obj;
  w.frame();
  z.bp->StartSpend();
  // 303 ticks of 0.005 s take 1.515 s, so about as long again is left in which a surplus tick
  // would push the wallet below 697 or the owed amount below 0.
  w.advance(3);
  EXPECT_FALSE(zone);
  EXPECT_EQ(wallet(w), 1000 - 303);
  EXPECT_EQ(w.store().getInt("8PurchaseAmount", -1), 0);
  EXPECT_EQ(w.store().getFloat("8Spendamount", -1), 303.0f);
}

struct DiscussionScene {
  TestWorld& w;
  Zone<Disscusion_buypoints> z;
  AudioSource* source = nullptr;
  Audiomanager* audio = nullptr;
  GameObject* room = nullptr;  // where the room's customers appear

  // nearSpawner: the room spawner sits under the buy point's parent, else one level higher.
  DiscussionScene(TestWorld& world, bool nearSpawner, int32_t price) : w(world) {
    GameObject& building = w.object("Building");
    GameObject& area = w.object("Area", &building);
    z = addZone<Disscusion_buypoints>(w, 11, price, &area);
    // Shorter than the 0.5 s waited after a purchase, so the punch is over by then.
    z.bp->animDuration = 0.4f;
    auto& box = w.add<BoxCollider>(*z.unlocks);
    // Disabled at first, so that a punch running to its end shows up as an enabled collider.
    box.setEnabled(false);
    GameObject& audioObj = w.object("Audio");
    source = &w.add<AudioSource>(audioObj);
    audio = &w.add<Audiomanager>(audioObj);
    audio->source = source;
    room = &w.object("Room", nearSpawner ? &area : &building);
    GameObject& spawnerObj = w.object("Spawner", room);
    auto& spawner = w.add<CustomersSpawner2>(spawnerObj);
    spawner.customerPrefab.push_back(&w.templ("Guest"));
    spawner.spawnPos = &w.object("Door", room);
  }
  int guests() const {
    int n = 0;
    for (ObjectId id : room->children()) n += w.world().get(id)->name == "Guest";
    return n;
  }
  BoxCollider* box() const { return z.unlocks->getComponent<BoxCollider>(); }
};

TEST(Disscusion_buypoints, TickSoundsPunchAndOneRoomCustomer) {
  for (bool nearSpawner : {true, false}) {
    TestWorld w;
    addWallet(w, 100);
    DiscussionScene s(w, nearSpawner, 3);
    const std::string tick = s.audio->audioclips[0].name, chime = s.audio->audioclips[4].name;
    w.frame();
    s.z.bp->StartSpend();
    ASSERT_TRUE(w.advanceUntil([&] { return w.store().hasKey("11Unlocked"); }, 1));
    // Three ticks, the completing one included, each play clip 0; completion adds clip 4 after the
    // last of them.
    EXPECT_EQ(s.source->history(), (std::vector<std::string>{tick, tick, tick, chime}));
    EXPECT_EQ(s.guests(), 1) << "near spawner " << nearSpawner;
    EXPECT_TRUE(s.z.unlocks->activeSelf());
    EXPECT_GT(w.world().tweens().activeCount(*s.z.unlocks), 0);
    EXPECT_FALSE(s.box()->enabled());
    w.advance(0.5);
    EXPECT_TRUE(s.box()->enabled()) << "the punch ends by enabling the collider";
    EXPECT_EQ(s.z.unlocks->localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(s.guests(), 1);
  }
}

TEST(Disscusion_buypoints, RestartAfterPurchaseIsSilent) {
  TestWorld first;
  first.store().setString("11Unlocked", "True");
  auto run = first.restart();
  addWallet(*run, 100);
  DiscussionScene s(*run, true, 3);
  ObjectRef zone = s.z.obj;
  // More than twice the punch's 0.4 s, so a punch started by the restore would have enabled the
  // collider by now.
  run->advance(1);
  EXPECT_FALSE(zone);
  EXPECT_TRUE(s.z.unlocks->activeSelf());
  EXPECT_FALSE(s.box()->enabled()) << "the collider keeps the scene's state";
  EXPECT_EQ(s.source->playCount(), 0);
  EXPECT_EQ(s.guests(), 0);
  EXPECT_EQ(run->world().tweens().activeCount(*s.z.unlocks), 0);
}

}  // namespace
}  // namespace tt::test
