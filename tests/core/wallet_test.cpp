// Wallet: the label and the mirror follow the stored wallet every frame; the first manager wins.
#include <gtest/gtest.h>

#include "core/gamemanager.h"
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
  struct Case { int32_t stored; const char* text; };
  for (Case c : {Case{10, "10"}, Case{1234567, "1234567"}, Case{0, "0"}, Case{-5, "-5"}}) {
    s.w.store().setInt("totaldollar", c.stored);
    s.w.frame();
    EXPECT_EQ(s.label.text, c.text);
    EXPECT_EQ(s.gm.total_score, c.stored);
  }
}

TEST(Wallet, FirstInstanceRegistersAndALaterOneStillRefreshes) {
  Wallet s;
  EXPECT_EQ(Gamemanager::inst.get(), &s.gm);
  GameObject& o = s.w.object("Second");
  auto& second = s.w.add<Gamemanager>(o);
  auto& label2 = s.w.add<ScreenLabel>(o);
  second.total_dollar = &label2;
  EXPECT_EQ(Gamemanager::inst.get(), &s.gm);

  s.w.store().setInt("totaldollar", 42);
  s.w.frame();
  EXPECT_EQ(label2.text, "42");
  EXPECT_EQ(second.total_score, 42);

  // Once the registered one is gone, a newcomer takes the slot.
  s.w.world().destroy(&s.gm.gameObject());
  GameObject& o3 = s.w.object("Third");
  auto& third = s.w.add<Gamemanager>(o3);
  EXPECT_EQ(Gamemanager::inst.get(), &third);
}
