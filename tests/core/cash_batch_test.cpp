// Cash pile: four items jump to the corners of a square, become collectable only once landed,
// and the empty pile removes itself the frame after its last item goes.
#include <gtest/gtest.h>

#include "core/cash_batch.h"
#include "core/playermanager.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::test;

namespace {

// A pile template like the customers' payment: four money items with disabled colliders.
struct Pile {
  TestWorld w;
  GameObject& templ = w.templ("CashPile");
  CashBatch& batch = w.add<CashBatch>(templ);

  explicit Pile(float val, float duration = 0.5f) {
    const Vec3 starts[4] = {{0, 0.2f, 0}, {0.1f, 0.4f, 0}, {0, 0.6f, 0.1f}, {-0.1f, 0.8f, 0}};
    for (int i = 0; i < 4; ++i) {
      GameObject& m = w.object("Money" + std::to_string(i), &templ, starts[i]);
      m.tag = "Money";
      auto& box = w.add<BoxCollider>(m);
      box.setSize({0.4f, 0.1f, 0.4f});
      box.setEnabled(false);
      batch.money.push_back(&m);
    }
    batch.val = val;
    batch.jumpPower = 1.0f;
    batch.duration = duration;
  }

  GameObject& drop(Vec3 at) { return w.world().clone(templ, at, Quat{}); }
};

}  // namespace

TEST(CashBatch, ItemsLandOnTheCornersOfTheSquare) {
  for (float val : {0.0f, 0.75f}) {
    SCOPED_TRACE(val);
    Pile p(val);
    GameObject& pile = p.drop({2, 0.5f, 1});
    std::vector<Vec3> starts;
    for (int i = 0; i < 4; ++i) starts.push_back(pile.child(i)->localPosition());
    p.w.advance(0.25);
    EXPECT_GT(pile.child(0)->localPosition().y, starts[0].y);  // in the air mid-jump
    p.w.advance(0.35);
    const float sx[4] = {-1, 1, -1, 1}, sz[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
      Vec3 at = pile.child(i)->localPosition();
      EXPECT_NEAR(at.x, starts[i].x + sx[i] * val, 1e-4f) << i;
      EXPECT_NEAR(at.y, -0.462f, 1e-4f) << i;
      EXPECT_NEAR(at.z, starts[i].z + sz[i] * val, 1e-4f) << i;
      EXPECT_TRUE(pile.child(i)->getComponent<BoxCollider>()->enabled()) << i;
    }
  }
}

TEST(CashBatch, CollectableOnlyAfterLandingAndGoneTheFrameAfterTheLast) {
  Pile p(0.5f, 0.6f);
  // The player stands where the pile drops, its sensor covering the whole square.
  GameObject& player = p.w.object("Player", nullptr, {0, 0, 0});
  p.w.object("Model", &player);
  GameObject& sensor = p.w.volume("Sensor", "Untagged", {0, 0.5f, 0}, {4, 3, 4}, &player);
  (void)sensor;
  p.w.add<RigidBody>(player);
  auto& pm = p.w.add<Playermanager>(player);
  pm.cashCollectAnimDuration = 0.2f;

  GameObject& pile = p.drop({0, 0.5f, 0});
  ObjectRef pileRef = pile.ref();
  std::vector<ObjectRef> items;
  for (int i = 0; i < 4; ++i) items.push_back(pile.child(i)->ref());

  p.w.advance(0.5);  // mid-jump: nothing touched
  for (auto& it : items) ASSERT_TRUE(it) << "collected mid-jump";
  EXPECT_EQ(p.w.store().getInt("totaldollar", 0), 0);

  // Land, then fly in; wait for the frame the last one is destroyed.
  ASSERT_TRUE(p.w.advanceUntil([&] { return !pileRef || pileRef->childCount() == 0; }, 2.0));
  EXPECT_EQ(p.w.store().getInt("totaldollar", 0), 40);
  EXPECT_TRUE(pileRef);  // still there this frame
  p.w.frame();
  EXPECT_FALSE(pileRef);
}

TEST(CashBatch, UsesOnlyTheFirstFourItems) {
  Pile p(1.0f);
  GameObject& extra = p.w.object("Spare", &p.templ, {0, 0.3f, 0});
  extra.tag = "Money";
  p.batch.money.push_back(&extra);
  GameObject& pile = p.drop({0, 0, 0});
  p.w.advance(1.0);
  EXPECT_NEAR(pile.child(4)->localPosition().x, 0.0f, 1e-6f);
  EXPECT_NEAR(pile.child(4)->localPosition().y, 0.3f, 1e-6f);
}
