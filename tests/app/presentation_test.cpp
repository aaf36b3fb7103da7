// What the front ends make of the game's moments: purchases and money read from the world, the
// money stack's fixed rate, and the reveal's glide.
#include <gtest/gtest.h>

#include "app/render/happenings.h"
#include "app/render/mixer.h"
#include "app/render/money_stack.h"
#include "app/render/reveal.h"
#include "core/gamemanager.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::app;

namespace {

TEST(Happenings, ReadsPurchasesAndMoneyFromTheSave) {
  test::TestWorld tw;
  Happenings h;
  h.update(tw.world());
  tw.store().setInt(kWalletKey, 30);  // three items landed in one frame
  EXPECT_EQ(h.update(tw.world()).pickups, 3);
  tw.store().setInt(kWalletKey, 25);
  tw.store().setString("7Unlocked", "True");
  Happened paid = h.update(tw.world());
  EXPECT_EQ(paid.paid, 5);
  EXPECT_EQ(paid.purchases, 1);
  EXPECT_EQ(paid.pickups, 0);
  tw.store().setString("7PurchaseAmount", "0");
  EXPECT_EQ(h.update(tw.world()).purchases, 0) << "only an unlocked flag is a purchase";

  // Start over: a new world is read afresh, its wallet is no pickup.
  test::TestWorld next;
  next.store().setInt(kWalletKey, 500);
  Happened fresh = h.update(next.world());
  EXPECT_EQ(fresh.pickups, 0);
  EXPECT_EQ(fresh.purchases, 0);
}

TEST(MoneyStack, FollowsTheWalletToACapAndPaysAtAFixedRate) {
  MoneyStack s;
  s.update(0, 35, false, {});
  EXPECT_EQ(s.bills(), 4);
  s.update(0, 100000, false, {});
  EXPECT_EQ(s.bills(), MoneyStack::kCap);
  // Two seconds of paying at 60 and at 10 frames a second: the same number of bills fly.
  for (int fps : {60, 10}) {
    MoneyStack p;
    for (int f = 0; f < 2 * fps; ++f) p.update(f / double(fps), 500, true, {3, 0, 0});
    EXPECT_NEAR(p.launched(), 2 * MoneyStack::kBillsPerSecond, 1) << fps << " frames a second";
  }
}

TEST(Reveal, GlidesThereHoldsAndComesBackOrIsSkipped) {
  Reveal r;
  r.start(0, ObjectId{}, {20, 0, 0});
  r.update(Reveal::kGlide * 0.5);
  EXPECT_GT(r.cameraShift().x, 5);
  EXPECT_LT(r.cameraShift().x, 15);
  r.update(Reveal::kGlide + 0.01);
  EXPECT_NEAR(r.cameraShift().x, 20, 1e-3) << "holds on it";
  r.update(Reveal::kGlide + Reveal::kHold + 0.02);
  r.update(2 * Reveal::kGlide + Reveal::kHold + 0.05);
  EXPECT_FALSE(r.active());
  EXPECT_EQ(r.cameraShift().x, 0);

  r.start(10, ObjectId{}, {20, 0, 0});
  r.update(10.5);
  r.skip(10.5);
  EXPECT_EQ(r.grow(), 1) << "what was bought shows at once";
  r.update(10.5 + Reveal::kGlide);
  EXPECT_FALSE(r.active()) << "a touch brings the camera back sooner than the glide";
}

}  // namespace

namespace {

// A table's buy point ticks every frame and chimes at the end, with all voices still ringing.
TEST(Mixer, AChimeIsNeverLostToTicks) {
  Mixer m;
  std::array<bool, Mixer::kVoices> ringing{};
  auto sounding = [&](int v) { return ringing[size_t(v)]; };
  auto frame = [&](double now, std::initializer_list<const char*> clips) {
    for (const char* c : clips) m.ask(c);
    auto starts = m.mix(now, sounding);
    for (const auto& s : starts) ringing[size_t(s.voice)] = true;  // nothing ends meanwhile
    return starts;
  };
  int frames = 0;
  for (double t = 0; t < 1.5; t += 1.0 / 60, ++frames) frame(t, {"tick", "tick", "tick"});  // 3 a frame
  EXPECT_LE(m.started("tick"), int(1.5 * 12) + 1) << "at most twelve ticks a second, however fast it ticks";
  EXPECT_GT(m.started("tick"), 8);
  // Ticks fill every voice; then others ask too, the chime among them.
  for (auto& r : ringing) r = true;
  auto starts = frame(1.5, {"tick", "pickup0", "unlock", "unlock"});
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts[0].clip, "unlock") << "the chime first, on a voice a tick held";
  EXPECT_EQ(m.started("unlock"), 1) << "two asks in one frame are one chime";
  // With every voice holding a chime, another chime waits its turn rather than cut one off.
  for (int i = 0; i < 2 * Mixer::kVoices; ++i) frame(2 + i, {"unlock"});
  EXPECT_EQ(m.started("unlock"), Mixer::kVoices);
}

// After a start over the new town's clock begins again at 0, far behind the old town's last tick.
TEST(Mixer, TicksSoundAgainWhenTheClockStartsOver) {
  Mixer m;
  auto ticked = [&](double now) {
    m.ask("tick");
    return !m.mix(now, [](int) { return false; }).empty();
  };
  ASSERT_TRUE(ticked(300));
  EXPECT_FALSE(ticked(300.01)) << "too soon after the last";
  EXPECT_TRUE(ticked(0)) << "the new town's first tick is not held back for 300 s";
  EXPECT_FALSE(ticked(0.01));
}

}  // namespace
