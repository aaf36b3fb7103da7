// Wallet: the label and the mirror follow the stored wallet every frame; the first manager wins.
#include <gtest/gtest.h>

#include "buypoints/staged_buypoint.h"
#include "core/gamemanager.h"
#include "tests/buypoints/buy_fixture.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::test;

namespace {

struct Wallet {
  TestWorld w;
  GameObject& ui = w.object("UI");
  ScreenLabel& label = w.add<ScreenLabel>(ui);
  Gamemanager& gm = [this]() -> Gamemanager& {
    GameObject& o = w.object("Gamemanager");
    auto& g = w.add<Gamemanager>(o);
    g.total_dollar = &label;
    return g;
  }();
};

}  // namespace

TEST(Wallet, FreshStoreShowsZeroAfterFirstFrame) {
  Wallet s;
  EXPECT_EQ(s.gm.total_score, 0);
  s.w.frame();
  EXPECT_EQ(s.label.text, "0");
  EXPECT_EQ(s.gm.total_score, 0);
  EXPECT_FALSE(s.w.store().hasKey("totaldollar"));  // reading never creates the key
}

TEST(Wallet, LabelAndMirrorFollowTheStoreEveryFrame) {
  Wallet s;
  struct Case {
    int32_t stored;
    const char* text;
  };
  for (Case c : {Case{10, "10"}, Case{1234567, "1234567"}, Case{0, "0"}, Case{-5, "-5"}}) {
    s.w.store().setInt("totaldollar", c.stored);
    s.w.frame();
    EXPECT_EQ(s.label.text, c.text);
    EXPECT_EQ(s.gm.total_score, c.stored);
  }
}

TEST(Wallet, FirstInstanceRegistersAndALaterOneStillRefreshes) {
  Wallet s;
  EXPECT_EQ(s.w.world().singleInstance<Gamemanager>(), &s.gm);
  GameObject& o = s.w.object("Second");
  auto& second = s.w.add<Gamemanager>(o);
  auto& label2 = s.w.add<ScreenLabel>(o);
  second.total_dollar = &label2;
  EXPECT_EQ(s.w.world().singleInstance<Gamemanager>(), &s.gm);

  s.w.store().setInt("totaldollar", 42);
  s.w.frame();
  EXPECT_EQ(label2.text, "42");
  EXPECT_EQ(second.total_score, 42);

  // Once the registered one is gone, a newcomer takes the slot.
  s.w.world().destroy(&s.gm.gameObject());
  GameObject& o3 = s.w.object("Third");
  auto& third = s.w.add<Gamemanager>(o3);
  EXPECT_EQ(s.w.world().singleInstance<Gamemanager>(), &third);
}

// The saved format: a composed key is the plain decimal number (minus sign, no grouping) joined to
// the word with no separator. Changing it would lose every player's progress.
TEST(SavedFormat, KeysJoinTheDecimalNumberAndTheWord) {
  struct Case {
    int32_t sr;
    const char* text;
  };
  for (Case c : {Case{7, "7"}, Case{-12, "-12"}, Case{2147483647, "2147483647"}}) {
    SCOPED_TRACE(c.text);
    TestWorld w;
    addWallet(w, 5);
    auto z = addZone<Simple_Buypoints>(w, c.sr, 1);
    w.frame();
    z.bp->StartSpend();
    w.advance(0.5);  // one tick pays it off
    std::string n = c.text;
    EXPECT_EQ(w.store().getInt(n + "PurchaseAmount", -1), 0);
    EXPECT_EQ(w.store().getFloat(n + "Spendamount", -1), 1.0f);
    EXPECT_EQ(w.store().getString(n + "Unlocked", ""), "True");
    EXPECT_EQ(wallet(w), 4);
  }

  // A staged buy point: the stage counter puts the word first.
  TestWorld w;
  addWallet(w, 5);
  GameObject& zone = w.object("Staged");
  auto& b = w.add<Buypoints>(zone);
  for (int i = 0; i < 4; ++i) b.objecttounlock.push_back(&w.object("Stage" + std::to_string(i)));
  b.sr_number = {-20, -21, -22, -23};
  b.purchaseAmount = {1, 2, 2};
  b.unlockobject = -3;
  w.frame();
  b.StartSpend();
  w.advance(0.15);  // exactly one tick
  EXPECT_EQ(w.store().getInt("Currentobject-3", -1), 1);
  EXPECT_EQ(w.store().getString("-20Unlocked", ""), "True");
  EXPECT_EQ(w.store().getInt("-20PurchaseAmount", -1), 0);
  EXPECT_EQ(w.store().getInt("-21PurchaseAmount", -1), 2);  // the next stage's price, stored at once
}
