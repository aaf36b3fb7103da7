// Receipt counter: one receipt waits from the first frame, and every hand-over (make one, take
// the oldest) leaves exactly one on the counter.
#include <gtest/gtest.h>

#include "core/counter.h"
#include "tests/support/fixture.h"

using namespace tt;
using namespace tt::test;

namespace {

struct Desk {
  TestWorld w;
  GameObject& receiptTemplate = w.templ("Receipt");
  GameObject& desk = w.object("Desk", nullptr, {3, 0, -2});
  GameObject& holder = w.object("Tableholder", &desk, {0.5f, 1, 0});
  Counter& counter = [this]() -> Counter& {
    desk.tag = "Counter";
    desk.setRotation(Quat::yaw(30));
    auto& c = w.add<Counter>(desk);
    c.receipt = &receiptTemplate;
    c.tableholder = &holder;
    return c;
  }();

  // What every customer does: a new receipt, then the oldest one into the customer's hands.
  GameObject* handOver(GameObject& customer) {
    counter.Recipt();
    GameObject* oldest = holder.child(0);
    if (oldest) oldest->setParent(&customer, true);
    return oldest;
  }
};

}  // namespace

TEST(Counter, OneReceiptLiesReadyFromTheFirstFrame) {
  Desk d;
  EXPECT_EQ(d.holder.childCount(), 0);
  EXPECT_FALSE(d.counter.isplayerStay);
  d.w.frame();
  ASSERT_EQ(d.holder.childCount(), 1);
  GameObject* r = d.holder.child(0);
  EXPECT_EQ(r->name, "Receipt");
  EXPECT_NEAR(distance(r->position(), d.holder.position()), 0.0f, 1e-4f);
  // The counter's heading turned by -90 degrees about the receipt's own vertical.
  EXPECT_NEAR(r->rotation().yawDegrees(), 300.0f, 0.01f);
  EXPECT_NEAR(angleBetween(r->rotation(), Quat::yaw(-60)), 0.0f, 0.05f);
}

TEST(Counter, HandOversTakeTheOldestAndLeaveOneWaiting) {
  Desk d;
  d.w.frame();
  GameObject* first = d.holder.child(0);
  std::vector<GameObject*> taken;
  for (int i = 0; i < 3; ++i) {
    GameObject& customer = d.w.object("Customer" + std::to_string(i), nullptr, {float(i), 0, 5});
    GameObject* got = d.handOver(customer);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->parent(), &customer);
    EXPECT_NEAR(distance(got->position(), d.holder.position()), 0.0f, 1e-4f);  // keeps its pose
    taken.push_back(got);
    d.w.frame();
  }
  EXPECT_EQ(taken[0], first);  // the receipt made at start goes first
  EXPECT_NE(taken[1], taken[0]);
  EXPECT_NE(taken[2], taken[1]);
  EXPECT_EQ(d.holder.childCount(), 1);
}

TEST(Counter, TwoHandOversInOneCallGetDifferentReceipts) {
  Desk d;
  d.w.frame();
  GameObject& a = d.w.object("A");
  GameObject& b = d.w.object("B");
  GameObject* ra = d.handOver(a);
  GameObject* rb = d.handOver(b);
  ASSERT_TRUE(ra && rb);
  EXPECT_NE(ra, rb);
  EXPECT_EQ(d.holder.childCount(), 1);
}
